#include "home/panels.h"

namespace tulm {

void approval_prompt(HomeApp&, const std::shared_ptr<ApprovalRequest>&, ui::Ui&) {}

}  // namespace tulm
