// JPEG both ways. The decoder is safe for bytes from a peer.
#pragma once

#include <memory>

#include "media/picture.h"

namespace tulm {

/// Keeps its tables between pictures, which counts when they are many and small.
class JpegEncoder {
public:
    /// The quality is from 1 to 100.
    explicit JpegEncoder(int quality);
    ~JpegEncoder();

    /// The A bytes are ignored.
    [[nodiscard]] Result<Bytes> encode(const RgbaView& picture);

private:
    struct State;
    std::unique_ptr<State> state_;
};

class JpegDecoder {
public:
    JpegDecoder();
    ~JpegDecoder();

    /// Gives an opaque picture. Fails for damaged data, and without allocating for a size beyond the limits or beyond
    /// `largest`.
    [[nodiscard]] Result<> decode(ByteView jpeg, RgbaFrame& picture, Size largest = LARGEST);

    static constexpr Size LARGEST{MAX_PICTURE_SIDE, MAX_PICTURE_SIDE};

private:
    struct State;
    std::unique_ptr<State> state_;
};

/// For a single picture.
[[nodiscard]] Result<Bytes> encode_jpeg(const RgbaView& picture, int quality);
[[nodiscard]] Result<RgbaFrame> decode_jpeg(ByteView jpeg);

}  // namespace tulm
