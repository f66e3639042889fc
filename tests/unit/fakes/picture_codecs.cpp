// Picture files through stb: it reads BMP, JPEG and PNG, and writes every format as PNG.
#include "platform/picture_codecs.h"

#include <memory>
#include <utility>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#define STBI_ONLY_JPEG
#define STBI_ONLY_PNG
#include <stb/stb_image.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include "base/utility.h"

namespace tulm::platform {

Result<> decode_picture_file(ByteView content, uint64_t max_pixels, const BgraSink& take) {
    const int length = static_cast<int>(content.size());
    Size size;
    if (!stbi_info_from_memory(content.data(), length, &size.width, &size.height, nullptr))
        return fail("not a picture");
    if (static_cast<uint64_t>(size.width) * size.height > max_pixels) return fail("picture too large");

    const std::unique_ptr<uint8_t[], FreeWith<stbi_image_free>> pixels(
        stbi_load_from_memory(content.data(), length, &size.width, &size.height, nullptr, STBI_rgb_alpha));
    if (!pixels) return fail("damaged picture");
    const size_t stride = size.width * BgraView::PIXEL_SIZE;
    for (size_t i = 0; i < stride * size.height; i += BgraView::PIXEL_SIZE) std::swap(pixels[i], pixels[i + 2]);
    take({pixels.get(), size, stride});
    return {};
}

Result<Bytes> encode_picture_file(PictureFormat, Size size, ByteView rgb) {
    Bytes content;
    const auto append = [](void* to, void* data, int length) {
        ByteWriter(*static_cast<Bytes*>(to)).bytes({static_cast<uint8_t*>(data), static_cast<size_t>(length)});
    };
    if (!stbi_write_png_to_func(append, &content, size.width, size.height, STBI_rgb, rgb.data(), 0)) {
        return fail("could not encode the picture");
    }
    return content;
}

}  // namespace tulm::platform
