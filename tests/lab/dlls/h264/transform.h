// What both stand-in transforms share. They are stricter than Windows: a call out of order, a sample at the wrong time
// or a missing request for low latency is an error.
#pragma once

#include <algorithm>
#include <span>
#include <vector>

// The codec properties need the rest of COM to be declared.
#include <objbase.h>

#include <codecapi.h>
#include <mfapi.h>
#include <mferror.h>
#include <mftransform.h>
#include <strmif.h>
#include <wrl/client.h>

#include "../../com_object.h"

// MinGW declares this interface without tying its ID to it.
__CRT_UUID_DECL(ICodecAPI, 0x901db4c7, 0x31ce, 0x41a2, 0x85, 0xdc, 0x8f, 0xa0, 0xbf, 0x41, 0xb8, 0xda)

namespace lab {

using Microsoft::WRL::ComPtr;
using Bytes = std::vector<BYTE>;

/// Zero if the attribute is missing.
inline UINT32 number_of(IMFAttributes& attributes, const GUID& key) {
    UINT32 value = 0;
    return SUCCEEDED(attributes.GetUINT32(key, &value)) ? value : 0;
}

struct Pair {
    UINT32 first = 0;
    UINT32 second = 0;

    // The first number goes into the high half, as Media Foundation stores sizes and ratios: 640
    // and 360 become 0x00000280'00000168.
    [[nodiscard]] UINT64 packed() const { return UINT64{first} << 32 | second; }
    bool operator==(const Pair&) const = default;
};

// Splits what `packed` joins. A missing attribute gives two zeros.
inline Pair pair_of(IMFAttributes& attributes, const GUID& key) {
    UINT64 value = 0;
    return SUCCEEDED(attributes.GetUINT64(key, &value)) ? Pair{UINT32(value >> 32), UINT32(value)} : Pair{};
}

inline bool is_video(IMFMediaType& type, const GUID& wanted) {
    // Both start as zeros, so a type that lacks one of these attributes matches no real format.
    GUID major{}, subtype{};
    type.GetGUID(MF_MT_MAJOR_TYPE, &major);
    type.GetGUID(MF_MT_SUBTYPE, &subtype);
    return major == MFMediaType_Video && subtype == wanted;
}

// Returns a copy, since the pointer from Lock is good only until Unlock. A sample in several
// buffers is joined first, and one that cannot be joined gives an empty result.
inline Bytes bytes_of(IMFSample& sample) {
    ComPtr<IMFMediaBuffer> buffer;
    BYTE* data = nullptr;
    DWORD length = 0;
    if (FAILED(sample.ConvertToContiguousBuffer(buffer.GetAddressOf()))) return {};
    buffer->Lock(&data, nullptr, &length);
    Bytes bytes(data, data + length);
    buffer->Unlock();
    return bytes;
}

// Holds the order of calls for the derived transforms: both types, then the begin message, then
// the start message, then samples. A derived class sets the type flags, `output_size_` and
// `frame_duration_`, and fills `ready_` from consume. Input is refused while `ready_` holds
// anything, so the caller has to fetch all output before it sends the next sample.
class Transform : public ComObject<IMFTransform, ICodecAPI> {
public:
    Transform() { MFCreateAttributes(attributes_.GetAddressOf(), 1); }

    // The caller gets the store itself, not a copy, so the MF_LOW_LATENCY it sets there is what
    // ProcessMessage reads later.
    STDMETHODIMP GetAttributes(IMFAttributes** attributes) override { return attributes_.CopyTo(attributes); }

    STDMETHODIMP SetValue(const GUID* property, VARIANT* value) override {
        if (*property != CODECAPI_AVLowLatencyMode)
            return value->vt == VT_UI4 ? set_number(*property, value->ulVal) : E_INVALIDARG;
        // VARIANT_TRUE is -1, so a boolean of 1 does not count. A value of another type is
        // accepted here but leaves the mode off, which ProcessMessage then reports.
        low_latency_ = value->vt == VT_BOOL && value->boolVal == VARIANT_TRUE;
        return S_OK;
    }

