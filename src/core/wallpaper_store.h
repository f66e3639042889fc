// The wallpaper picture of each remote PC: a viewer stores what it receives, and the address book shows it.
#pragma once

#include <string_view>

#include "base/bytes.h"
#include "base/geometry.h"
#include "base/path.h"
#include "media/picture.h"

namespace tulm {

/// What a host sends, and so the largest picture that the address book takes.
inline constexpr Size WALLPAPER_THUMBNAIL_SIZE{320, 180};
inline constexpr size_t MAX_STORED_WALLPAPER_SIZE = 200'000;

/// Where the picture of the PC with this ID or address is kept.
[[nodiscard]] Path wallpaper_path(std::string_view peer_id);

/// Keeps the picture if it is small and starts like a JPEG. A failure only costs a thumbnail, so it is not reported.
void store_wallpaper(std::string_view peer_id, ByteView jpeg);

/// A stored picture, as the address book shows it. It came from a peer and is decoded on the window's thread, so it
/// must be a JPEG of at most `WALLPAPER_THUMBNAIL_SIZE`: a few hundred bytes can declare 7000 x 7000 pixels, and the
/// size is checked in the header, before anything is decoded.
[[nodiscard]] Result<RgbaFrame> decode_stored_wallpaper(ByteView jpeg);

}  // namespace tulm
