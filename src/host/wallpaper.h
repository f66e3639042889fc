// The small picture of this PC's wallpaper that viewers keep in their address books.
#pragma once

#include <optional>

#include "base/bytes.h"
#include "base/geometry.h"
#include "core/user_folders.h"

namespace tulm {

inline constexpr Size WALLPAPER_THUMBNAIL_SIZE{320, 180};

/// A JPEG of the wallpaper, or of the desktop colour if none can be read. None only if encoding fails.
[[nodiscard]] std::optional<Bytes> wallpaper_thumbnail(platform::Account user = interactive_account());

}  // namespace tulm
