#include "media/picture_file.h"

#include <utility>

#include "base/text.h"
#include "platform/files.h"
#include "platform/picture_codecs.h"

namespace tulm {
namespace {

using platform::PictureFormat;

constexpr std::pair<std::string_view, PictureFormat> EXTENSIONS[] = {
    {".bmp", PictureFormat::Bmp},   {".gif", PictureFormat::Gif}, {".jpg", PictureFormat::Jpeg},
    {".jpeg", PictureFormat::Jpeg}, {".png", PictureFormat::Png}, {".tif", PictureFormat::Tiff},
    {".tiff", PictureFormat::Tiff},
};

Result<PictureFormat> format_named_by(const Path& path) {
    const std::string extension = to_ascii_lower(path_text(path.extension()));
    for (const auto& [known, format] : EXTENSIONS) {
        if (extension == known) return format;
    }
    return fail("the file extension \"{}\" names no picture format", extension);
}

Bytes without_alpha(const RgbaView& picture) {
    constexpr size_t RGB_SIZE = 3;
    Bytes rgb(RGB_SIZE * picture.size.width * picture.size.height);
    uint8_t* to = rgb.data();
    for (int y = 0; y < picture.size.height; ++y) {
        for (int x = 0; x < picture.size.width; ++x, to += RGB_SIZE) {
            std::memcpy(to, picture.row(y) + x * PIXEL_SIZE, RGB_SIZE);
        }
    }
    return rgb;
}

}  // namespace

Result<RgbaFrame> decode_picture(ByteView content) {
    RgbaFrame picture;
    TRY(platform::decode_picture_file(content, MAX_PICTURE_PIXELS, [&](const platform::BgraView& decoded) {
        picture.reshape(decoded.size);
        paste(picture, {}, decoded, Alpha::Keep);
    }));
    return picture;
}

Result<> save_picture(const Path& path, const RgbaView& picture) {
    const PictureFormat format = TRY(format_named_by(path));
    if (picture.size.width == 0 || picture.size.height == 0) return fail("no picture");
    const Bytes content = TRY(platform::encode_picture_file(format, picture.size, without_alpha(picture)));
    return TRY(platform::File::open(path, platform::File::Mode::Create)).write_all(content);
}

}  // namespace tulm
