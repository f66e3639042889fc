#include "platform/picture_codecs.h"

#include "platform/windows/com.h"

#include <wincodec.h>

namespace tulm::platform {
namespace {

using win::check_hresult;
using win::ComPtr;

constexpr UINT RGB_SIZE = 3;

const GUID& container_of(PictureFormat format) {
    switch (format) {
        case PictureFormat::Bmp: return GUID_ContainerFormatBmp;
        case PictureFormat::Gif: return GUID_ContainerFormatGif;
        case PictureFormat::Jpeg: return GUID_ContainerFormatJpeg;
        case PictureFormat::Png: return GUID_ContainerFormatPng;
        case PictureFormat::Tiff: return GUID_ContainerFormatTiff;
    }
    std::unreachable();
}

/// The content must outlive the frame.
Result<ComPtr<IWICBitmapFrameDecode>> first_frame(IWICImagingFactory& factory, ByteView content) {
    if (content.empty() || content.size() > MAXDWORD) return fail(ErrorKind::InvalidData, "not a picture");
    ComPtr<IWICStream> stream;
    TRY(check_hresult(factory.CreateStream(stream.GetAddressOf())));
    TRY(check_hresult(
        stream->InitializeFromMemory(const_cast<BYTE*>(content.data()), static_cast<DWORD>(content.size()))));
    ComPtr<IWICBitmapDecoder> decoder;
    TRY(check_hresult(factory.CreateDecoderFromStream(stream.Get(), nullptr, WICDecodeMetadataCacheOnDemand,
                                                      decoder.GetAddressOf())));
    ComPtr<IWICBitmapFrameDecode> frame;
    TRY(check_hresult(decoder->GetFrame(0, frame.GetAddressOf())));
    return frame;
}

Result<> write_frame(IWICBitmapEncoder& encoder, IWICBitmapSource& picture, Size size) {
    ComPtr<IWICBitmapFrameEncode> frame;
    TRY(check_hresult(encoder.CreateNewFrame(frame.GetAddressOf(), nullptr)));
    TRY(check_hresult(frame->Initialize(nullptr)));
    TRY(check_hresult(frame->SetSize(size.width, size.height)));
    // The encoder picks the nearest pixel format that it has, and converts the picture to that.
    WICPixelFormatGUID pixel_format = GUID_WICPixelFormat24bppBGR;
    TRY(check_hresult(frame->SetPixelFormat(&pixel_format)));
    TRY(check_hresult(frame->WriteSource(&picture, nullptr)));
    return check_hresult(frame->Commit());
}

Result<Bytes> content_of(IStream& stream) {
    STATSTG status{};
    TRY(check_hresult(stream.Stat(&status, STATFLAG_NONAME)));
    Bytes content(status.cbSize.QuadPart);
    TRY(check_hresult(stream.Seek({}, STREAM_SEEK_SET, nullptr)));
    TRY(check_hresult(stream.Read(content.data(), static_cast<ULONG>(content.size()), nullptr)));
    return content;
}

}  // namespace

Result<> decode_picture_file(ByteView content, uint64_t max_pixels, const BgraSink& take) {
    const win::ComApartment apartment;
    const auto factory = TRY(win::create_instance<IWICImagingFactory>(CLSID_WICImagingFactory));
    const auto frame = TRY(first_frame(*factory.Get(), content));
    UINT width = 0, height = 0;
    TRY(check_hresult(frame->GetSize(&width, &height)));
    if (uint64_t{width} * height > max_pixels) return fail(ErrorKind::InvalidData, "picture too large");

    ComPtr<IWICBitmapSource> converted;
    TRY(check_hresult(WICConvertBitmapSource(GUID_WICPixelFormat32bppBGRA, frame.Get(), converted.GetAddressOf())));
    const size_t stride = width * BgraView::PIXEL_SIZE;
    Bytes pixels(stride * height);
    TRY(check_hresult(
        converted->CopyPixels(nullptr, static_cast<UINT>(stride), static_cast<UINT>(pixels.size()), pixels.data())));
    take({pixels.data(), {static_cast<int>(width), static_cast<int>(height)}, stride});
    return {};
}

Result<Bytes> encode_picture_file(PictureFormat format, Size size, ByteView rgb) {
    const win::ComApartment apartment;
    const auto factory = TRY(win::create_instance<IWICImagingFactory>(CLSID_WICImagingFactory));
    ComPtr<IWICBitmap> picture;
    TRY(check_hresult(factory->CreateBitmapFromMemory(size.width, size.height, GUID_WICPixelFormat24bppRGB,
                                                      size.width * RGB_SIZE, static_cast<UINT>(rgb.size()),
                                                      const_cast<BYTE*>(rgb.data()), picture.GetAddressOf())));
    ComPtr<IStream> stream;
    TRY(check_hresult(CreateStreamOnHGlobal(nullptr, TRUE, stream.GetAddressOf())));
    ComPtr<IWICBitmapEncoder> encoder;
    TRY(check_hresult(factory->CreateEncoder(container_of(format), nullptr, encoder.GetAddressOf())));
    TRY(check_hresult(encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache)));
    TRY(write_frame(*encoder.Get(), *picture.Get(), size));
    TRY(check_hresult(encoder->Commit()));
    return content_of(*stream.Get());
}

}  // namespace tulm::platform
