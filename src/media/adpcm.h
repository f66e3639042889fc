// The payload of a voice message: IMA ADPCM. Each packet starts with the coder's state, so it decodes on its own.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "base/bytes.h"

namespace tulm {

/// The first sample, the step index and a zero, then a 4-bit code for each sample, the earlier in the low nibble.
using VoicePacket = Bytes;

[[nodiscard]] VoicePacket adpcm_encode(std::span<const int16_t> samples);
/// Two samples for every byte after the header.
[[nodiscard]] std::vector<int16_t> adpcm_decode(ByteView packet);
/// The same samples, handed to `take` at most `piece_size` at a time, so that a long packet needs no room for all of
/// them at once.
void adpcm_decode_in_pieces(ByteView packet, size_t piece_size,
                            const std::function<void(std::span<const int16_t>)>& take);

}  // namespace tulm
