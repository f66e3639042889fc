// The monitors of the tests' PC: one small grey one without desktop duplication, until a test says otherwise.
#pragma once

#include <vector>

#include "base/guarded.h"
#include "platform/screen.h"

namespace tulm::fakes {

struct Monitor {
    Rect area{0, 0, 320, 200};
    bool primary = false;
    /// As 0xRRGGBB, but for `white_dots`, which count from the monitor's own corner.
    uint32_t colour = 0x808080;
    std::vector<Point> white_dots;
    bool copy_fails = false;
};

enum class Duplication { Unsupported, Idle, Presented, Lost };

struct Screen {
    std::vector<Monitor> monitors{Monitor{.primary = true}};
    bool listing_fails = false;
    /// The first monitor's handle. Changing it makes all handles stale.
    uintptr_t first_handle = 100;
    /// What a duplication finds. It never waits, and turns `Presented` back into `Idle`.
    Duplication duplication = Duplication::Unsupported;

    int gdi_copies = 0;
    std::vector<Point> duplication_attempts;
    std::chrono::milliseconds last_timeout{};
    int desktop_switches = 0;
};

/// Never destroyed, since detached threads may outlive `main`.
[[nodiscard]] Guarded<Screen>& screen();

}  // namespace tulm::fakes
