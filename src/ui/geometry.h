// Rectangles, margins and corner radii. All lengths in ui/ are points, which the window's scale turns into pixels.
#pragma once

#include <algorithm>

#include "base/vec2.h"

namespace tulm::ui {

/// The same room left and right, and the same above and below, so that a margin needs no mirroring.
struct Margin {
    float x = 0;
    float y = 0;

    constexpr Vec2 total() const { return {2 * x, 2 * y}; }
};

struct Rect {
    Vec2 min;
    Vec2 max;

    static constexpr Rect at(Vec2 corner, Vec2 size) { return {corner, corner + size}; }
    static constexpr Rect around(Vec2 centre, Vec2 size) { return at(centre - size / 2, size); }
    /// The rectangle between any two opposite corners.
    static constexpr Rect spanning(Vec2 a, Vec2 b) {
        return {{std::min(a.x, b.x), std::min(a.y, b.y)}, {std::max(a.x, b.x), std::max(a.y, b.y)}};
    }

    constexpr float width() const { return max.x - min.x; }
    constexpr float height() const { return max.y - min.y; }
    constexpr Vec2 size() const { return max - min; }
    constexpr Vec2 centre() const { return (min + max) / 2; }

    /// The edges count as inside.
    constexpr bool contains(Vec2 point) const {
        return point.x >= min.x && point.x <= max.x && point.y >= min.y && point.y <= max.y;
    }
    constexpr bool overlaps(const Rect& other) const {
        return min.x < other.max.x && other.min.x < max.x && min.y < other.max.y && other.min.y < max.y;
    }

    constexpr Rect moved(Vec2 by) const { return {min + by, max + by}; }
    constexpr Rect grown(float by) const { return {min - Vec2{by, by}, max + Vec2{by, by}}; }
    constexpr Rect inside(Margin margin) const {
        return {min + Vec2{margin.x, margin.y}, max - Vec2{margin.x, margin.y}};
    }
    /// Has a negative size, and contains nothing, when the two do not meet.
    constexpr Rect cut_to(const Rect& other) const {
        return {{std::max(min.x, other.min.x), std::max(min.y, other.min.y)},
                {std::min(max.x, other.max.x), std::min(max.y, other.max.y)}};
    }

    friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

/// A corner radius, and the corners that have it. A plain number rounds all four.
struct Rounding {
    enum Corners : unsigned char {
        TopLeft = 1,
        TopRight = 2,
        BottomLeft = 4,
        BottomRight = 8,
        Top = TopLeft | TopRight,
        Bottom = BottomLeft | BottomRight,
        Left = TopLeft | BottomLeft,
        Right = TopRight | BottomRight,
        All = Top | Bottom,
    };

    constexpr Rounding(float corner_radius = 0, Corners rounded = All) : radius(corner_radius), corners(rounded) {}

    float radius;
    Corners corners;
};

/// The point of a box that is put at a given position, as fractions of the box's size.
namespace anchor {
inline constexpr Vec2 TOP_LEFT{0, 0};
inline constexpr Vec2 LEFT{0, 0.5F};
inline constexpr Vec2 CENTRE{0.5F, 0.5F};
inline constexpr Vec2 RIGHT{1, 0.5F};
}  // namespace anchor

}  // namespace tulm::ui
