#include "home/home_window.h"

namespace tulm {

Result<> run_home_window(bool) {
    return fail("not available in this build");
}

}  // namespace tulm
