#include "home/panels.h"

namespace tulm {

void book_panel(HomeApp&, ui::Ui&) {}

}  // namespace tulm
