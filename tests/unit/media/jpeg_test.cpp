#include "media/jpeg.h"

#include <gtest/gtest.h>

#include "support/expect.h"
#include "support/pictures.h"

namespace tulm {
namespace {

using namespace test;

/// An 8 x 8 grey progressive picture in which all is zero, sent again and again in `scans` scans.
Bytes progressive_jpeg(int scans) {
    const std::string quantisation = "ffdb004300" + std::string(128, '1');
    const std::string frame = "ffc2000b080008000801011100";
    const std::string huffman_codes = "ffc400140001" + std::string(32, '0');
    std::string hex = "ffd8" + quantisation + frame + huffman_codes;
    for (int i = 0; i < scans; ++i) hex += "ffda00080101000000007f";
    return must(from_hex(hex + "ffd9"));
}

TEST(Jpeg, KeepsAPictureAndMakesItOpaque) {
    RgbaFrame picture = flag_picture({131, 67});
    const Bytes jpeg = must(encode_jpeg(picture, 75));
    EXPECT_LT(difference(must(decode_jpeg(jpeg)), picture), 3);
    picture.pixels[3] = 0;
    EXPECT_EQ(must(encode_jpeg(picture, 75)), jpeg);
}

TEST(Jpeg, GrowsWithItsQualityBeyondTheFirstBuffer) {
    const RgbaFrame picture = noise_picture({512, 400});
    const Bytes best = must(encode_jpeg(picture, 100));
    EXPECT_GT(best.size(), 4 * must(encode_jpeg(picture, 40)).size());
    EXPECT_GT(best.size(), 256u * 1024);
    EXPECT_EQ(must(decode_jpeg(best)).size(), picture.size());
}

TEST(Jpeg, GreyGivesEqualChannelsButEndlessScansAreRefused) {
    EXPECT_EQ(must(decode_jpeg(progressive_jpeg(1))), RgbaFrame::filled({8, 8}, {128, 128, 128}));
    EXPECT_EQ(error_text(decode_jpeg(progressive_jpeg(200))), "too many scans");
}

TEST(Jpeg, CodecsGoOnAfterAnError) {
    JpegEncoder encoder(55);
    EXPECT_FALSE(encoder.encode(RgbaFrame{}));
    const Bytes jpeg = must(encoder.encode(noise_picture({64, 64})));

    JpegDecoder decoder;
    RgbaFrame picture;
    for (const Bytes& bad : {Bytes{}, noise(300), to_bytes(ByteView(jpeg).first(jpeg.size() - 200))}) {
        EXPECT_TRUE(failed_with(decoder.decode(bad, picture), ErrorKind::InvalidData));
        EXPECT_TRUE(decoder.decode(jpeg, picture));
    }
}

TEST(Jpeg, AHugeSizeAllocatesNothing) {
    Bytes jpeg = must(encode_jpeg(flag_picture({16, 16}), 55));
    const auto size_field = std::ranges::search(jpeg, Bytes{0xFF, 0xC0}).begin() + 5;
    for (const auto& [height, width] : {std::pair{1, 32769}, {32769, 1}, {8193, 16384}}) {
        std::ranges::copy(std::array{height >> 8, height & 255, width >> 8, width & 255}, size_field);
        RgbaFrame picture;
        EXPECT_EQ(error_text(JpegDecoder().decode(jpeg, picture)),
                  fmt::format("picture too large ({}x{})", width, height));
        EXPECT_EQ(picture.pixels.capacity(), 0u);
    }
}

}  // namespace
}  // namespace tulm
