// Points, sizes and rectangles in whole pixels.
#pragma once

namespace tulm {

// Plain pixel values, compared member by member. A rectangle's right and bottom lie one past its
// last pixel: x 10 with width 5 covers 10 to 14, and `right()` is 15.
struct Point {
    int x = 0;
    int y = 0;

    bool operator==(const Point&) const = default;
};

struct Size {
    int width = 0;
    int height = 0;

    bool operator==(const Size&) const = default;
};

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    [[nodiscard]] constexpr int right() const { return x + width; }
    [[nodiscard]] constexpr int bottom() const { return y + height; }
    [[nodiscard]] constexpr Size size() const { return {width, height}; }

    bool operator==(const Rect&) const = default;
};

}  // namespace tulm
