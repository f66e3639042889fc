#include "home/panels.h"

namespace tulm {

bool settings_window(HomeApp&, ui::Ui&) {
    return true;
}

}  // namespace tulm
