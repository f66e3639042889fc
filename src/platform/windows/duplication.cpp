#include "platform/windows/duplication.h"

#include <atomic>

namespace tulm::platform {
namespace win {
namespace {

class DxgiDuplication final : public DuplicationSession {
public:
    DxgiDuplication(Direct3d direct3d, ComPtr<IDXGIOutputDuplication> duplication)
        : direct3d_(std::move(direct3d)), duplication_(std::move(duplication)) {}

    Result<bool> grab_duplication_frame(std::chrono::milliseconds timeout, const BgraSink& take) override {
        DXGI_OUTDUPL_FRAME_INFO info{};
        ComPtr<IDXGIResource> resource;
        const HRESULT acquired =
            duplication_->AcquireNextFrame(static_cast<UINT>(timeout.count()), &info, resource.GetAddressOf());
        if (acquired == DXGI_ERROR_WAIT_TIMEOUT) return false;
        TRY(check_hresult(acquired));
        const ScopeExit release_frame([&] {
            resource.Reset();
            duplication_->ReleaseFrame();
        });

        const bool only_pointer_moved = info.LastPresentTime.QuadPart == 0 || info.AccumulatedFrames == 0;
        if (only_pointer_moved) return false;
        if (!resource) return fail("no frame");
        const auto texture = TRY(query_interface<ID3D11Texture2D>(*resource.Get()));
        TRY(copy_to_staging(*texture.Get()));
        TRY(read_staging(take));
        return true;
    }

private:
    Result<> copy_to_staging(ID3D11Texture2D& frame) {
        D3D11_TEXTURE2D_DESC description{};
        frame.GetDesc(&description);
        const Size size{static_cast<int>(description.Width), static_cast<int>(description.Height)};
        if (!staging_ || size != staging_size_) {
            staging_ = TRY(create_staging(description));
            staging_size_ = size;
        }
        direct3d_.context->CopyResource(staging_.Get(), &frame);
        return {};
    }

    /// The processor can read no other kind of texture.
    Result<ComPtr<ID3D11Texture2D>> create_staging(D3D11_TEXTURE2D_DESC description) const {
        description.MipLevels = 1;
        description.ArraySize = 1;
        description.Usage = D3D11_USAGE_STAGING;
        description.BindFlags = 0;
        description.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
        description.MiscFlags = 0;
        ComPtr<ID3D11Texture2D> texture;
        TRY(check_hresult(direct3d_.device->CreateTexture2D(&description, nullptr, texture.GetAddressOf())));
        if (!texture) return fail("no staging texture");
        return texture;
    }

    Result<> read_staging(const BgraSink& take) const {
        D3D11_MAPPED_SUBRESOURCE mapped{};
        TRY(check_hresult(direct3d_.context->Map(staging_.Get(), 0, D3D11_MAP_READ, 0, &mapped)));
        const ScopeExit unmap([&] { direct3d_.context->Unmap(staging_.Get(), 0); });
        if (mapped.RowPitch < staging_size_.width * BgraView::PIXEL_SIZE) return fail("the frame's rows are too short");
        take({static_cast<const uint8_t*>(mapped.pData), staging_size_, mapped.RowPitch});
        return {};
    }

    Direct3d direct3d_;
    ComPtr<IDXGIOutputDuplication> duplication_;
    ComPtr<ID3D11Texture2D> staging_;
    Size staging_size_;
};

}  // namespace

Result<MonitorOutput> find_output(Point origin) {
    ComPtr<IDXGIFactory1> factory;
    TRY(check_hresult(CreateDXGIFactory1(IID_PPV_ARGS(factory.GetAddressOf()))));
    MonitorOutput found{};
    for (UINT a = 0; SUCCEEDED(factory->EnumAdapters1(a, found.adapter.ReleaseAndGetAddressOf())); ++a) {
        for (UINT o = 0; SUCCEEDED(found.adapter->EnumOutputs(o, found.output.ReleaseAndGetAddressOf())); ++o) {
            TRY(check_hresult(found.output->GetDesc(&found.description)));
            const RECT& area = found.description.DesktopCoordinates;
            if (Point{area.left, area.top} == origin) return found;
        }
    }
    return fail("screen not found for desktop duplication");
}

Result<Direct3d> create_direct3d(IDXGIAdapter& adapter) {
    Direct3d made;
    TRY(check_hresult(D3D11CreateDevice(&adapter, D3D_DRIVER_TYPE_UNKNOWN, nullptr, D3D11_CREATE_DEVICE_BGRA_SUPPORT,
                                        nullptr, 0, D3D11_SDK_VERSION, made.device.GetAddressOf(), nullptr,
                                        made.context.GetAddressOf())));
    if (!made.device) return fail("no Direct3D device");
    if (!made.context) return fail("no Direct3D context");
    return made;
}

std::unique_ptr<DuplicationSession> read_duplication(Direct3d direct3d, ComPtr<IDXGIOutputDuplication> duplication) {
    return std::make_unique<DxgiDuplication>(std::move(direct3d), std::move(duplication));
}

}  // namespace win

Result<std::unique_ptr<DuplicationSession>> open_duplication(Point origin) {
    // Each attempt makes a Direct3D device, which holds up the pictures. This one answer of the system cannot change.
    static std::atomic<bool> not_implemented = false;
    if (not_implemented) return fail("this system has no desktop duplication");

    const win::MonitorOutput monitor = TRY(win::find_output(origin));
    if (monitor.description.Rotation > DXGI_MODE_ROTATION_IDENTITY) return fail("rotated screen");
    win::Direct3d direct3d = TRY(win::create_direct3d(*monitor.adapter.Get()));
    const auto output = TRY(win::query_interface<IDXGIOutput1>(*monitor.output.Get()));
    win::ComPtr<IDXGIOutputDuplication> duplication;
    const HRESULT duplicated = output->DuplicateOutput(direct3d.device.Get(), duplication.GetAddressOf());
    if (duplicated == E_NOTIMPL) not_implemented = true;
    TRY(win::check_hresult(duplicated));
    return win::read_duplication(std::move(direct3d), std::move(duplication));
}

}  // namespace tulm::platform
