#include "home/panels.h"

namespace tulm {

void this_pc_panel(HomeApp&, ui::Ui&) {}

}  // namespace tulm
