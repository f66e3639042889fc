#include "home/panels.h"

namespace tulm {

void update_banner(HomeApp&, ui::Ui&) {}

}  // namespace tulm
