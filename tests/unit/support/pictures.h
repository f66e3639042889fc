// Pictures to test with, and comparing them across lossy compression.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <random>

#include "media/picture.h"

namespace tulm {

inline void PrintTo(const Rgba& colour, std::ostream* output) {
    *output << fmt::format("({}, {}, {}, {})", colour.r, colour.g, colour.b, colour.a);
}

}  // namespace tulm

namespace tulm::test {

inline constexpr Rgba RED{200, 40, 40};
inline constexpr Rgba GREEN{40, 160, 70};
inline constexpr Rgba BLUE{40, 80, 200};

/// The same bytes on every call.
[[nodiscard]] inline Bytes noise(size_t size) {
    Bytes bytes(size);
    std::ranges::generate(bytes, [random = std::minstd_rand()]() mutable { return random() >> 8; });
    return bytes;
}

[[nodiscard]] inline RgbaFrame noise_picture(Size size) {
    return {noise(PIXEL_SIZE * size.width * size.height), size.width, size.height};
}

/// Red in the top-left quarter, green in the top-right one and blue below: it shows swapped channels and any flip.
[[nodiscard]] inline RgbaFrame flag_picture(Size size) {
    RgbaFrame picture = RgbaFrame::filled(size, BLUE);
    paste(picture, {}, RgbaFrame::filled({size.width, size.height / 2}, GREEN));
    paste(picture, {}, RgbaFrame::filled({size.width / 2, size.height / 2}, RED));
    return picture;
}

[[nodiscard]] inline bool is_near(Rgba a, Rgba b, int tolerance = 12) {
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)}) <= tolerance && a.a == b.a;
}

/// The mean difference of the bytes; 255 if the sizes differ.
[[nodiscard]] inline double difference(const RgbaFrame& a, const RgbaFrame& b) {
    if (a.size() != b.size()) return 255;
    double sum = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) sum += std::abs(a.pixels[i] - b.pixels[i]);
    return sum / a.pixels.size();
}

}  // namespace tulm::test
