#include "media/tiles.h"

#include <algorithm>

#include "media/bands.h"
#include "media/jpeg.h"

namespace tulm {
namespace {

constexpr int TILES_WORTH_A_THREAD = 18;

bool rows_differ(const RgbaView& a, const RgbaView& b, int y) {
    return std::memcmp(a.row(y), b.row(y), a.size.width * PIXEL_SIZE) != 0;
}

/// The first row from `first` on in which two pictures of one size differ, or their height.
int first_different_row(const RgbaView& a, const RgbaView& b, int first) {
    int y = first;
    while (y < a.size.height && !rows_differ(a, b, y)) ++y;
    return y;
}

Result<Tile> encode_tile_jpeg(JpegEncoder& encoder, const RgbaFrame& frame, const TileRect& rect) {
    Bytes jpeg = TRY(context(encoder.encode(frame.view().crop(rect)), "JPEG encoding failed"));
    return Tile{static_cast<uint16_t>(rect.x), static_cast<uint16_t>(rect.y), static_cast<uint16_t>(rect.width),
                static_cast<uint16_t>(rect.height), std::move(jpeg)};
}

}  // namespace

std::vector<TileRect> changed_tiles(const RgbaFrame* previous, const RgbaFrame& current) {
    const bool comparable = previous != nullptr && previous->size() == current.size();
    const auto first_change = [&](const Rect& area, int first_row) {
        return comparable ? first_different_row(previous->view().crop(area), current.view().crop(area), first_row) : 0;
    };

    std::vector<TileRect> changed;
    for (int y = 0; y < current.height; y += TILE_SIDE) {
        // Most of a screen stands still, and whole rows compare much faster than the same bytes tile by tile.
        const Rect strip{0, y, current.width, std::min(TILE_SIDE, current.height - y)};
        const int equal_rows = first_change(strip, 0);
        for (int x = 0; x < current.width; x += TILE_SIDE) {
            const TileRect tile{x, y, std::min(TILE_SIDE, current.width - x), strip.height};
            if (first_change(tile, equal_rows) < tile.height) changed.push_back(tile);
        }
    }
    return changed;
}

Result<std::vector<Tile>> encode_tiles(const RgbaFrame& frame, std::span<const TileRect> rects, int quality) {
    std::vector<Result<Tile>> results(rects.size());
    run_in_bands(static_cast<int>(rects.size()), TILES_WORTH_A_THREAD, [&](int first, int end) {
        JpegEncoder encoder(quality);
        for (int i = first; i < end; ++i) results[i] = encode_tile_jpeg(encoder, frame, rects[i]);
    });
    std::vector<Tile> tiles;
    tiles.reserve(results.size());
    for (Result<Tile>& result : results) tiles.push_back(TRY(std::move(result)));
    return tiles;
}

}  // namespace tulm
