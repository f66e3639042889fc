// Each direction comes twice: pixel by pixel, which states the formulas and serves the end of a row, and eight columns
// at a time in SSE2, which every 64-bit PC has. Both give the same bytes.
#include "media/nv12.h"

#include <emmintrin.h>

#include <algorithm>
#include <utility>

#include "media/bands.h"

namespace tulm {
namespace {

constexpr int VECTOR_COLUMNS = 8;

/// Two rows share their U and V, so no band starts at an odd one.
void convert_bands_parallel(int height, const auto& convert_rows) {
    run_in_bands(height, 2, convert_rows);
}

using Vector = __m128i;

Vector load_16_bytes(const uint8_t* from) {
    return _mm_loadu_si128(reinterpret_cast<const Vector*>(from));
}

void store_16_bytes(uint8_t* to, Vector bytes) {
    _mm_storeu_si128(reinterpret_cast<Vector*>(to), bytes);
}

/// Eight bytes as eight 16-bit numbers.
Vector load_widened(const uint8_t* from) {
    return _mm_unpacklo_epi8(_mm_loadu_si64(from), _mm_setzero_si128());
}

void store_narrowed(uint8_t* to, Vector numbers) {
    _mm_storeu_si64(to, _mm_packus_epi16(numbers, numbers));
}

/// Turns each of four pairs (a, b) of 16-bit numbers into the 32-bit number a * `first` + b * `second`.
Vector weigh(Vector pairs, int16_t first, int16_t second) {
    return _mm_madd_epi16(pairs, _mm_setr_epi16(first, second, first, second, first, second, first, second));
}

Vector plus(Vector numbers, int32_t addend) {
    return _mm_add_epi32(numbers, _mm_set1_epi32(addend));
}

// From RGBA to NV12.

uint8_t luma_of(const uint8_t* pixel) {
    return ((66 * pixel[0] + 129 * pixel[1] + 25 * pixel[2] + 128) >> 8) + 16;
}

void store_chroma_of_block(const uint8_t* upper, const uint8_t* lower, uint8_t* pair) {
    const auto sum = [&](size_t i) { return upper[i] + upper[PIXEL_SIZE + i] + lower[i] + lower[PIXEL_SIZE + i]; };
    const int r = sum(0), g = sum(1), b = sum(2);
    pair[0] = ((112 * b - 38 * r - 74 * g + 512) >> 10) + 128;
    pair[1] = ((112 * r - 94 * g - 18 * b + 512) >> 10) + 128;
}

/// Four pixels, or four sums of pixels, as pairs of 16-bit numbers.
struct FourPixels {
    Vector red_blue;
    Vector green_alpha;

    static FourPixels load(const uint8_t* from) {
        const Vector bytes = load_16_bytes(from);
        return {_mm_and_si128(bytes, _mm_set1_epi16(0xFF)), _mm_srli_epi16(bytes, 8)};
    }

    FourPixels operator+(const FourPixels& other) const {
        return {_mm_add_epi16(red_blue, other.red_blue), _mm_add_epi16(green_alpha, other.green_alpha)};
    }

    /// (r * R + g * G + b * B) / 2^shift, rounded, plus `offset`.
    [[nodiscard]] Vector mix(int16_t r, int16_t g, int16_t b, int shift, int offset) const {
        const Vector sum = _mm_add_epi32(weigh(red_blue, r, b), weigh(green_alpha, g, 0));
        return _mm_srai_epi32(plus(sum, (offset << shift) + (1 << (shift - 1))), shift);
    }

    [[nodiscard]] Vector luma() const { return mix(66, 129, 25, 8, 16); }
};

/// Takes eight 32-bit lanes and adds each even one to the next.
Vector add_neighbours(Vector left, Vector right) {
    const __m128 a = _mm_castsi128_ps(left), b = _mm_castsi128_ps(right);
    return _mm_add_epi16(_mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0))),
                         _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1))));
}

/// The eight U and V numbers of eight columns, each given as the sum of its two pixels.
Vector chroma_of_columns(const FourPixels& left, const FourPixels& right) {
    const FourPixels blocks{add_neighbours(left.red_blue, right.red_blue),
                            add_neighbours(left.green_alpha, right.green_alpha)};
    return _mm_or_si128(blocks.mix(-38, -74, 112, 10, 128), _mm_slli_epi32(blocks.mix(112, -94, -18, 10, 128), 16));
}

void two_rows_to_nv12(const uint8_t* upper, const uint8_t* lower, int width, uint8_t* luma, uint8_t* chroma) {
    int x = 0;
    for (; x + VECTOR_COLUMNS <= width; x += VECTOR_COLUMNS) {
        const size_t left = x * PIXEL_SIZE, right = left + sizeof(Vector);
        const auto upper_left = FourPixels::load(upper + left), upper_right = FourPixels::load(upper + right);
        const auto lower_left = FourPixels::load(lower + left), lower_right = FourPixels::load(lower + right);
        store_narrowed(luma + x, _mm_packs_epi32(upper_left.luma(), upper_right.luma()));
        store_narrowed(luma + width + x, _mm_packs_epi32(lower_left.luma(), lower_right.luma()));
        store_narrowed(chroma + x, chroma_of_columns(upper_left + lower_left, upper_right + lower_right));
    }
    for (; x < width; ++x) {
        const size_t offset = x * PIXEL_SIZE;
        luma[x] = luma_of(upper + offset);
        luma[width + x] = luma_of(lower + offset);
        if (x % 2 == 0) store_chroma_of_block(upper + offset, lower + offset, chroma + x);
    }
}

