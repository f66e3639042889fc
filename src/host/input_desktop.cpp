#include "host/input_desktop.h"

namespace tulm {
namespace {

constexpr Duration CHECK_INTERVAL = 300ms;

}  // namespace

void InputDesktopFollower::follow_input_desktop(Instant now) {
    if (last_check_ && now - *last_check_ <= CHECK_INTERVAL) return;
    last_check_ = now;
    if (for_machine_) desktop_.switch_to_input_desktop();
}

}  // namespace tulm
