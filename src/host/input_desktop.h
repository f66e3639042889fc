// Lets a host under the service see and control the sign-in screen and the elevation prompt.
#pragma once

#include <optional>

#include "base/time.h"
#include "core/data_folder.h"
#include "platform/thread_desktop.h"

namespace tulm {

/// Each thread that captures or injects input has one of its own.
class InputDesktopFollower {
public:
    explicit InputDesktopFollower(bool for_machine = machine_mode()) : for_machine_(for_machine) {}

    /// In machine mode, moves the thread to the desktop that receives input. Cheap: it looks at most every 300 ms.
    void follow_input_desktop(Instant now = Clock::now());

private:
    bool for_machine_;
    platform::ThreadDesktop desktop_;
    std::optional<Instant> last_check_;
};

}  // namespace tulm
