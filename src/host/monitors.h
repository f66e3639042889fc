// The monitors as a viewer numbers them, and all of them as one picture.
#pragma once

#include "media/picture.h"
#include "platform/screen.h"

namespace tulm {

/// 1 if they cannot be listed.
[[nodiscard]] size_t monitor_count();

/// The primary monitor comes first. An index that is too large gives the last one.
[[nodiscard]] Result<platform::MonitorHandle> monitor_by_index(uint8_t index);

/// The smallest rectangle around all monitors.
[[nodiscard]] Result<Rect> all_screens_rect();

/// Composes that rectangle in `frame`, black where no monitor is or one cannot be captured, and returns it.
[[nodiscard]] Result<Rect> capture_all_screens(platform::GdiCapture& gdi, RgbaFrame& frame);

}  // namespace tulm
