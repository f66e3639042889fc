// Changing the size of a picture.
#pragma once

#include "media/picture.h"

namespace tulm {

/// Scales with a triangle filter, each of the four channels by itself. Fails if either size is empty.
[[nodiscard]] Result<RgbaFrame> resize_picture(const RgbaView& picture, Size size);

/// The largest rectangle around the centre of a picture that has the proportions of `shape`; at least one pixel.
[[nodiscard]] Rect centre_crop(Size picture, Size shape);

inline constexpr int WIDEST_UNHALVED = 1920;

/// Averages blocks of 2 x 2 pixels, in place, until the frame is no wider than `WIDEST_UNHALVED`.
void halve_wide_frame(RgbaFrame& frame);

}  // namespace tulm
