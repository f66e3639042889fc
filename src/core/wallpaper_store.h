// The wallpaper picture of each remote PC: a viewer stores what it receives, and the address book shows it.
#pragma once

#include <string_view>

#include "base/bytes.h"
#include "base/path.h"

namespace tulm {

inline constexpr size_t MAX_STORED_WALLPAPER_SIZE = 200'000;

/// Where the picture of the PC with this ID or address is kept.
[[nodiscard]] Path wallpaper_path(std::string_view peer_id);

/// Keeps the picture if it is small and starts like a JPEG. A failure only costs a thumbnail, so it is not reported.
void store_wallpaper(std::string_view peer_id, ByteView jpeg);

}  // namespace tulm
