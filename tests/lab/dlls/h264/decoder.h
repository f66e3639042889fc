// The stand-in decoder. Like Windows' own it offers a made-up size until it has seen a picture, then reports a stream
// change, and pads its pictures to whole blocks.
#pragma once

#include <wels/codec_api.h>

#include "transform.h"

namespace lab {

// The caller sets the input type, then picks an output type of the current size_. consume()
// decodes a sample, updates size_ and queues an NV12 picture; when the size changes, it marks the
// output type as stale, and the new size must be agreed through SetOutputType.
class Decoder final : public Transform {
public:
    Decoder() {
        WelsCreateDecoder(&codec_);
        const SDecodingParam settings{};
        codec_->Initialize(&settings);
    }
    ~Decoder() override { WelsDestroyDecoder(codec_); }

    STDMETHODIMP SetInputType(DWORD, IMFMediaType* type, DWORD) override {
        has_input_type_ = is_video(*type, MFVideoFormat_H264);
        return has_input_type_ ? S_OK : MF_E_INVALIDMEDIATYPE;
    }

    STDMETHODIMP GetOutputAvailableType(DWORD, DWORD index, IMFMediaType** type) override {
        // YV12 comes first although SetOutputType takes only NV12, so a caller has to look on to
        // index 1.
        const GUID subtypes[] = {MFVideoFormat_YV12, MFVideoFormat_NV12};
        if (!has_input_type_) return MF_E_TRANSFORM_TYPE_NOT_SET;
        if (index >= std::size(subtypes)) return MF_E_NO_MORE_TYPES;
        MFCreateMediaType(type);
        (*type)->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video);
        (*type)->SetGUID(MF_MT_SUBTYPE, subtypes[index]);
        (*type)->SetUINT64(MF_MT_FRAME_SIZE, size_.packed());
        return (*type)->SetUINT32(MF_MT_DEFAULT_STRIDE, stride());
    }

    STDMETHODIMP SetOutputType(DWORD, IMFMediaType* type, DWORD) override {
        if (!has_input_type_) return MF_E_TRANSFORM_TYPE_NOT_SET;
        // The size must equal the current one exactly, so a type chosen before a size change is
        // refused after it.
        has_output_type_ = is_video(*type, MFVideoFormat_NV12) && pair_of(*type, MF_MT_FRAME_SIZE) == size_;
        output_size_ = stride() * size_.second * 3 / 2;
        return has_output_type_ ? S_OK : MF_E_INVALIDMEDIATYPE;
    }

private:
    static UINT32 round_up(UINT32 value, UINT32 step) { return (value + step - 1) / step * step; }

    // Rows are wider than the padded picture where needed: a width of 1366 is padded to 1376, and
    // its stride is 1408.
    [[nodiscard]] UINT32 stride() const { return round_up(size_.first, 64); }

    HRESULT consume(IMFSample& sample) override {
        const Bytes payload = bytes_of(sample);
        BYTE* planes[3] = {};
        SBufferInfo info{};
        if (codec_->DecodeFrameNoDelay(payload.data(), payload.size(), planes, &info) != dsErrorFree) {
            return MF_E_INVALID_STREAM_DATA;
        }
        // The data was accepted but completed no picture, which is not an error.
        if (info.iBufferStatus == 0) return S_OK;

        const SSysMEMBuffer& picture = info.UsrData.sSystemBuffer;
        const Pair padded{round_up(picture.iWidth, 16), round_up(picture.iHeight, 16)};
        // Compared before size_ is overwritten, and interleaved() needs the new size_. A first
        // picture of 1920x1080 is padded to 1920x1088, which differs from the initial size_, so
        // even that one counts as a change.
        output_type_is_stale_ = padded != size_;
        size_ = padded;
        ready_.push_back(interleaved(picture, planes));
        return S_OK;
    }

    Bytes interleaved(const SSysMEMBuffer& picture, BYTE* const* planes) const {
        Bytes nv12(size_t{stride()} * size_.second * 3 / 2);
        for (int y = 0; y < picture.iHeight; ++y) {
            std::copy_n(planes[0] + y * picture.iStride[0], picture.iWidth, &nv12[y * stride()]);
        }
        for (int y = 0; y < picture.iHeight / 2; ++y) {
            // The colour rows start after the padded height, not the picture's own. Even bytes
            // come from planes[1] and odd ones from planes[2]: x = 5 reads planes[2] at offset 2
            // of its row.
            BYTE* const row = &nv12[(size_.second + y) * stride()];
            for (int x = 0; x < picture.iWidth; ++x) row[x] = planes[1 + x % 2][y * picture.iStride[1] + x / 2];
        }
        return nv12;
    }

    ISVCDecoder* codec_ = nullptr;
    Pair size_{1920, 1080};
};

}  // namespace lab
