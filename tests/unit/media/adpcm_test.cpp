#include "media/adpcm.h"

#include <gtest/gtest.h>

namespace tulm {
namespace {

using Samples = std::vector<int16_t>;

// The codes and the decoded samples come from Python's audioop, which puts the earlier sample in the high nibble.
TEST(Adpcm, AgreesWithAnotherImplementation) {
    const Samples sound{10098,  11900,  8106,  499,   -7342, -11730, -10601, -4487,  3738,   10205,  11872,
                        7956,   32767,  32767, 32767, 32767, 32767,  32767,  -32768, -32768, -32768, -32768,
                        -32768, -32768, 0,     3,     -3,    0,      0,      3,      -3,     0};
    const Samples decoded{10104,  10187,  10006, 9615,  8774,  6970,  3097,  -4098, 2765,   10788,  11866,
                          8925,   22297,  31852, 32767, 32767, 32767, 32767, 14969, -23186, -32768, -29044,
                          -32429, -32768, -1989, 2106,  -1618, 1767,  -1310, 1488,  -1055,  1257};
    const VoicePacket packet = adpcm_encode(sound);
    EXPECT_EQ(to_hex(packet), "7227140070ffffef4390270000ff098805080808");
    EXPECT_EQ(adpcm_decode(packet), decoded);
}

TEST(Adpcm, ShortAndOddPackets) {
    EXPECT_EQ(to_hex(adpcm_encode({})), "00001400");
    EXPECT_EQ(to_hex(adpcm_encode(Samples{-2})), "feff140000");
    for (size_t size = 0; size <= 4; ++size) EXPECT_EQ(adpcm_decode(Bytes(size, 0x77)), Samples{});
}

TEST(Adpcm, AStepIndexBeyondTheTableIsItsLast) {
    EXPECT_EQ(adpcm_decode(Bytes{0, 0, 200, 0, 0x91}), adpcm_decode(Bytes{0, 0, 88, 0, 0x91}));
}

}  // namespace
}  // namespace tulm