    STDMETHODIMP ProcessMessage(MFT_MESSAGE_TYPE message, ULONG_PTR) override {
        if (!has_input_type_ || !has_output_type_) return MF_E_TRANSFORM_TYPE_NOT_SET;
        // Low latency has to be asked for in both ways, as a codec property and as an attribute.
        if (!low_latency_ || !number_of(*attributes_.Get(), MF_LOW_LATENCY)) return MF_E_INVALIDREQUEST;
        // Each message fits exactly one stage, so the stage only moves forward. A repeated
        // message, or another one such as a flush, is refused.
        const bool begins = stage_ == Stage::New && message == MFT_MESSAGE_NOTIFY_BEGIN_STREAMING;
        const bool starts = stage_ == Stage::Begun && message == MFT_MESSAGE_NOTIFY_START_OF_STREAM;
        if (!begins && !starts) return MF_E_INVALIDREQUEST;
        stage_ = begins ? Stage::Begun : Stage::Streaming;
        return S_OK;
    }

    STDMETHODIMP ProcessInput(DWORD stream, IMFSample* sample, DWORD) override {
        if (stream != 0) return MF_E_INVALIDSTREAMNUMBER;
        if (stage_ != Stage::Streaming) return MF_E_INVALIDREQUEST;
        if (!ready_.empty()) return MF_E_NOTACCEPTING;
        LONGLONG time = 0, duration = 0;
        if (FAILED(sample->GetSampleTime(&time))) return MF_E_NO_SAMPLE_TIMESTAMP;
        if (FAILED(sample->GetSampleDuration(&duration))) return MF_E_NO_SAMPLE_DURATION;
        // The time must be the exact multiple for this sample, without gaps: at 500,000 ticks the
        // first is due at 0 and the fourth at 1,500,000.
        if (duration != frame_duration_ || time != frame_count_ * duration) return MF_E_INVALID_TIMESTAMP;
        // Counted before consume, which therefore sees 1 for the first sample. A sample that
        // consume refuses still counts.
        ++frame_count_;
        return consume(*sample);
    }

    // The flags do not say that the transform provides samples, so the caller must bring one with
    // room for `cbSize` bytes. ProcessOutput refuses a null sample.
    STDMETHODIMP GetOutputStreamInfo(DWORD stream, MFT_OUTPUT_STREAM_INFO* info) override {
        *info = {.dwFlags = MFT_OUTPUT_STREAM_WHOLE_SAMPLES, .cbSize = output_size_};
        return stream == 0 ? S_OK : MF_E_INVALIDSTREAMNUMBER;
    }

    STDMETHODIMP ProcessOutput(DWORD, DWORD count, MFT_OUTPUT_DATA_BUFFER* output, DWORD* status) override {
        *status = 0;
        if (count != 1 || output->dwStreamID != 0 || !output->pSample) return E_INVALIDARG;
        if (!has_output_type_) return MF_E_TRANSFORM_TYPE_NOT_SET;
        if (ready_.empty()) return MF_E_TRANSFORM_NEED_MORE_INPUT;
        if (!output_type_is_stale_) return deliver(*output->pSample);
        // Nothing leaves `ready_` here. The caller must set the output type again, or the next
        // call fails for want of one; after that the waiting output is delivered.
        output_type_is_stale_ = has_output_type_ = false;
        output->dwStatus = MFT_OUTPUT_DATA_BUFFER_FORMAT_CHANGE;
        return MF_E_TRANSFORM_STREAM_CHANGE;
    }

