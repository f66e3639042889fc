#include "host/wallpaper.h"

#include <vector>

#include "core/whole_file.h"
#include "media/jpeg.h"
#include "media/picture_file.h"
#include "media/resize.h"
#include "platform/user_profile.h"

namespace tulm {
namespace {

using platform::Account;

constexpr int THUMBNAIL_QUALITY = 80;

std::vector<Path> wallpaper_candidates(Account user) {
    std::vector<Path> candidates;
    if (const auto chosen = platform::wallpaper_path(user)) candidates.push_back(*chosen);
    // Windows' own copy is there even when the chosen file has gone.
    if (const auto app_data = known_folder_path(platform::KnownFolder::RoamingAppData, user)) {
        candidates.push_back(*app_data / "Microsoft" / "Windows" / "Themes" / "TranscodedWallpaper");
    }
    return candidates;
}

/// The user chooses the path, so the agent's own rights would show them any picture on the PC.
Result<Bytes> read_as_user(Account user, const Path& path) {
    Result<Bytes> content;
    TRY(platform::with_rights_of(user, [&] { content = read_file(path); }));
    return content;
}

Result<RgbaFrame> scaled_picture(Account user, const Path& path) {
    const RgbaFrame picture = TRY(decode_picture(TRY(read_as_user(user, path))));
    const Rect middle = centre_crop(picture.size(), WALLPAPER_THUMBNAIL_SIZE);
    return resize_picture(picture.view().crop(middle), WALLPAPER_THUMBNAIL_SIZE);
}

std::optional<RgbaFrame> open_wallpaper_image(Account user) {
    for (const Path& path : wallpaper_candidates(user)) {
        if (auto picture = scaled_picture(user, path)) return std::move(*picture);
    }
    return std::nullopt;
}

RgbaFrame plain_desktop() {
    const auto [red, green, blue] = platform::desktop_colour();
    return RgbaFrame::filled(WALLPAPER_THUMBNAIL_SIZE, {red, green, blue});
}

}  // namespace

std::optional<Bytes> wallpaper_thumbnail(Account user) {
    auto jpeg = encode_jpeg(open_wallpaper_image(user).value_or(plain_desktop()), THUMBNAIL_QUALITY);
    if (!jpeg) return std::nullopt;
    return std::move(*jpeg);
}

}  // namespace tulm
