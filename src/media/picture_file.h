// Picture files of this PC, in any format that the system knows. Pictures from a peer go through media/jpeg.h.
#pragma once

#include "base/path.h"
#include "media/picture.h"

namespace tulm {

/// Recognises the format by the content and keeps the alpha. Fails for more than `MAX_PICTURE_PIXELS` (512 MiB).
[[nodiscard]] Result<RgbaFrame> decode_picture(ByteView content);

/// Writes 8-bit RGB in the format that the extension names: bmp, gif, jpg, jpeg, png, tif or tiff.
[[nodiscard]] Result<> save_picture(const Path& path, const RgbaView& picture);

}  // namespace tulm
