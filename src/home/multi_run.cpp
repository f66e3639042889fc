#include "home/panels.h"

namespace tulm {

bool multi_run_window(HomeApp&, const std::vector<MultiRunRow>&, ui::Ui&) {
    return true;
}

void start_multi_run(HomeApp&) {}

}  // namespace tulm