void nv12_band_worker(const RgbaView& picture, uint8_t* nv12, int first_row, int end_row) {
    const size_t width = picture.size.width;
    uint8_t* const chroma = nv12 + width * picture.size.height;
    for (int y = first_row; y < end_row; y += 2) {
        two_rows_to_nv12(picture.row(y), picture.row(y + 1), picture.size.width, nv12 + y * width,
                         chroma + y / 2 * width);
    }
}

// From NV12 to RGBA.

void store_pixel(int luma, const uint8_t* pair, uint8_t* pixel) {
    const int y = 298 * (luma - 16) + 128, u = pair[0] - 128, v = pair[1] - 128;
    pixel[0] = std::clamp((y + 409 * v) >> 8, 0, 255);
    pixel[1] = std::clamp((y - 100 * u - 208 * v) >> 8, 0, 255);
    pixel[2] = std::clamp((y + 516 * u) >> 8, 0, 255);
    pixel[3] = 255;
}

void store_eight_pixels(const uint8_t* luma, const uint8_t* chroma, uint8_t* pixels) {
    // The even and the odd columns are worked out apart, since each of the two lines up with the four U, V pairs.
    const Vector y = load_widened(luma);
    const Vector even = plus(weigh(y, 298, 0), 128 - 298 * 16), odd = plus(weigh(y, 0, 298), 128 - 298 * 16);
    const Vector uv = _mm_sub_epi16(load_widened(chroma), _mm_set1_epi16(128));
    const auto channel = [&](int16_t u, int16_t v) {
        const Vector tint = weigh(uv, u, v);
        return _mm_packs_epi32(_mm_srai_epi32(_mm_add_epi32(even, tint), 8),
                               _mm_srai_epi32(_mm_add_epi32(odd, tint), 8));
    };
    const Vector red_blue = _mm_packus_epi16(channel(0, 409), channel(516, 0));
    const Vector green_alpha = _mm_packus_epi16(channel(-100, -208), _mm_set1_epi16(255));
    const Vector red_green = _mm_unpacklo_epi8(red_blue, green_alpha);
    const Vector blue_alpha = _mm_unpackhi_epi8(red_blue, green_alpha);
    const Vector even_pixels = _mm_unpacklo_epi16(red_green, blue_alpha);
    const Vector odd_pixels = _mm_unpackhi_epi16(red_green, blue_alpha);
    store_16_bytes(pixels, _mm_unpacklo_epi32(even_pixels, odd_pixels));
    store_16_bytes(pixels + sizeof(Vector), _mm_unpackhi_epi32(even_pixels, odd_pixels));
}

void row_to_rgba(const uint8_t* luma, const uint8_t* chroma, int width, uint8_t* pixels) {
    int x = 0;
    for (; x + VECTOR_COLUMNS <= width; x += VECTOR_COLUMNS)
        store_eight_pixels(luma + x, chroma + x, pixels + x * PIXEL_SIZE);
    // The last column of an odd width has no pair of its own.
    const int last_pair = (width & ~1) - 2;
    for (; x < width; ++x) store_pixel(luma[x], chroma + std::min(x & ~1, last_pair), pixels + x * PIXEL_SIZE);
}

void nv12_to_rgba_band(const platform::Nv12Picture& picture, RgbaFrame& frame, int first_row, int end_row) {
    const uint8_t* const luma = picture.bytes.data();
    const uint8_t* const chroma = luma + picture.stride * picture.size.height;
    for (int y = first_row; y < end_row; ++y) {
        row_to_rgba(luma + y * picture.stride, chroma + y / 2 * picture.stride, frame.width, frame.row(y));
    }
}

bool can_fill(const platform::Nv12Picture& picture, Size size) {
    if (size.width < 2 || std::cmp_greater(size.width, picture.stride) || size.height > picture.size.height)
        return false;
    const size_t rows = static_cast<size_t>(picture.size.height) + (size.height + 1) / 2;
    return rows <= picture.bytes.size() / picture.stride;
}

}  // namespace

void rgba_to_nv12(const RgbaView& picture, Bytes& nv12) {
    nv12.resize(static_cast<size_t>(picture.size.width) * picture.size.height * 3 / 2);
    convert_bands_parallel(picture.size.height,
                           [&](int first, int end) { nv12_band_worker(picture, nv12.data(), first, end); });
}

bool nv12_to_rgba_parallel(const platform::Nv12Picture& picture, RgbaFrame& frame) {
    if (!can_fill(picture, frame.size())) return false;
    convert_bands_parallel(frame.height, [&](int first, int end) { nv12_to_rgba_band(picture, frame, first, end); });
    return true;
}

}  // namespace tulm
