#include "media/adpcm.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>

namespace tulm {
namespace {

constexpr std::array<int, 89> STEPS{
    7,    8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,   28,
    31,   34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,  118,
    130,  143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,  494,
    544,  598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878, 2066,
    2272, 2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845, 8630,
    9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
constexpr int LAST_STEP_INDEX = STEPS.size() - 1;
constexpr uint8_t FIRST_STEP_INDEX = 20;
/// The first sample, the step index and a padding byte.
constexpr size_t HEADER_SIZE = 4;
/// Whole packets are decoded through a buffer of this many samples.
constexpr size_t PIECE_SAMPLES = 4096;

/// A code is a sign bit and three bits of magnitude, worth a whole, a half and a quarter step.
constexpr unsigned SIGN_BIT = 0b1000;
constexpr unsigned WHOLE_STEP_BIT = 0b0100;
constexpr unsigned MAGNITUDE_BITS = 0b0111;
constexpr std::array<int, 8> INDEX_CHANGE_BY_MAGNITUDE{-1, -1, -1, -1, 2, 4, 6, 8};

/// The state that encoder and decoder keep alike.
class Predictor {
public:
    Predictor(int16_t sample, uint8_t step_index)
        : sample_(sample), step_index_(std::min<int>(step_index, LAST_STEP_INDEX)) {}

    int16_t decode(unsigned code) {
        int step = STEPS[step_index_];
        int change = step / 8;
        for (unsigned bit = WHOLE_STEP_BIT; bit != 0; bit /= 2, step /= 2) {
            if (code & bit) change += step;
        }
        using Limits = std::numeric_limits<int16_t>;
        sample_ = std::clamp<int>(code & SIGN_BIT ? sample_ - change : sample_ + change, Limits::min(), Limits::max());
        step_index_ = std::clamp(step_index_ + INDEX_CHANGE_BY_MAGNITUDE[code & MAGNITUDE_BITS], 0, LAST_STEP_INDEX);
        return static_cast<int16_t>(sample_);
    }

    unsigned encode(int16_t sample) {
        unsigned code = sample < sample_ ? SIGN_BIT : 0;
        int distance = std::abs(sample - sample_);
        int step = STEPS[step_index_];
        for (unsigned bit = WHOLE_STEP_BIT; bit != 0; bit /= 2, step /= 2) {
            if (distance < step) continue;
            code |= bit;
            distance -= step;
        }
        decode(code);
        return code;
    }

private:
    int sample_;
    int step_index_;
};

}  // namespace

VoicePacket adpcm_encode(std::span<const int16_t> samples) {
    const int16_t first = samples.empty() ? 0 : samples.front();
    VoicePacket packet;
    ByteWriter(packet).i16(first).u8(FIRST_STEP_INDEX).u8(0);

    Predictor predictor(first, FIRST_STEP_INDEX);
    for (size_t i = 0; i < samples.size(); i += 2) {
        const unsigned low = predictor.encode(samples[i]);
        const unsigned high = i + 1 < samples.size() ? predictor.encode(samples[i + 1]) : 0;
        packet.push_back(static_cast<uint8_t>(low | high << 4));
    }
    return packet;
}

std::vector<int16_t> adpcm_decode(ByteView packet) {
    std::vector<int16_t> samples;
    samples.reserve(2 * (packet.size() - std::min(packet.size(), HEADER_SIZE)));
    adpcm_decode_in_pieces(packet, PIECE_SAMPLES, [&](std::span<const int16_t> piece) {
        samples.insert(samples.end(), piece.begin(), piece.end());
    });
    return samples;
}

void adpcm_decode_in_pieces(ByteView packet, size_t piece_size,
                            const std::function<void(std::span<const int16_t>)>& take) {
    ByteReader input(packet);
    const int16_t first = input.i16();
    Predictor predictor(first, input.u8());
    input.u8();  // Padding.

    const size_t codes_per_piece = std::max<size_t>(piece_size / 2, 1);
    ByteView codes = input.rest();
    std::vector<int16_t> samples;
    samples.reserve(2 * std::min(codes.size(), codes_per_piece));
    while (!codes.empty()) {
        const ByteView piece = codes.first(std::min(codes.size(), codes_per_piece));
        codes = codes.subspan(piece.size());
        samples.clear();
        for (const uint8_t pair : piece) {
            samples.push_back(predictor.decode(pair & 0x0F));
            samples.push_back(predictor.decode(pair >> 4));
        }
        take(samples);
    }
}

}  // namespace tulm
