// The system's codecs for picture files.
#pragma once

#include "base/bytes.h"
#include "base/error.h"
#include "platform/pixels.h"

namespace tulm::platform {

/// Recognises the format by the content. A picture of more than `max_pixels` fails before it is decoded.
[[nodiscard]] Result<> decode_picture_file(ByteView content, uint64_t max_pixels, const BgraSink& take);

enum class PictureFormat { Bmp, Gif, Jpeg, Png, Tiff };

/// Takes rows of R, G, B without padding.
[[nodiscard]] Result<Bytes> encode_picture_file(PictureFormat format, Size size, ByteView rgb);

}  // namespace tulm::platform
