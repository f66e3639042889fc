#include "core/wallpaper_store.h"

#include <string>

#include "core/data_folder.h"
#include "media/jpeg.h"
#include "platform/files.h"

namespace tulm {
namespace {

constexpr std::string_view JPEG_START_MARKER = "\xFF\xD8";

bool fits_picture_name(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.';
}

Path picture_path(std::string_view peer_id, std::string_view extension) {
    std::string name(peer_id);
    std::erase_if(name, [](char c) { return !fits_picture_name(c); });
    return data_dir() / "wallpapers" / name.append(extension);
}

Result<> write_draft(const Path& path, ByteView jpeg) {
    (void)platform::create_folders(path.parent_path());
    auto file = TRY(platform::File::open(path, platform::File::Mode::Create));
    return file.write_all(jpeg);
}

}  // namespace

Path wallpaper_path(std::string_view peer_id) {
    return picture_path(peer_id, ".jpg");
}

void store_wallpaper(std::string_view peer_id, ByteView jpeg) {
    if (jpeg.size() > MAX_STORED_WALLPAPER_SIZE || !as_text(jpeg).starts_with(JPEG_START_MARKER)) return;
    // The home window may be reading the old picture, and must never see half of the new one.
    const Path draft = picture_path(peer_id, ".new");
    if (write_draft(draft, jpeg))
        (void)platform::rename_file(draft, wallpaper_path(peer_id), platform::IfTaken::Replace);
}

Result<RgbaFrame> decode_stored_wallpaper(ByteView jpeg) {
    RgbaFrame picture;
    TRY(JpegDecoder().decode(jpeg, picture, WALLPAPER_THUMBNAIL_SIZE));
    return picture;
}

}  // namespace tulm
