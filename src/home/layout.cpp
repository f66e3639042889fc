#include "home/panels.h"

namespace tulm {

void home_header(HomeApp&, ui::Ui&) {}

void home_footer(HomeApp&, ui::Ui&) {}

void home_main(HomeApp&, ui::Ui&) {}

}  // namespace tulm
