// The stand-in encoder. It takes its codec values first, then its output type and then its input type.
#pragma once

#include <numeric>
#include <utility>

#include <wels/codec_api.h>

#include "transform.h"

namespace lab {

// The owner sets the codec values, then the output type, which starts the codec, and then the
// input type, which must describe the same pictures. From then on each sample that ProcessInput
// accepts passes through consume, planar and encode, and the coded bytes wait in `ready_` until
// ProcessOutput hands them out.
class Encoder final : public Transform {
public:
    Encoder() { WelsCreateSVCEncoder(&codec_); }
    ~Encoder() override { WelsDestroySVCEncoder(codec_); }

    STDMETHODIMP SetOutputType(DWORD, IMFMediaType* type, DWORD) override {
        // The codec values must be in place by now, because start_codec reads the quality only
        // here. Zero is also what `quality_` starts with, so a quality that was never set is
        // refused too.
        if (!by_quality_ || quality_ == 0 || !endless_group_) return MF_E_INVALIDREQUEST;
        // Size and rate are stored before they are checked, because describes_pictures compares
        // against them. Here that comparison holds by itself; in SetInputType it makes the input
        // match the output.
        size_ = pair_of(*type, MF_MT_FRAME_SIZE);
        rate_ = pair_of(*type, MF_MT_FRAME_RATE);
        // start_codec stands last so that it runs only on checked values: it divides by the rate,
        // which describes_pictures has found to be above zero.
        has_output_type_ = is_video(*type, MFVideoFormat_H264) && describes_pictures(*type) &&
                           number_of(*type, MF_MT_AVG_BITRATE) > 0 &&
                           number_of(*type, MF_MT_MPEG2_PROFILE) == eAVEncH264VProfile_Base && start_codec();
        return has_output_type_ ? S_OK : MF_E_INVALIDMEDIATYPE;
    }

    STDMETHODIMP SetInputType(DWORD, IMFMediaType* type, DWORD) override {
        if (!has_output_type_) return MF_E_TRANSFORM_TYPE_NOT_SET;
        has_input_type_ = is_video(*type, MFVideoFormat_NV12) && describes_pictures(*type);
        return has_input_type_ ? S_OK : MF_E_INVALIDMEDIATYPE;
    }

private:
    [[nodiscard]] size_t luma_size() const { return size_t{size_.first} * size_.second; }

    bool describes_pictures(IMFMediaType& type) const {
        // A missing attribute reads as zero and fails here. The OR has its lowest bit set if
        // either side is odd, so 640x360 passes and 641x360 does not; the halved colour planes
        // need even sides. A rate of 30/1 passes, 30000/1001 does not.
        return pair_of(type, MF_MT_FRAME_SIZE) == size_ && luma_size() > 0 && (size_.first | size_.second) % 2 == 0 &&
               pair_of(type, MF_MT_FRAME_RATE) == rate_ && rate_.first > 0 && rate_.second == 1 &&
               pair_of(type, MF_MT_PIXEL_ASPECT_RATIO) == Pair{1, 1} &&
               number_of(type, MF_MT_INTERLACE_MODE) == MFVideoInterlace_Progressive;
    }

    HRESULT set_number(const GUID& property, UINT32 value) override {
        if (property == CODECAPI_AVEncCommonRateControlMode) by_quality_ = value == eAVEncCommonRateControlMode_Quality;
        // The cap keeps the quantiser that start_codec derives from going below 16.
        if (property == CODECAPI_AVEncCommonQuality) quality_ = std::min(value, 100u);
        if (property == CODECAPI_AVEncMPVGOPSize) endless_group_ = value == 0;
        if (property == CODECAPI_AVEncVideoForceKeyFrame) key_frame_wanted_ = value != 0;
        return S_OK;
    }

