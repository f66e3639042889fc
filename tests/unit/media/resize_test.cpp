#include "media/resize.h"

#include <gtest/gtest.h>

#include "support/expect.h"
#include "support/pictures.h"

namespace tulm {
namespace {

using namespace test;

TEST(Resize, ScalesAPictureOrARectangleOfIt) {
    const RgbaFrame picture = flag_picture({400, 200});
    for (const Size size : {Size{160, 90}, {500, 300}}) {
        EXPECT_LT(difference(must(resize_picture(picture, size)), flag_picture(size)), 1);
    }
    EXPECT_EQ(must(resize_picture(picture.view().crop({200, 0, 200, 100}), {7, 3})), RgbaFrame::filled({7, 3}, GREEN));
    EXPECT_FALSE(resize_picture(picture, {0, 10}));
    EXPECT_FALSE(resize_picture(RgbaFrame{}, {10, 10}));
}

TEST(Resize, CropsAroundTheCentre) {
    const std::pair<Size, Rect> cases[] = {
        {{1920, 1080}, {0, 0, 1920, 1080}},   {{1920, 1200}, {0, 60, 1920, 1080}}, {{1080, 1920}, {0, 656, 1080, 607}},
        {{3440, 1440}, {440, 0, 2560, 1440}}, {{1, 100}, {0, 49, 1, 1}},
    };
    for (const auto& [size, crop] : cases) EXPECT_EQ(centre_crop(size, {320, 180}), crop) << size.width;
}

TEST(Halving, GoesOnUntilTheFrameIsNarrowEnough) {
    const std::pair<Size, Size> cases[] = {
        {{1920, 5}, {1920, 5}}, {{3840, 5}, {1920, 2}}, {{3842, 9}, {960, 2}}, {{2000, 1}, {1000, 0}}};
    for (const auto& [before, after] : cases) {
        RgbaFrame frame = noise_picture(before);
        halve_wide_frame(frame);
        EXPECT_EQ(frame.size(), after);
        EXPECT_EQ(frame.pixels.size(), frame.stride() * frame.height);
    }
}

TEST(Halving, TakesTheMeanOfEachBlockRoundedDown) {
    const RgbaFrame whole = noise_picture({1923, 7});
    RgbaFrame half = whole;
    halve_wide_frame(half);
    for (size_t i = 0; i < half.pixels.size(); ++i) {
        const size_t column = i % half.stride();
        const uint8_t* const upper = whole.view().row(i / half.stride() * 2) + column / 4 * 8 + column % 4;
        const uint8_t* const lower = upper + whole.stride();
        ASSERT_EQ(half.pixels[i], (upper[0] + upper[4] + lower[0] + lower[4]) / 4) << i;
    }
}

}  // namespace
}  // namespace tulm
