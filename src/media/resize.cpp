#include "media/resize.h"

#include <algorithm>

#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb/stb_image_resize.h>

namespace tulm {
namespace {

bool is_empty(Size size) {
    return size.width <= 0 || size.height <= 0;
}

/// `to` may be `upper`: a pixel is written only after everything at or before its place has been read.
void halve_rows(const uint8_t* upper, const uint8_t* lower, uint8_t* to, size_t count) {
    for (size_t x = 0; x < count; ++x) {
        for (size_t channel = 0; channel < PIXEL_SIZE; ++channel) {
            const size_t left = 2 * x * PIXEL_SIZE + channel;
            const size_t right = left + PIXEL_SIZE;
            to[x * PIXEL_SIZE + channel] = (upper[left] + upper[right] + lower[left] + lower[right]) >> 2;
        }
    }
}

}  // namespace

Result<RgbaFrame> resize_picture(const RgbaView& picture, Size size) {
    if (is_empty(picture.size) || is_empty(size)) return fail("an empty picture cannot be resized");
    RgbaFrame resized;
    resized.reshape(size);
    const int done = stbir_resize_uint8_generic(
        picture.data, picture.size.width, picture.size.height, static_cast<int>(picture.stride), resized.pixels.data(),
        size.width, size.height, 0, PIXEL_SIZE, STBIR_ALPHA_CHANNEL_NONE, 0, STBIR_EDGE_CLAMP, STBIR_FILTER_TRIANGLE,
        STBIR_COLORSPACE_LINEAR, nullptr);
    if (!done) return fail("could not resize the picture");
    return resized;
}

Rect centre_crop(Size picture, Size shape) {
    const int64_t width = std::max(picture.width, 1);
    const int64_t height = std::max(picture.height, 1);
    const auto crop_width = std::clamp<int64_t>(height * shape.width / shape.height, 1, width);
    const auto crop_height = std::clamp<int64_t>(width * shape.height / shape.width, 1, height);
    return {static_cast<int>((width - crop_width) / 2), static_cast<int>((height - crop_height) / 2),
            static_cast<int>(crop_width), static_cast<int>(crop_height)};
}

void halve_wide_frame(RgbaFrame& frame) {
    while (frame.width > WIDEST_UNHALVED) {
        const RgbaView whole = frame;
        const Size half{frame.width / 2, frame.height / 2};
        for (int y = 0; y < half.height; ++y) {
            uint8_t* const to = frame.pixels.data() + y * PIXEL_SIZE * half.width;
            halve_rows(whole.row(2 * y), whole.row(2 * y + 1), to, half.width);
        }
        frame.reshape(half);
    }
}

}  // namespace tulm