    bool start_codec() {
        // Whole ticks, rounded down: 20 pictures a second give 500,000 and 30 give 333,333.
        // ProcessInput compares durations exactly, so a caller has to round the same way.
        frame_duration_ = TICKS_PER_SECOND / rate_.first;
        output_size_ = luma_size() * 3 / 2;
        SEncParamExt settings;
        // The defaults fill the whole structure, so they must come before the fields set below.
        codec_->GetDefaultParams(&settings);
        SSpatialLayerConfig& layer = settings.sSpatialLayers[0];
        settings.iPicWidth = layer.iVideoWidth = size_.first;
        settings.iPicHeight = layer.iVideoHeight = size_.second;
        settings.fMaxFrameRate = layer.fFrameRate = rate_.first;
        settings.iRCMode = RC_OFF_MODE;
        settings.bEnableFrameSkip = settings.bEnableSceneChangeDetect = false;
        settings.eSpsPpsIdStrategy = CONSTANT_ID;
        layer.uiProfileIdc = PRO_BASELINE;
        // With rate control off this quantiser holds for the stream. Quality 100 gives 16, quality
        // 70 gives 51 - 24 = 27, and quality 1 gives 51.
        layer.iDLayerQp = 51 - quality_ * 35 / 100;
        // Unless the stream says otherwise, Wine's decoder takes a large picture for BT.709 and changes its colours.
        layer.bVideoSignalTypePresent = layer.bColorDescriptionPresent = true;
        layer.uiColorPrimaries = CP_SMPTE170M;
        layer.uiTransferCharacteristics = TRC_SMPTE170M;
        layer.uiColorMatrix = CM_SMPTE170M;
        return codec_->InitializeExt(&settings) == cmResultSuccess;
    }

    HRESULT consume(IMFSample& sample) override {
        // A transform may keep a sample, which must then stay as it is. This one keeps every other.
        if (kept_ && bytes_of(*kept_.Get()) != kept_bytes_) return E_UNEXPECTED;
        // ProcessInput has already counted this sample, so the first one sees 1 and is kept, and
        // the second sees 2 and lets it go. The check above thus compares the first sample with
        // its copy when the second arrives.
        kept_ = frame_count_ % 2 == 1 ? &sample : nullptr;
        kept_bytes_ = bytes_of(sample);
        // planar and encode index by the picture size, so a shorter buffer must not get past this
        // line. A sample that bytes_of could not read comes back empty and ends here as well.
        if (kept_bytes_.size() != luma_size() * 3 / 2) return E_INVALIDARG;
        // Taking the request clears it, so one request forces one key frame. Before the first
        // picture it is an error, since a stream starts with a key frame anyway.
        if (std::exchange(key_frame_wanted_, false)) {
            if (frame_count_ == 1) return MF_E_INVALIDREQUEST;
            codec_->ForceIntraFrame(true);
        }
        return encode(planar(kept_bytes_));
    }

    /// OpenH264 wants U and V in planes of their own.
    [[nodiscard]] Bytes planar(const Bytes& nv12) const {
        // The copy already has the Y plane right, so only the colour bytes are rewritten. In a 4x2
        // picture bytes 8 to 11 go from U V U V to U U V V.
        Bytes planes = nv12;
        const size_t pairs = luma_size() / 4;
        for (size_t i = 0; i < pairs; ++i) {
            planes[luma_size() + i] = nv12[luma_size() + 2 * i];
            planes[luma_size() + pairs + i] = nv12[luma_size() + 2 * i + 1];
        }
        return planes;
    }

    /// The parameter sets and the picture come out as samples of their own.
    HRESULT encode(Bytes planes) {
        const int width = size_.first, height = size_.second;
        const SSourcePicture picture{
            .iColorFormat = videoFormatI420,
            .iStride = {width, width / 2, width / 2},
            .pData = {planes.data(), &planes[luma_size()], &planes[luma_size() * 5 / 4]},
            .iPicWidth = width,
            .iPicHeight = height,
        };
        SFrameBSInfo coded{};
        if (codec_->EncodeFrame(&picture, &coded) != cmResultSuccess) return E_FAIL;
        // The units of a layer lie back to back in its buffer, so the sum of their lengths is the
        // layer's size. The bytes are copied because the buffer belongs to the codec.
        for (const SLayerBSInfo& layer : std::span(coded.sLayerInfo, coded.iLayerNum)) {
            const int length = std::reduce(layer.pNalLengthInByte, layer.pNalLengthInByte + layer.iNalCount);
            ready_.emplace_back(layer.pBsBuf, layer.pBsBuf + length);
        }
        return S_OK;
    }

    ISVCEncoder* codec_ = nullptr;
    Pair size_;
    Pair rate_;
    UINT32 quality_ = 0;
    bool by_quality_ = false;
    bool endless_group_ = false;
    bool key_frame_wanted_ = false;
    ComPtr<IMFSample> kept_;
    Bytes kept_bytes_;
};

}  // namespace lab
