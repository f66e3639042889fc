#include "home/panels.h"

namespace tulm {

bool help_request_window(HomeApp&, const HelpResult&, ui::Ui&) {
    return true;
}

}  // namespace tulm
