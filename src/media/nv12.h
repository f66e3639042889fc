// Between RGBA and NV12, the format of the video codecs: BT.601 in limited range, one U and V per 2 x 2 pixels.
#pragma once

#include "media/picture.h"
#include "platform/h264.h"

namespace tulm {

/// The picture's width and height are even. The planes come without padding, in the memory that `nv12` has.
void rgba_to_nv12(const RgbaView& picture, Bytes& nv12);

/// Fills the frame from the top-left corner of the picture. False, with nothing done, if the picture cannot fill it.
[[nodiscard]] bool nv12_to_rgba_parallel(const platform::Nv12Picture& picture, RgbaFrame& frame);

}  // namespace tulm
