// The system's H.264 encoder and decoder, set up for low latency. Each is used by the one thread that opened it.
#pragma once

#include <memory>
#include <optional>

#include "base/bytes.h"
#include "base/error.h"
#include "base/geometry.h"

namespace tulm::platform {

inline constexpr uint32_t VIDEO_FRAME_RATE = 20;

struct H264Settings {
    /// Both even.
    Size size;
    uint32_t fps = VIDEO_FRAME_RATE;
    /// Bits per second.
    uint32_t bitrate = 0;
    /// 0 to 100.
    uint32_t quality = 0;

    bool operator==(const H264Settings&) const = default;
};

class H264Encoder {
public:
    virtual ~H264Encoder() = default;

    /// Takes one NV12 picture without padding and gives all the bytes that are ready, which may be none.
    [[nodiscard]] virtual Result<Bytes> encode_h264_frame(ByteView nv12, bool force_key_frame) = 0;
};

[[nodiscard]] Result<std::unique_ptr<H264Encoder>> open_h264_encoder(const H264Settings& settings);

/// A luma plane of `size.height` rows, then rows of U, V pairs; all rows are `stride` bytes apart.
struct Nv12Picture {
    ByteView bytes;
    /// May include padding: 1920 x 1088 for a picture of 1920 x 1080.
    Size size;
    size_t stride = 0;
};

class H264Decoder {
public:
    virtual ~H264Decoder() = default;

    /// The last picture that the payload completes, readable until the next call; none if more input is needed.
    [[nodiscard]] virtual Result<std::optional<Nv12Picture>> decode_h264_frame(ByteView payload) = 0;
};

[[nodiscard]] Result<std::unique_ptr<H264Decoder>> open_h264_decoder();

}  // namespace tulm::platform
