// Cutting a frame into tiles, so that only those that changed are coded and sent.
#pragma once

#include <span>
#include <vector>

#include "media/picture.h"
#include "media/tile.h"

namespace tulm {

inline constexpr int TILE_SIDE = 128;

/// One cell of the grid; those of the last column and row may be smaller.
using TileRect = Rect;

/// Row by row. Every tile has changed if `previous` is null or has another size.
[[nodiscard]] std::vector<TileRect> changed_tiles(const RgbaFrame* previous, const RgbaFrame& current);

[[nodiscard]] Result<std::vector<Tile>> encode_tiles(const RgbaFrame& frame, std::span<const TileRect> rects,
                                                     int quality);

}  // namespace tulm
