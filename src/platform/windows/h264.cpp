#include "platform/h264.h"

#include <algorithm>
#include <cstdlib>

#include "platform/windows/media_transform.h"

#include <codecapi.h>

namespace tulm::platform {
namespace {

using win::check_hresult;
using win::ComPtr;
using win::MediaTransform;
using win::TransformOutput;

class SystemEncoder final : public H264Encoder {
public:
    explicit SystemEncoder(MediaTransform transform) : transform_(std::move(transform)) {}

    Result<Bytes> encode_h264_frame(ByteView nv12, bool force_key_frame) override {
        // The first picture is a key frame anyway.
        if (force_key_frame && transform_.frame_count() > 0) {
            transform_.set_codec_value(CODECAPI_AVEncVideoForceKeyFrame, 1);
        }
        TRY(transform_.write_input(nv12));
        Bytes coded, sample;
        while (TRY(transform_.read_transform_output(sample)) == TransformOutput::Sample)
            ByteWriter(coded).bytes(sample);
        return coded;
    }

private:
    MediaTransform transform_;
};

class SystemDecoder final : public H264Decoder {
public:
    explicit SystemDecoder(MediaTransform transform) : transform_(std::move(transform)) {}

    Result<> start() {
        const auto input = TRY(win::make_video_media_type(MFVideoFormat_H264, {}, VIDEO_FRAME_RATE));
        TRY(check_hresult(transform_->SetInputType(0, input.Get(), 0)));
        TRY(select_nv12_output());
        return transform_.start_streaming();
    }

    Result<std::optional<Nv12Picture>> decode_h264_frame(ByteView payload) override {
        TRY(transform_.write_input(payload));
        std::optional<Nv12Picture> last;
        for (;;) {
            switch (TRY(transform_.read_transform_output(pixels_))) {
                case TransformOutput::Sample: last = Nv12Picture{pixels_, size_, stride_}; break;
                case TransformOutput::StreamChange: TRY(select_nv12_output()); break;
                case TransformOutput::NeedMoreInput: return last;
            }
        }
    }

private:
    Result<> select_nv12_output() {
        ComPtr<IMFMediaType> type;
        for (DWORD i = 0; SUCCEEDED(transform_->GetOutputAvailableType(0, i, type.ReleaseAndGetAddressOf())); ++i) {
            GUID subtype{};
            TRY(check_hresult(type->GetGUID(MF_MT_SUBTYPE, &subtype)));
            if (subtype != MFVideoFormat_NV12) continue;
            TRY(check_hresult(transform_->SetOutputType(0, type.Get(), 0)));
            note_layout(*type.Get());
            return {};
        }
        return fail("the H.264 decoder offers no NV12 output");
    }

    void note_layout(IMFMediaType& type) {
        UINT64 size = 0;
        if (FAILED(type.GetUINT64(MF_MT_FRAME_SIZE, &size))) size = 0;
        UINT32 stride = 0;  // A signed number in disguise.
        if (FAILED(type.GetUINT32(MF_MT_DEFAULT_STRIDE, &stride))) stride = 0;
        size_ = {static_cast<int>(size >> 32), static_cast<int>(size)};
        stride_ = std::max<int64_t>(size_.width, std::abs(int64_t{static_cast<int32_t>(stride)}));
    }

    MediaTransform transform_;
    Size size_;
    size_t stride_ = 0;
    Bytes pixels_;
};

}  // namespace

Result<std::unique_ptr<H264Encoder>> open_h264_encoder(const H264Settings& settings) {
    auto transform = TRY(MediaTransform::create(win::H264_ENCODER_CLASS, settings.fps));
    transform.set_codec_value(CODECAPI_AVEncCommonRateControlMode, eAVEncCommonRateControlMode_Quality);
    transform.set_codec_value(CODECAPI_AVEncCommonQuality, settings.quality);
    transform.set_codec_value(CODECAPI_AVEncMPVGOPSize, 0);

    // This encoder takes its output type before its input type.
    const auto output = TRY(win::make_video_media_type(MFVideoFormat_H264, settings.size, settings.fps));
    TRY(check_hresult(output->SetUINT32(MF_MT_AVG_BITRATE, settings.bitrate)));
    TRY(check_hresult(output->SetUINT32(MF_MT_MPEG2_PROFILE, eAVEncH264VProfile_Base)));
    TRY(check_hresult(transform->SetOutputType(0, output.Get(), 0)));
    const auto input = TRY(win::make_video_media_type(MFVideoFormat_NV12, settings.size, settings.fps));
    TRY(check_hresult(transform->SetInputType(0, input.Get(), 0)));

    TRY(transform.start_streaming());
    return std::make_unique<SystemEncoder>(std::move(transform));
}

Result<std::unique_ptr<H264Decoder>> open_h264_decoder() {
    auto decoder =
        std::make_unique<SystemDecoder>(TRY(MediaTransform::create(win::H264_DECODER_CLASS, VIDEO_FRAME_RATE)));
    TRY(decoder->start());
    return decoder;
}

}  // namespace tulm::platform
