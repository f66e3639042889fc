#include "platform/h264.h"

#include <gtest/gtest.h>

#include "media/canvas.h"
#include "media/nv12.h"
#include "platform/windows/media_transform.h"
#include "support/expect.h"
#include "support/pictures.h"

namespace tulm {
namespace {

using namespace platform::win;
using namespace test;

/// While it lives, this process gets the lab's transform for one of the two classes.
class StandIn {
public:
    explicit StandIn(const CLSID& id) {
        const FARPROC entry = GetProcAddress(LoadLibraryW(L"C:\\lab\\h264.dll"), "DllGetClassObject");
        must(check(entry != nullptr));
        ComPtr<IClassFactory> factory;
        must(check_hresult(std::bit_cast<LPFNGETCLASSOBJECT>(entry)(id, IID_PPV_ARGS(factory.GetAddressOf()))));
        must(check_hresult(
            CoRegisterClassObject(id, factory.Get(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie_)));
    }
    ~StandIn() { CoRevokeClassObject(cookie_); }

private:
    ComApartment apartment_;
    DWORD cookie_ = 0;
};

/// A host's encoder for one size.
class Stream {
public:
    explicit Stream(Size size)
        : encoder_(must(platform::open_h264_encoder({.size = size, .bitrate = 4'000'000, .quality = 70}))) {}

    Bytes encode(const RgbaFrame& picture, bool key_frame = false) {
        Bytes nv12;
        rgba_to_nv12(picture, nv12);
        return must(encoder_->encode_h264_frame(nv12, key_frame));
    }

private:
    std::unique_ptr<platform::H264Encoder> encoder_;
};

class H264 : public testing::Test {
protected:
    bool show(Size size, const Bytes& payload) {
        return decode_video_frame(decoder, canvas, size.width, size.height, payload);
    }

    bool shows(const RgbaFrame& picture) { return difference(canvas.lock()->picture, picture) < 3; }

    StandIn encoder{H264_ENCODER_CLASS};
    DecoderSlot decoder;
    Guarded<FrameCanvas> canvas;
};

TEST_F(H264, EachPictureArrivesAtOnceAlsoWhenTheSizeChanges) {
    const StandIn stand_in(H264_DECODER_CLASS);
    for (const Size size : {Size{1920, 1080}, Size{326, 202}}) {
        Stream stream(size);
        for (const RgbaFrame& picture : {flag_picture(size), RgbaFrame::filled(size, GREEN), flag_picture(size)}) {
            ASSERT_TRUE(show(size, stream.encode(picture)));
            EXPECT_TRUE(shows(picture));
        }
    }
    EXPECT_EQ(canvas.lock()->version, 6u);
}

TEST_F(H264, AForcedKeyFrameRepairsALostPicture) {
    const StandIn stand_in(H264_DECODER_CLASS);
    const RgbaFrame picture = flag_picture({320, 200});
    Stream stream(picture.size());
    stream.encode(picture, true);

    EXPECT_FALSE(show(picture.size(), stream.encode(picture)));
    EXPECT_EQ(decoder, nullptr);
    EXPECT_TRUE(show(picture.size(), stream.encode(picture, true)));
    EXPECT_TRUE(shows(picture));
}

TEST_F(H264, WinesOwnDecoderShowsTheStream) {
    const RgbaFrame picture = flag_picture({1920, 1080});
    Stream stream(picture.size());
    // It runs some pictures behind.
    EXPECT_TRUE(eventually([&] { return show(picture.size(), stream.encode(picture)) && shows(picture); }));
}

TEST_F(H264, ASizeThatTheEncoderRefusesIsAnError) {
    EXPECT_FALSE(platform::open_h264_encoder({.size = {321, 200}, .bitrate = 1'500'000, .quality = 55}));
}

}  // namespace
}  // namespace tulm
