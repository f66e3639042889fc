#include "host/monitors.h"

#include <algorithm>
#include <span>

namespace tulm {
namespace {

using platform::MonitorHandle;

/// Never an empty list.
Result<std::vector<MonitorHandle>> present_monitors() {
    auto monitors = TRY(context(platform::list_monitors(), "could not list monitors"));
    if (monitors.empty()) return fail("no monitor found");
    return monitors;
}

struct PlacedMonitor {
    MonitorHandle handle;
    Rect area;
};

Result<std::vector<PlacedMonitor>> placed_monitors() {
    const auto handles = TRY(present_monitors());
    std::vector<PlacedMonitor> monitors;
    for (const MonitorHandle handle : handles) {
        monitors.push_back({handle, platform::monitor_position_and_size(handle).value_or(Rect{})});
    }
    return monitors;
}

Rect union_of(std::span<const PlacedMonitor> monitors) {
    const Rect& first = monitors.front().area;
    int left = first.x, top = first.y, right = first.right(), bottom = first.bottom();
    for (const auto& [handle, area] : monitors) {
        left = std::min(left, area.x);
        top = std::min(top, area.y);
        right = std::max(right, area.right());
        bottom = std::max(bottom, area.bottom());
    }
    return {left, top, std::max(right - left, 1), std::max(bottom - top, 1)};
}

}  // namespace

size_t monitor_count() {
    const auto monitors = present_monitors();
    return monitors ? monitors->size() : 1;
}

Result<MonitorHandle> monitor_by_index(uint8_t index) {
    auto monitors = TRY(present_monitors());
    std::ranges::stable_partition(monitors, platform::is_primary_monitor);
    return monitors[std::min<size_t>(index, monitors.size() - 1)];
}

Result<Rect> all_screens_rect() {
    return union_of(TRY(placed_monitors()));
}

Result<Rect> capture_all_screens(platform::GdiCapture& gdi, RgbaFrame& frame) {
    const auto monitors = TRY(placed_monitors());
    const Rect all = union_of(monitors);
    frame.reshape(all.size());
    frame.fill(OPAQUE_BLACK);
    for (const PlacedMonitor& monitor : monitors) {
        const Point corner{monitor.area.x - all.x, monitor.area.y - all.y};
        (void)gdi.capture_monitor_gdi(monitor.handle, [&](const platform::BgraView& picture) {
            paste(frame, corner, picture, Alpha::MakeOpaque);
        });
    }
    return all;
}

}  // namespace tulm
