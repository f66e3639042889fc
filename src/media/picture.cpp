#include "media/picture.h"

#include <algorithm>
#include <bit>

namespace tulm {
namespace {

/// Calls `copy(from, to, pixel count)` for each row of the picture, as far as it lies inside the target.
void paste_rows(RgbaFrame& target, Point corner, const auto& picture, auto copy) {
    const int columns = std::min(picture.size.width, target.width - corner.x);
    const int rows = std::min(picture.size.height, target.height - corner.y);
    if (columns <= 0) return;
    for (int y = 0; y < rows; ++y) {
        copy(picture.data + y * picture.stride, target.row(corner.y + y) + corner.x * PIXEL_SIZE, size_t(columns));
    }
}

}  // namespace

Result<Size> checked_picture_size(uint32_t width, uint32_t height) {
    if (std::max(width, height) > MAX_PICTURE_SIDE || uint64_t{width} * height > MAX_PICTURE_PIXELS) {
        return fail(ErrorKind::InvalidData, "picture too large ({}x{})", width, height);
    }
    return Size{static_cast<int>(width), static_cast<int>(height)};
}

RgbaFrame RgbaFrame::filled(Size size, Rgba colour) {
    RgbaFrame frame;
    frame.reshape(size);
    frame.fill(colour);
    return frame;
}

Rgba RgbaFrame::at(int x, int y) const {
    const uint8_t* const pixel = view().row(y) + x * PIXEL_SIZE;
    return {pixel[0], pixel[1], pixel[2], pixel[3]};
}

void RgbaFrame::reshape(Size size) {
    width = size.width;
    height = size.height;
    pixels.resize(stride() * height);
}

void RgbaFrame::fill(Rgba colour) {
    const auto word = std::bit_cast<uint32_t>(colour);
    uint8_t* const end = pixels.data() + pixels.size();
    for (uint8_t* pixel = pixels.data(); pixel != end; pixel += PIXEL_SIZE) std::memcpy(pixel, &word, PIXEL_SIZE);
}

void paste(RgbaFrame& target, Point corner, const RgbaView& picture) {
    paste_rows(target, corner, picture,
               [](const uint8_t* from, uint8_t* to, size_t count) { std::memcpy(to, from, count * PIXEL_SIZE); });
}

void paste(RgbaFrame& target, Point corner, const platform::BgraView& picture, Alpha alpha) {
    constexpr uint32_t RED_AND_BLUE = 0x00FF00FF;
    const uint32_t forced_alpha = alpha == Alpha::MakeOpaque ? 0xFF000000 : 0;
    paste_rows(target, corner, picture, [forced_alpha](const uint8_t* from, uint8_t* to, size_t count) {
        for (size_t i = 0; i < count; ++i) {
            uint32_t word;
            std::memcpy(&word, from + i * PIXEL_SIZE, PIXEL_SIZE);
            word = std::rotl(word & RED_AND_BLUE, 16) | (word & ~RED_AND_BLUE) | forced_alpha;
            std::memcpy(to + i * PIXEL_SIZE, &word, PIXEL_SIZE);
        }
    });
}

}  // namespace tulm
