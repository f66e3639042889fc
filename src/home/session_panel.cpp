#include "home/panels.h"

namespace tulm {

void current_session_panel(HomeApp&, ui::Ui&) {}

}  // namespace tulm
