#include "fakes/h264.h"

#include <algorithm>

namespace tulm::fakes {

Guarded<VideoCodecs>& video_codecs() {
    static auto& instance = *new Guarded<VideoCodecs>;
    return instance;
}

Bytes video_payload(Size size, ByteView nv12, bool key_frame) {
    Bytes payload;
    ByteWriter(payload).flag(key_frame).u16(size.width).u16(size.height).bytes(nv12);
    return payload;
}

bool is_key_frame(ByteView payload) {
    return ByteReader(payload).flag();
}

}  // namespace tulm::fakes

namespace tulm::platform {
namespace {

class FakeEncoder final : public H264Encoder {
public:
    explicit FakeEncoder(Size size) : size_(size) {}

    Result<Bytes> encode_h264_frame(ByteView nv12, bool force_key_frame) override {
        if (fakes::video_codecs().lock()->encoding_fails) return fail("the encoder broke down");
        return fakes::video_payload(size_, nv12, force_key_frame);
    }

private:
    Size size_;
};

/// Pads its pictures to whole blocks, as the real one does.
class FakeDecoder final : public H264Decoder {
public:
    Result<std::optional<Nv12Picture>> decode_h264_frame(ByteView payload) override {
        if (payload.empty()) return std::nullopt;
        ByteReader input(payload);
        input.flag();
        const int width = input.u16(), height = input.u16();
        if (input.overrun() || input.remaining() != size_t{3} * width * height / 2) return fail("not a video picture");

        const Size padded{(width + 15) & ~15, (height + 15) & ~15};
        pixels_.assign(size_t{3} * padded.width * padded.height / 2, 0);
        for (int row = 0; row < height * 3 / 2; ++row) {
            const int place = row < height ? row : row - height + padded.height;
            std::ranges::copy(input.bytes(width), pixels_.begin() + place * padded.width);
        }
        return Nv12Picture{pixels_, padded, static_cast<size_t>(padded.width)};
    }

private:
    Bytes pixels_;
};

}  // namespace

Result<std::unique_ptr<H264Encoder>> open_h264_encoder(const H264Settings& settings) {
    const auto codecs = fakes::video_codecs().lock();
    if (!codecs->has_encoder) return fail("class not registered");
    codecs->encoders_opened.push_back(settings);
    return std::make_unique<FakeEncoder>(settings.size);
}

Result<std::unique_ptr<H264Decoder>> open_h264_decoder() {
    const auto codecs = fakes::video_codecs().lock();
    if (!codecs->has_decoder) return fail("class not registered");
    ++codecs->decoders_opened;
    return std::make_unique<FakeDecoder>();
}

}  // namespace tulm::platform
