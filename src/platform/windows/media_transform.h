// What the H.264 encoder and decoder share: a Media Foundation transform with one input and one output stream.
#pragma once

#include <optional>

#include "platform/h264.h"
#include "platform/windows/com.h"

#include <mfapi.h>
#include <mferror.h>
#include <mftransform.h>
#include <strmif.h>

namespace tulm::platform::win {

inline constexpr CLSID H264_ENCODER_CLASS{0x6ca50344, 0x051a, 0x4ded, {0x97, 0x79, 0xa4, 0x33, 0x05, 0x16, 0x5e, 0x35}};
inline constexpr CLSID H264_DECODER_CLASS{0x62ce7e72, 0x4c71, 0x4d20, {0xb1, 0x5d, 0x45, 0x28, 0x31, 0xa8, 0x7d, 0x9d}};

/// With an empty size it states nothing but the subtype.
[[nodiscard]] Result<ComPtr<IMFMediaType>> make_video_media_type(const GUID& subtype, Size size, uint32_t fps);

enum class TransformOutput { Sample, NeedMoreInput, StreamChange };

class MediaTransform {
public:
    /// Starts COM on this thread and Media Foundation, both for good, and asks the transform for low latency.
    [[nodiscard]] static Result<MediaTransform> create(const CLSID& id, uint32_t fps);

    IMFTransform* operator->() const { return transform_.Get(); }

    /// A wish: the transform need not know the property.
    void set_codec_value(const GUID& property, uint32_t value) const;

    /// Once both media types are set.
    [[nodiscard]] Result<> start_streaming() const;

    [[nodiscard]] uint64_t frame_count() const { return frame_count_; }
    /// Hands in a copy of the bytes as the next frame.
    [[nodiscard]] Result<> write_input(ByteView bytes);
    /// Puts the bytes of a sample into `bytes`, and leaves them alone otherwise.
    [[nodiscard]] Result<TransformOutput> read_transform_output(Bytes& bytes);

private:
    /// A picture-sized buffer that serves again and again, unless the transform still holds it.
    class SampleBuffer {
    public:
        /// The sample holds a copy of `content` in a buffer of at least `capacity` bytes.
        Result<ComPtr<IMFSample>> make_media_sample(ByteView content, size_t capacity);

    private:
        ComPtr<IMFMediaBuffer> buffer_;
        size_t capacity_ = 0;
    };

    MediaTransform(ComPtr<IMFTransform> transform, uint32_t fps);

    ComPtr<IMFTransform> transform_;
    /// Null if the transform has none.
    ComPtr<ICodecAPI> codec_api_;
    /// In units of 100 ns.
    LONGLONG frame_duration_;
    uint64_t frame_count_ = 0;
    SampleBuffer input_;
    SampleBuffer output_;
};

}  // namespace tulm::platform::win
