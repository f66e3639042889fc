#include "host/input_desktop.h"

#include "core/data_folder.h"

namespace tulm {
namespace {

constexpr Duration CHECK_INTERVAL = 300ms;

}  // namespace

void InputDesktopFollower::follow_input_desktop(Instant now) {
    if (last_check_ && now - *last_check_ <= CHECK_INTERVAL) return;
    last_check_ = now;
    if (machine_mode()) desktop_.switch_to_input_desktop();
}

}  // namespace tulm
