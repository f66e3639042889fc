#include "media/nv12.h"

#include <gtest/gtest.h>

#include "support/pictures.h"

namespace tulm {
namespace {

using namespace test;

/// The formulas, written the plain way.
Bytes expected_nv12(const RgbaFrame& frame, Size size) {
    Bytes luma, chroma;
    for (int y = 0; y < size.height; ++y) {
        for (int x = 0; x < size.width; ++x) {
            const Rgba pixel = frame.at(x, y);
            luma.push_back((66 * pixel.r + 129 * pixel.g + 25 * pixel.b + 128) / 256 + 16);
            if (x % 2 == 1 || y % 2 == 1) continue;
            int r = 0, g = 0, b = 0;
            for (const Rgba part : {pixel, frame.at(x + 1, y), frame.at(x, y + 1), frame.at(x + 1, y + 1)}) {
                r += part.r, g += part.g, b += part.b;
            }
            chroma.push_back((112 * b - 38 * r - 74 * g + 512 + 128 * 1024) / 1024);
            chroma.push_back((112 * r - 94 * g - 18 * b + 512 + 128 * 1024) / 1024);
        }
    }
    ByteWriter(luma).bytes(chroma);
    return luma;
}

Rgba expected_pixel(const platform::Nv12Picture& picture, int width, int x, int y) {
    const auto byte = [](int scaled) { return static_cast<uint8_t>(std::clamp(scaled / 256, 0, 255)); };
    const size_t pair = picture.stride * (picture.size.height + y / 2) + std::min(x / 2, width / 2 - 1) * 2;
    const int luma = 298 * picture.bytes[picture.stride * y + x];
    const int u = picture.bytes[pair], t = picture.bytes[pair + 1] - 128;
    return {byte(luma + 409 * t - 4640), byte(luma - 100 * u - 208 * t + 8160), byte(luma + 516 * u - 70688)};
}

TEST(Nv12, KnownColours) {
    const std::pair<Rgba, ByteArray<3>> cases[] = {
        {{255, 255, 255}, {235, 128, 128}}, {{0, 0, 0}, {16, 128, 128}}, {{255, 0, 0}, {82, 90, 240}}};
    for (const auto& [colour, yuv] : cases) {
        Bytes nv12;
        rgba_to_nv12(RgbaFrame::filled({8, 2}, colour), nv12);
        EXPECT_EQ((ByteArray<3>{nv12[0], nv12[16], nv12[17]}), yuv);
    }
}

TEST(Nv12, EncodingFollowsTheFormulasAtEverySize) {
    const RgbaFrame frame = noise_picture({203, 135});
    Bytes nv12;
    for (const Size size : {Size{202, 134}, {2, 2}, {8, 4}, {14, 10}, {64, 6}, {0, 0}}) {
        rgba_to_nv12(frame.view().crop({0, 0, size.width, size.height}), nv12);
        EXPECT_TRUE(nv12 == expected_nv12(frame, size)) << size.width << 'x' << size.height;
    }
}

TEST(Nv12, DecodingFollowsTheFormulasAndReadsOnlyWhatItMust) {
    for (const Size size : {Size{203, 135}, {2, 1}, {5, 7}, {9, 10}, {16, 2}}) {
        const Size padded{size.width, size.height + 3};
        const Bytes bytes = noise(size.width * (padded.height + (size.height + 1) / 2));
        const platform::Nv12Picture picture{bytes, padded, static_cast<size_t>(size.width)};
        RgbaFrame frame = noise_picture(size);
        ASSERT_TRUE(nv12_to_rgba_parallel(picture, frame));
        for (int y = 0; y < size.height; ++y) {
            for (int x = 0; x < size.width; ++x) {
                ASSERT_EQ(frame.at(x, y), expected_pixel(picture, size.width, x, y)) << x << ", " << y;
            }
        }
    }
}

TEST(Nv12, APictureThatCannotFillTheFrameIsRefused) {
    const Bytes bytes = noise(16 * 24);
    const auto fills = [&](Size size, size_t length, size_t stride = 16) {
        RgbaFrame frame = noise_picture(size);
        return nv12_to_rgba_parallel({ByteView(bytes).first(length), {16, 16}, stride}, frame);
    };
    EXPECT_TRUE(fills({16, 16}, bytes.size()));
    EXPECT_FALSE(fills({16, 15}, bytes.size() - 1));
    EXPECT_FALSE(fills({16, 16}, bytes.size(), 0));
    for (const Size size : {Size{17, 16}, {16, 17}, {1, 16}, {0, 16}}) EXPECT_FALSE(fills(size, bytes.size()));
}

}  // namespace
}  // namespace tulm
