#include "home/panels.h"

namespace tulm {

void connect_panel(HomeApp&, ui::Ui&) {}

void connect_to_pc(HomeApp&) {}

}  // namespace tulm