    // The rest of the two interfaces is not needed.
    STDMETHODIMP GetStreamLimits(DWORD*, DWORD*, DWORD*, DWORD*) override { return E_NOTIMPL; }
    STDMETHODIMP GetStreamCount(DWORD*, DWORD*) override { return E_NOTIMPL; }
    STDMETHODIMP GetStreamIDs(DWORD, DWORD*, DWORD, DWORD*) override { return E_NOTIMPL; }
    STDMETHODIMP GetInputStreamInfo(DWORD, MFT_INPUT_STREAM_INFO*) override { return E_NOTIMPL; }
    STDMETHODIMP GetInputStreamAttributes(DWORD, IMFAttributes**) override { return E_NOTIMPL; }
    STDMETHODIMP GetOutputStreamAttributes(DWORD, IMFAttributes**) override { return E_NOTIMPL; }
    STDMETHODIMP DeleteInputStream(DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP AddInputStreams(DWORD, DWORD*) override { return E_NOTIMPL; }
    STDMETHODIMP GetInputAvailableType(DWORD, DWORD, IMFMediaType**) override { return E_NOTIMPL; }
    STDMETHODIMP GetOutputAvailableType(DWORD, DWORD, IMFMediaType**) override { return E_NOTIMPL; }
    STDMETHODIMP GetInputCurrentType(DWORD, IMFMediaType**) override { return E_NOTIMPL; }
    STDMETHODIMP GetOutputCurrentType(DWORD, IMFMediaType**) override { return E_NOTIMPL; }
    STDMETHODIMP GetInputStatus(DWORD, DWORD*) override { return E_NOTIMPL; }
    STDMETHODIMP GetOutputStatus(DWORD*) override { return E_NOTIMPL; }
    STDMETHODIMP SetOutputBounds(LONGLONG, LONGLONG) override { return E_NOTIMPL; }
    STDMETHODIMP ProcessEvent(DWORD, IMFMediaEvent*) override { return E_NOTIMPL; }
    STDMETHODIMP IsSupported(const GUID*) override { return E_NOTIMPL; }
    STDMETHODIMP IsModifiable(const GUID*) override { return E_NOTIMPL; }
    STDMETHODIMP GetParameterRange(const GUID*, VARIANT*, VARIANT*, VARIANT*) override { return E_NOTIMPL; }
    STDMETHODIMP GetParameterValues(const GUID*, VARIANT**, ULONG*) override { return E_NOTIMPL; }
    STDMETHODIMP GetDefaultValue(const GUID*, VARIANT*) override { return E_NOTIMPL; }
    STDMETHODIMP GetValue(const GUID*, VARIANT*) override { return E_NOTIMPL; }
    STDMETHODIMP RegisterForEvent(const GUID*, LONG_PTR) override { return E_NOTIMPL; }
    STDMETHODIMP UnregisterForEvent(const GUID*) override { return E_NOTIMPL; }
    STDMETHODIMP SetAllDefaults() override { return E_NOTIMPL; }
    STDMETHODIMP SetValueWithNotify(const GUID*, VARIANT*, GUID**, ULONG*) override { return E_NOTIMPL; }
    STDMETHODIMP SetAllDefaultsWithNotify(GUID**, ULONG*) override { return E_NOTIMPL; }
    STDMETHODIMP GetAllSettings(IStream*) override { return E_NOTIMPL; }
    STDMETHODIMP SetAllSettings(IStream*) override { return E_NOTIMPL; }
    STDMETHODIMP SetAllSettingsWithNotify(IStream*, GUID**, ULONG*) override { return E_NOTIMPL; }

protected:
    // Media Foundation counts time in units of 100 nanoseconds.
    static constexpr LONGLONG TICKS_PER_SECOND = 10'000'000;

    /// Appends what comes out to `ready_`.
    virtual HRESULT consume(IMFSample& sample) = 0;
    // A transform without codec values of its own refuses them all, except low latency, which
    // SetValue handles before it gets here.
    virtual HRESULT set_number(const GUID&, UINT32) { return E_NOTIMPL; }

    bool has_input_type_ = false;
    bool has_output_type_ = false;
    /// The next output is preceded by a stream change.
    bool output_type_is_stale_ = false;
    // GetOutputStreamInfo reports this size and `deliver` insists on it.
    DWORD output_size_ = 0;
    // Stands for 20 pictures a second, 500,000 ticks each, unless the derived class sets another.
    LONGLONG frame_duration_ = TICKS_PER_SECOND / 20;
    LONGLONG frame_count_ = 0;
    // Output in the order it is to be delivered, one entry for each sample.
    std::vector<Bytes> ready_;

private:
    enum class Stage { New, Begun, Streaming };

    HRESULT deliver(IMFSample& sample) {
        // A reference into the queue, so the entry may be erased only after its last use below.
        const Bytes& next = ready_.front();
        ComPtr<IMFMediaBuffer> buffer;
        BYTE* data = nullptr;
        DWORD capacity = 0, used = 0;
        if (FAILED(sample.GetBufferByIndex(0, buffer.GetAddressOf()))) return E_INVALIDARG;
        buffer->Lock(&data, &capacity, &used);
        // The buffer must be empty and have room for the announced size, even if this entry is far
        // smaller. With 345,600 bytes announced, a buffer of 10,000 is refused for an entry of
        // 5,000. The entry then stays in the queue, so the caller can try again.
        const bool fits = used == 0 && capacity >= std::max<size_t>(output_size_, next.size());
        if (fits) std::ranges::copy(next, data);
        buffer->Unlock();
        if (!fits) return MF_E_BUFFERTOOSMALL;
        // Without this the sample would still count as empty, since writing to the memory does not
        // change the buffer's length.
        buffer->SetCurrentLength(next.size());
        ready_.erase(ready_.begin());
        return S_OK;
    }

    ComPtr<IMFAttributes> attributes_;
    bool low_latency_ = false;
    Stage stage_ = Stage::New;
};

}  // namespace lab
