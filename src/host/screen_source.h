// Takes the pictures of one session: of the chosen monitor by desktop duplication where that works, and by GDI where it
// does not or when all screens are shown.
#pragma once

#include <memory>
#include <optional>

#include "base/time.h"
#include "media/picture.h"
#include "platform/screen.h"

namespace tulm {

enum class Grabbed {
    /// The monitor presented this picture since the last one.
    NewPicture,
    /// A copy of the screen, which may or may not have changed.
    Copy,
    /// No picture, since the monitor presented nothing new.
    NoChange,
    /// No picture, since the screen cannot be read for the moment.
    Unavailable,
};

class ScreenSource {
public:
    /// For the machine, a monitor that cannot be copied is waited for; otherwise that is an error.
    ScreenSource(platform::MonitorHandle first_monitor, bool for_machine);

    /// Takes a monitor's index or `ALL_SCREENS`. False if the monitors cannot be listed: the last monitor stays, but
    /// all screens count as chosen all the same.
    bool select(uint8_t selection);

    /// The part of the desktop that the pictures show.
    [[nodiscard]] Rect area() const { return area_; }

    struct Request {
        Instant now;
        /// How long to wait for the monitor to present something.
        std::chrono::milliseconds patience;
        /// The caller has no earlier picture, so `Grabbed::NoChange` would be of no use.
        bool needs_picture = false;
    };
    [[nodiscard]] Result<Grabbed> grab(const Request& request, RgbaFrame& frame);

private:
    void look_up_area();
    void keep_up_duplication(Instant now);
    Result<Grabbed> copy_monitor(RgbaFrame& frame);
    Grabbed copy_all_screens(RgbaFrame& frame);

    bool for_machine_;
    uint8_t selection_ = 0;
    platform::MonitorHandle monitor_;
    Rect area_{0, 0, 1, 1};
    platform::GdiCapture gdi_;

    bool duplication_allowed_;
    std::unique_ptr<platform::DuplicationSession> duplication_;
    Point duplication_origin_;
    std::optional<Instant> last_duplication_attempt_;
};

}  // namespace tulm
