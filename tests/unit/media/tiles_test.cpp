#include "media/tiles.h"

#include <gtest/gtest.h>

#include "media/canvas.h"
#include "support/expect.h"
#include "support/pictures.h"

namespace tulm {
namespace {

using namespace test;
using Rects = std::vector<TileRect>;

TEST(Tiles, AllHaveChangedWithoutAComparableFrame) {
    const RgbaFrame frame = noise_picture({232, 129}), turned = noise_picture({129, 232});
    const Rects all{{0, 0, 128, 128}, {128, 0, 104, 128}, {0, 128, 128, 1}, {128, 128, 104, 1}};
    EXPECT_EQ(changed_tiles(nullptr, frame), all);
    EXPECT_EQ(changed_tiles(&turned, frame), all);
}

TEST(Tiles, OneByteChangesItsTileAlone) {
    const RgbaFrame previous = noise_picture({300, 300});
    RgbaFrame current = previous;
    EXPECT_EQ(changed_tiles(&previous, current), Rects{});
    for (const auto [x, y] : {Point{299, 299}, {127, 127}, {256, 3}, {128, 128}})
        current.row(y)[x * PIXEL_SIZE + 2] ^= 1;
    EXPECT_EQ(changed_tiles(&previous, current),
              (Rects{{0, 0, 128, 128}, {256, 0, 44, 128}, {128, 128, 128, 128}, {256, 256, 44, 44}}));
}

TEST(Tiles, RebuildTheFrameOnACanvas) {
    for (const Size size : {Size{300, 200}, {1000, 700}}) {
        const RgbaFrame frame = flag_picture(size);
        const Rects rects = changed_tiles(nullptr, frame);
        const auto tiles = must(encode_tiles(frame, rects, 75));
        Rects coded;
        for (const Tile& tile : tiles) coded.push_back({tile.x, tile.y, tile.w, tile.h});
        EXPECT_EQ(coded, rects);

        FrameCanvas canvas;
        must(apply_tiles(canvas, size.width, size.height, tiles));
        EXPECT_LT(difference(canvas.picture, frame), 2);
    }
}

TEST(Tiles, AnEncoderErrorIsNamed) {
    EXPECT_EQ(encode_tiles(flag_picture({8, 8}), Rects{{}}, 55).error().message(), "JPEG encoding failed");
}

}  // namespace
}  // namespace tulm
