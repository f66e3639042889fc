#include "platform/windows/duplication.h"

#include <gtest/gtest.h>

#include "lab/com_object.h"
#include "support/expect.h"
#include "support/pictures.h"

namespace tulm {
namespace {

using namespace platform::win;
using namespace test;

/// Hands out whatever the test has put in, and like the real one refuses while the last frame is not released.
class FakeDuplication final : public lab::ComObject<IDXGIOutputDuplication> {
public:
    HRESULT outcome = S_OK;
    DXGI_OUTDUPL_FRAME_INFO info{};
    ComPtr<IDXGIResource> resource;
    UINT last_timeout = 0;
    bool frame_is_out = false;

    STDMETHODIMP AcquireNextFrame(UINT timeout, DXGI_OUTDUPL_FRAME_INFO* frame, IDXGIResource** desktop) override {
        last_timeout = timeout;
        if (frame_is_out) return DXGI_ERROR_INVALID_CALL;
        if (FAILED(outcome)) return outcome;
        frame_is_out = true;
        *frame = info;
        return resource.CopyTo(desktop);
    }

    STDMETHODIMP ReleaseFrame() override {
        EXPECT_TRUE(std::exchange(frame_is_out, false));
        return S_OK;
    }

    STDMETHODIMP_(void) GetDesc(DXGI_OUTDUPL_DESC*) override {}
    STDMETHODIMP SetPrivateData(REFGUID, UINT, const void*) override { return E_NOTIMPL; }
    STDMETHODIMP SetPrivateDataInterface(REFGUID, const IUnknown*) override { return E_NOTIMPL; }
    STDMETHODIMP GetPrivateData(REFGUID, UINT*, void*) override { return E_NOTIMPL; }
    STDMETHODIMP GetParent(REFIID, void**) override { return E_NOTIMPL; }
    STDMETHODIMP GetFrameDirtyRects(UINT, RECT*, UINT*) override { return E_NOTIMPL; }
    STDMETHODIMP GetFrameMoveRects(UINT, DXGI_OUTDUPL_MOVE_RECT*, UINT*) override { return E_NOTIMPL; }
    STDMETHODIMP GetFramePointerShape(UINT, void*, UINT*, DXGI_OUTDUPL_POINTER_SHAPE_INFO*) override {
        return E_NOTIMPL;
    }
    STDMETHODIMP MapDesktopSurface(DXGI_MAPPED_RECT*) override { return E_NOTIMPL; }
    STDMETHODIMP UnMapDesktopSurface() override { return E_NOTIMPL; }
};

class Duplication : public testing::Test {
protected:
    Duplication() {
        fake.Attach(new FakeDuplication);
        session = read_duplication(direct3d, fake.Get());
    }

    /// In a texture that, like the desktop's, only the graphics card can read.
    void present(RgbaFrame picture) {
        for (size_t i = 0; i < picture.pixels.size(); i += PIXEL_SIZE) {
            std::swap(picture.pixels[i], picture.pixels[i + 2]);
            picture.pixels[i + 3] = 0;
        }
        const D3D11_TEXTURE2D_DESC description{.Width = static_cast<UINT>(picture.width),
                                               .Height = static_cast<UINT>(picture.height),
                                               .MipLevels = 1,
                                               .ArraySize = 1,
                                               .Format = DXGI_FORMAT_B8G8R8A8_UNORM,
                                               .SampleDesc{.Count = 1},
                                               .BindFlags = D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_RENDER_TARGET};
        const D3D11_SUBRESOURCE_DATA content{picture.pixels.data(), static_cast<UINT>(picture.stride())};
        ComPtr<ID3D11Texture2D> texture;
        must(check_hresult(direct3d.device->CreateTexture2D(&description, &content, texture.GetAddressOf())));
        fake->resource = must(query_interface<IDXGIResource>(*texture.Get()));
        fake->info = {.LastPresentTime{.QuadPart = 1}, .AccumulatedFrames = 1};
    }

    Result<bool> grab() {
        auto grabbed = session->grab_duplication_frame(37ms, [&](const platform::BgraView& picture) {
            frame.reshape(picture.size);
            paste(frame, {}, picture, Alpha::MakeOpaque);
        });
        EXPECT_FALSE(fake->frame_is_out);
        return grabbed;
    }

    const Direct3d direct3d = must(create_direct3d(*must(find_output({0, 0})).adapter.Get()));
    ComPtr<FakeDuplication> fake;
    std::unique_ptr<platform::DuplicationSession> session;
    RgbaFrame frame;
};

TEST_F(Duplication, ReadsPicturesOfTheSameAndOfANewSize) {
    for (const RgbaFrame& picture :
         {flag_picture({70, 40}), RgbaFrame::filled({70, 40}, RED), flag_picture({333, 90})}) {
        present(picture);
        ASSERT_TRUE(must(grab()));
        EXPECT_EQ(difference(frame, picture), 0);
    }
    EXPECT_EQ(fake->last_timeout, 37u);
}

TEST_F(Duplication, NeitherATimeoutNorThePointerGivesAPicture) {
    present(flag_picture({16, 16}));
    fake->info = {.LastPresentTime{.QuadPart = 1}};
    EXPECT_FALSE(must(grab()));
    fake->info = {.AccumulatedFrames = 1};
    EXPECT_FALSE(must(grab()));
    fake->outcome = DXGI_ERROR_WAIT_TIMEOUT;
    EXPECT_FALSE(must(grab()));
    EXPECT_TRUE(frame.pixels.empty());
}

TEST_F(Duplication, ReportsWhatGoesWrong) {
    present(flag_picture({16, 16}));
    fake->resource.Reset();
    EXPECT_EQ(error_text(grab()), "no frame");
    fake->outcome = DXGI_ERROR_ACCESS_LOST;
    EXPECT_FALSE(grab().has_value());
    EXPECT_EQ(error_text(platform::open_duplication({-5000, 7})), "screen not found for desktop duplication");
}

}  // namespace
}  // namespace tulm
