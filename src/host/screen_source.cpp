#include "host/screen_source.h"

#include "core/protocol.h"
#include "host/monitors.h"
#include "platform/system.h"

namespace tulm {
namespace {

constexpr Duration DUPLICATION_RETRY = 3s;

platform::BgraSink into(RgbaFrame& frame) {
    return [&frame](const platform::BgraView& picture) {
        frame.reshape(picture.size);
        paste(frame, {}, picture, Alpha::MakeOpaque);
    };
}

}  // namespace

ScreenSource::ScreenSource(platform::MonitorHandle first_monitor, bool for_machine)
    : for_machine_(for_machine),
      monitor_(first_monitor),
      duplication_allowed_(!platform::env_var_is_set("OSKATULM_NO_DXGI")) {
    look_up_area();
}

bool ScreenSource::select(uint8_t selection) {
    selection_ = selection;
    if (selection == ALL_SCREENS) {
        duplication_.reset();
        const auto all = all_screens_rect();
        area_ = all.value_or(area_);
        return all.has_value();
    }
    const auto monitor = monitor_by_index(selection);
    monitor_ = monitor.value_or(monitor_);
    look_up_area();
    return monitor.has_value();
}

Result<Grabbed> ScreenSource::grab(const Request& request, RgbaFrame& frame) {
    if (selection_ == ALL_SCREENS) return copy_all_screens(frame);

    look_up_area();  // The monitor can be moved, or get another resolution, at any time.
    keep_up_duplication(request.now);
    if (duplication_) {
        const Result<bool> presented = duplication_->grab_duplication_frame(request.patience, into(frame));
        if (!presented) {
            duplication_.reset();
        } else if (*presented) {
            return Grabbed::NewPicture;
        } else if (!request.needs_picture) {
            return Grabbed::NoChange;
        }
    }
    return copy_monitor(frame);
}

void ScreenSource::look_up_area() {
    area_ = platform::monitor_position_and_size(monitor_).value_or(Rect{0, 0, 1, 1});
}

void ScreenSource::keep_up_duplication(Instant now) {
    const Point origin{area_.x, area_.y};
    if (origin != duplication_origin_) duplication_.reset();
    if (duplication_ || !duplication_allowed_) return;
    if (last_duplication_attempt_ && now - *last_duplication_attempt_ <= DUPLICATION_RETRY) return;

    last_duplication_attempt_ = now;
    duplication_origin_ = origin;
    duplication_ = platform::open_duplication(origin).value_or(nullptr);
}

Result<Grabbed> ScreenSource::copy_monitor(RgbaFrame& frame) {
    const Result<> copied = gdi_.capture_monitor_gdi(monitor_, into(frame));
    if (copied) return Grabbed::Copy;
    if (!for_machine_) return fail(copied.error().wrapped("screen capture failed"));

    // Usually the desktop is being switched. But a handle that a change of monitors made stale would fail for ever.
    monitor_ = monitor_by_index(selection_).value_or(monitor_);
    return Grabbed::Unavailable;
}

Grabbed ScreenSource::copy_all_screens(RgbaFrame& frame) {
    const Result<Rect> all = capture_all_screens(gdi_, frame);
    area_ = all.value_or(area_);
    return all ? Grabbed::Copy : Grabbed::Unavailable;
}

}  // namespace tulm
