#include "platform/windows/media_transform.h"

#include <algorithm>

#include <codecapi.h>

namespace tulm::platform::win {
namespace {

constexpr LONGLONG TICKS_PER_SECOND = 10'000'000;
constexpr DWORD MIN_OUTPUT_SIZE = 65536;

/// Asks for low latency in both of the ways that a transform may understand.
ComPtr<ICodecAPI> codec_api_of(IMFTransform& transform) {
    ComPtr<IMFAttributes> attributes;
    if (SUCCEEDED(transform.GetAttributes(attributes.GetAddressOf()))) attributes->SetUINT32(MF_LOW_LATENCY, TRUE);

    ComPtr<ICodecAPI> codec_api;
    if (FAILED(transform.QueryInterface(IID_ICodecAPI, reinterpret_cast<void**>(codec_api.GetAddressOf())))) return {};
    VARIANT on{};
    on.vt = VT_BOOL;
    on.boolVal = VARIANT_TRUE;
    codec_api->SetValue(&CODECAPI_AVLowLatencyMode, &on);
    return codec_api;
}

/// Calls `use(first byte, current length)`.
Result<> with_locked(IMFMediaBuffer& buffer, auto use) {
    BYTE* data = nullptr;
    DWORD length = 0;
    TRY(check_hresult(buffer.Lock(&data, nullptr, &length)));
    use(data, length);
    return check_hresult(buffer.Unlock());
}

Result<> copy_out(IMFSample& sample, Bytes& bytes) {
    ComPtr<IMFMediaBuffer> buffer;
    TRY(check_hresult(sample.ConvertToContiguousBuffer(buffer.GetAddressOf())));
    return with_locked(*buffer.Get(), [&](const BYTE* data, DWORD length) { bytes.assign(data, data + length); });
}

/// The N editions of Windows have no Media Foundation until their media pack is installed. Its functions would then
/// fail with a plain "module not found" (delay_load.cpp), so ask first, for an error that names it. The DLL then
/// stays loaded for the process, as Media Foundation is never shut down.
Result<> load_media_foundation() {
    if (LoadLibraryExW(L"mfplat.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)) return {};
    return context(Result<>(os_error()), "could not load Media Foundation");
}

/// Only for the system's plain memory buffer, whose reference count is exact.
bool has_other_owner(IMFMediaBuffer& buffer) {
    buffer.AddRef();
    return buffer.Release() > 1;
}

}  // namespace

Result<ComPtr<IMFMediaType>> make_video_media_type(const GUID& subtype, Size size, uint32_t fps) {
    ComPtr<IMFMediaType> type;
    TRY(check_hresult(MFCreateMediaType(type.GetAddressOf())));
    TRY(check_hresult(type->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video)));
    TRY(check_hresult(type->SetGUID(MF_MT_SUBTYPE, subtype)));
    if (size.width == 0) return type;
    TRY(check_hresult(type->SetUINT64(MF_MT_FRAME_SIZE, join_halves(size.width, size.height))));
    TRY(check_hresult(type->SetUINT64(MF_MT_FRAME_RATE, join_halves(fps, 1))));
    TRY(check_hresult(type->SetUINT32(MF_MT_INTERLACE_MODE, MFVideoInterlace_Progressive)));
    TRY(check_hresult(type->SetUINT64(MF_MT_PIXEL_ASPECT_RATIO, join_halves(1, 1))));
    return type;
}

Result<ComPtr<IMFSample>> MediaTransform::SampleBuffer::make_media_sample(ByteView content, size_t capacity) {
    if (!buffer_ || capacity_ < capacity || has_other_owner(*buffer_.Get())) {
        TRY(check_hresult(MFCreateMemoryBuffer(static_cast<DWORD>(capacity), buffer_.ReleaseAndGetAddressOf())));
        capacity_ = capacity;
    }
    TRY(with_locked(*buffer_.Get(), [&](BYTE* data, DWORD) { std::ranges::copy(content, data); }));
    TRY(check_hresult(buffer_->SetCurrentLength(static_cast<DWORD>(content.size()))));

    ComPtr<IMFSample> sample;
    TRY(check_hresult(MFCreateSample(sample.GetAddressOf())));
    TRY(check_hresult(sample->AddBuffer(buffer_.Get())));
    return sample;
}

MediaTransform::MediaTransform(ComPtr<IMFTransform> transform, uint32_t fps)
    : transform_(std::move(transform)),
      codec_api_(codec_api_of(*transform_.Get())),
      frame_duration_(TICKS_PER_SECOND / fps) {}

Result<MediaTransform> MediaTransform::create(const CLSID& id, uint32_t fps) {
    TRY(load_media_foundation());
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    TRY(check_hresult(MFStartup(MF_VERSION, MFSTARTUP_FULL)));
    return MediaTransform(TRY(create_instance<IMFTransform>(id)), fps);
}

void MediaTransform::set_codec_value(const GUID& property, uint32_t value) const {
    VARIANT number{};
    number.vt = VT_UI4;
    number.ulVal = value;
    if (codec_api_) codec_api_->SetValue(&property, &number);
}

Result<> MediaTransform::start_streaming() const {
    TRY(check_hresult(transform_->ProcessMessage(MFT_MESSAGE_NOTIFY_BEGIN_STREAMING, 0)));
    return check_hresult(transform_->ProcessMessage(MFT_MESSAGE_NOTIFY_START_OF_STREAM, 0));
}

Result<> MediaTransform::write_input(ByteView bytes) {
    const auto sample = TRY(input_.make_media_sample(bytes, bytes.size()));
    TRY(check_hresult(sample->SetSampleTime(frame_duration_ * static_cast<LONGLONG>(frame_count_++))));
    TRY(check_hresult(sample->SetSampleDuration(frame_duration_)));
    return check_hresult(transform_->ProcessInput(0, sample.Get(), 0));
}

Result<TransformOutput> MediaTransform::read_transform_output(Bytes& bytes) {
    MFT_OUTPUT_STREAM_INFO info{};
    TRY(check_hresult(transform_->GetOutputStreamInfo(0, &info)));
    const bool provides_samples =
        info.dwFlags & (MFT_OUTPUT_STREAM_PROVIDES_SAMPLES | MFT_OUTPUT_STREAM_CAN_PROVIDE_SAMPLES);
    ComPtr<IMFSample> sample;
    if (!provides_samples) sample = TRY(output_.make_media_sample({}, std::max(info.cbSize, MIN_OUTPUT_SIZE)));

    MFT_OUTPUT_DATA_BUFFER output{.pSample = sample.Get()};
    DWORD status = 0;
    const HRESULT processed = transform_->ProcessOutput(0, 1, &output, &status);
    if (output.pEvents) output.pEvents->Release();
    if (provides_samples) sample.Attach(output.pSample);

    if (processed == MF_E_TRANSFORM_NEED_MORE_INPUT) return TransformOutput::NeedMoreInput;
    if (processed == MF_E_TRANSFORM_STREAM_CHANGE) return TransformOutput::StreamChange;
    TRY(check_hresult(processed));
    if (!output.pSample) return TransformOutput::NeedMoreInput;
    TRY(copy_out(*output.pSample, bytes));
    return TransformOutput::Sample;
}

}  // namespace tulm::platform::win
