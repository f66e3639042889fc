// The small picture of this PC's wallpaper that viewers keep in their address books.
#pragma once

#include <optional>

#include "base/bytes.h"
#include "core/user_folders.h"
#include "core/wallpaper_store.h"

namespace tulm {

/// A JPEG of the wallpaper, or of the desktop colour if none can be read. None only if encoding fails.
[[nodiscard]] std::optional<Bytes> wallpaper_thumbnail(platform::Account user = interactive_account());

}  // namespace tulm
