// A video codec that compresses nothing. A payload is a key-frame flag, the width, the height and the NV12 bytes; an
// empty one makes the decoder ask for more, and any other is an error.
#pragma once

#include <vector>

#include "base/guarded.h"
#include "platform/h264.h"

namespace tulm::fakes {

struct VideoCodecs {
    bool has_encoder = true;
    bool has_decoder = true;
    bool encoding_fails = false;

    std::vector<platform::H264Settings> encoders_opened;
    int decoders_opened = 0;
};

/// Never destroyed, since detached threads may outlive `main`.
[[nodiscard]] Guarded<VideoCodecs>& video_codecs();

[[nodiscard]] Bytes video_payload(Size size, ByteView nv12, bool key_frame = true);
[[nodiscard]] bool is_key_frame(ByteView payload);

}  // namespace tulm::fakes
