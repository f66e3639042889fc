#include "host/wallpaper.h"

#include "core/whole_file.h"
#include "fakes/files.h"
#include "fakes/user_profile.h"
#include "media/jpeg.h"
#include "support/expect.h"
#include "support/fresh_pc.h"

namespace tulm {
namespace {

using namespace test;
using platform::Account;

constexpr Rgba RED{250, 0, 0};
constexpr Rgba GREEN{0, 250, 0};
constexpr Rgba DESKTOP_BLUE{0, 0, 250};

class Wallpapers : public FreshPc {
protected:
    Wallpapers() { fakes::user_profiles().store({.own = profile, .desktop_colour{0, 0, DESKTOP_BLUE.b}}); }

    static void save(const Path& path, const RgbaFrame& picture) {
        must(store_file(path, must(encode_jpeg(picture, 100))));
    }

    static bool thumbnail_is_all(Rgba colour, Account user = Account::Own) {
        const RgbaFrame picture = must(decode_jpeg(wallpaper_thumbnail(user).value()));
        const auto is_near = [](uint8_t a, uint8_t b) { return std::abs(a - b) < 20; };
        return std::ranges::equal(picture.pixels, RgbaFrame::filled({320, 180}, colour).pixels, is_near);
    }

    const Path chosen = root / "chosen.jpg";
    const Path transcoded = root / "appdata/Microsoft/Windows/Themes/TranscodedWallpaper";
    const fakes::UserProfile profile{{{platform::KnownFolder::RoamingAppData, root / "appdata"}}, chosen};
};

TEST_F(Wallpapers, TheFirstSourceThatCanBeReadServes) {
    write_text(chosen, "not a picture");
    EXPECT_TRUE(thumbnail_is_all(DESKTOP_BLUE));
    save(transcoded, RgbaFrame::filled({1, 50}, RED));
    EXPECT_TRUE(thumbnail_is_all(RED));

    RgbaFrame portrait = RgbaFrame::filled({160, 320}, RED);
    paste(portrait, {0, 112}, RgbaFrame::filled({160, 96}, GREEN));
    save(chosen, portrait);
    EXPECT_TRUE(thumbnail_is_all(GREEN)) << "only the middle band shows";
}

TEST_F(Wallpapers, TheAgentReadsOnlyWhatTheSignedInUserMay) {
    save(chosen, RgbaFrame::filled({16, 9}, GREEN));
    save(transcoded, RgbaFrame::filled({16, 9}, RED));
    EXPECT_TRUE(thumbnail_is_all(DESKTOP_BLUE, Account::SessionUser)) << "nobody is signed in";
    fakes::user_profiles().lock()->session_user = profile;
    EXPECT_TRUE(thumbnail_is_all(GREEN, Account::SessionUser));

    const fakes::FileFault closed_to_the_user(
        [](fakes::FileOperation, const Path&) { return fakes::acting_account() == Account::SessionUser; });
    EXPECT_TRUE(thumbnail_is_all(DESKTOP_BLUE, Account::SessionUser));
}

}  // namespace
}  // namespace tulm
