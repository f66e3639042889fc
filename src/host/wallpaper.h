// The small picture of this PC's wallpaper that viewers keep in their address books.
#pragma once

#include <optional>

#include "base/bytes.h"
#include "base/geometry.h"

namespace tulm {

inline constexpr Size WALLPAPER_THUMBNAIL_SIZE{320, 180};

/// A JPEG of the wallpaper, or of the desktop colour if none can be read. None only if encoding fails.
[[nodiscard]] std::optional<Bytes> wallpaper_thumbnail();

/// The middle of a picture in the thumbnail's proportions; at least one pixel.
[[nodiscard]] Rect wallpaper_crop(Size picture);

}  // namespace tulm
