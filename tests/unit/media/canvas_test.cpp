#include "media/canvas.h"

#include <gmock/gmock.h>

#include "fakes/h264.h"
#include "fakes/system.h"
#include "media/jpeg.h"
#include "media/nv12.h"
#include "support/expect.h"
#include "support/fresh_pc.h"
#include "support/pictures.h"

namespace tulm {
namespace {

using namespace test;

/// Its declared size is wrong, which must not matter.
Tile tile_at(uint16_t x, uint16_t y, Rgba colour) {
    return {x, y, 1, 9999, must(encode_jpeg(RgbaFrame::filled({16, 16}, colour), 90))};
}

TEST(Canvas, TilesAreCutAtTheEdgesAndANewSizeStartsBlack) {
    FrameCanvas canvas;
    const std::vector tiles{tile_at(30, 20, RED), tile_at(40, 0, GREEN), tile_at(0, 65535, GREEN)};
    must(apply_tiles(canvas, 40, 30, tiles));
    RgbaFrame expected = RgbaFrame::filled({40, 30}, OPAQUE_BLACK);
    paste(expected, {30, 20}, RgbaFrame::filled({10, 10}, RED));
    EXPECT_LT(difference(canvas.picture, expected), 0.2);

    must(apply_tiles(canvas, 40, 30, {}));
    EXPECT_TRUE(is_near(canvas.picture.at(39, 29), RED));
    must(apply_tiles(canvas, 30, 40, {}));
    EXPECT_EQ(canvas.picture, RgbaFrame::filled({30, 40}, OPAQUE_BLACK));
    EXPECT_EQ(canvas.version, 3u);
}

TEST(Canvas, ABadTileKeepsThoseBeforeItAndTheVersion) {
    FrameCanvas canvas;
    const std::vector tiles{tile_at(0, 0, RED), Tile{.jpeg = noise(50)}, tile_at(16, 0, GREEN)};
    EXPECT_FALSE(apply_tiles(canvas, 32, 16, tiles));
    EXPECT_TRUE(is_near(canvas.picture.at(0, 0), RED));
    EXPECT_EQ(canvas.picture.at(16, 0), OPAQUE_BLACK);
    EXPECT_EQ(canvas.version, 0u);
}

// Tiles are decoded side by side, which must come out as one after the other would: the last of a place wins, and
// nothing after a bad tile counts.
TEST(Canvas, ManyTilesLandInTheirOrder) {
    constexpr int COUNT = 150, MARKED = 129;
    std::vector<Tile> tiles;
    for (int i = 0; i < COUNT; ++i) tiles.push_back(tile_at(0, 0, i == MARKED ? BLUE : i % 2 ? RED : GREEN));
    // Larger than a host makes them.
    tiles.push_back({.x = 0, .y = 16, .jpeg = must(encode_jpeg(RgbaFrame::filled({200, 140}, RED), 90))});

    FrameCanvas canvas;
    must(apply_tiles(canvas, 300, 200, tiles));
    EXPECT_TRUE(is_near(canvas.picture.at(0, 0), RED));
    EXPECT_TRUE(is_near(canvas.picture.at(199, 155), RED));
    EXPECT_EQ(canvas.picture.at(200, 155), OPAQUE_BLACK);

    FrameCanvas stopped;
    tiles[MARKED + 1] = Tile{.jpeg = noise(50)};
    EXPECT_FALSE(apply_tiles(stopped, 300, 200, tiles));
    EXPECT_TRUE(is_near(stopped.picture.at(0, 0), BLUE));
    EXPECT_EQ(stopped.picture.at(0, 20), OPAQUE_BLACK);
    EXPECT_EQ(stopped.version, 0u);
}

class VideoCanvas : public FreshPc {
protected:
    VideoCanvas() { fakes::video_codecs().store({}); }

    Bytes payload() const {
        Bytes nv12;
        rgba_to_nv12(picture, nv12);
        return fakes::video_payload(picture.size(), nv12);
    }

    bool show(const Bytes& data, uint32_t width = 36, uint32_t height = 20) {
        return decode_video_frame(decoder, canvas, width, height, data);
    }

    static std::string errors() { return fakes::system().lock()->error_output; }

    const RgbaFrame picture = flag_picture({36, 20});
    DecoderSlot decoder;
    Guarded<FrameCanvas> canvas;
};

TEST_F(VideoCanvas, ShowsAPictureWithoutItsPadding) {
    EXPECT_TRUE(show({}));
    EXPECT_EQ(canvas.lock()->picture.size(), Size{});
    EXPECT_TRUE(show(payload()));
    EXPECT_LT(difference(canvas.lock()->picture, picture), 1);
    EXPECT_EQ(canvas.lock()->version, 1u);
    EXPECT_EQ(fakes::video_codecs().lock()->decoders_opened, 1);
}

TEST_F(VideoCanvas, OpensANewDecoderAfterAFailure) {
    fakes::video_codecs().lock()->has_decoder = false;
    EXPECT_FALSE(show(payload()));
    EXPECT_EQ(errors(), "");

    fakes::video_codecs().lock()->has_decoder = true;
    EXPECT_FALSE(show(noise(9)));
    EXPECT_EQ(errors(), "bad video: not a video picture\n");
    EXPECT_TRUE(show(payload()));
    EXPECT_EQ(fakes::video_codecs().lock()->decoders_opened, 2);
}

TEST_F(VideoCanvas, SkipsAPictureThatIsLargerThanTheDecoders) {
    EXPECT_TRUE(show(payload(), 640, 20));
    EXPECT_TRUE(show(payload(), 36, 480));
    EXPECT_EQ(canvas.lock()->version, 0u);
    EXPECT_EQ(errors(), "");
}

TEST_F(VideoCanvas, AHugeSizeAllocatesNothing) {
    for (const auto& [width, height] : {std::pair{32769u, 1u}, {1, 32769}, {16384, 8193}, {0xFFFFFFFF, 0xFFFFFFFF}}) {
        EXPECT_FALSE(apply_tiles(*canvas.lock(), width, height, {}));
        EXPECT_FALSE(show(payload(), width, height));
    }
    EXPECT_EQ(canvas.lock()->picture.pixels.capacity(), 0u);
    EXPECT_THAT(errors(), testing::StartsWith("bad video: picture too large (32769x1)\n"));
    EXPECT_TRUE(checked_picture_size(32768, 4096));
}

}  // namespace
}  // namespace tulm
