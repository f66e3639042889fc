#include "host/drawing_scene.h"

#include <algorithm>
#include <cmath>

#include "base/text.h"

namespace tulm {
namespace {

namespace shape = platform::shape;
using Shapes = std::vector<platform::Shape>;

/// Stroke widths, and the sizes below, are pixels of an area this high.
constexpr double REFERENCE_HEIGHT = 1080;

constexpr int MIN_PEN_WIDTH = 2;
constexpr int HIGHLIGHT_PEN_WIDTHS = 4;
constexpr int MIN_HIGHLIGHT_WIDTH = 14;

constexpr double ARROW_HEAD_PEN_WIDTHS = 3;
constexpr double ARROW_HEAD_LENGTH = 18;
constexpr double ARROW_HEAD_RADIANS = 0.45;

constexpr double STEP_RING_WIDTH = 2;
constexpr double STEP_TEXT_RADII = 1.3;

constexpr double LASER_EXTRA_RADIUS = 9;
constexpr double MIN_LASER_RADIUS = 6;

constexpr Rgb WHITE{255, 255, 255};
constexpr Rgb NEAR_BLACK{20, 20, 20};
constexpr Rgb YELLOW_ITEM = ANNOT_PALETTE[1];
constexpr Rgb WHITE_ITEM = ANNOT_PALETTE[5];

int truncated(double value) {
    return static_cast<int>(value);
}

/// An item, placed on an area of some size.
struct Placed {
    Placed(const AnnotItem& source, Size area_size)
        : item(source),
          area(area_size),
          scale(area.height / REFERENCE_HEIGHT),
          pen{ANNOT_PALETTE[item.colour % ANNOT_PALETTE.size()],
              std::max(static_cast<int>(std::lround(scale * item.width)), MIN_PEN_WIDTH)} {
        for (const RemotePoint point : item.points) {
            points.push_back({pixel(point.x, area.width), pixel(point.y, area.height)});
        }
    }

    static int pixel(uint16_t fraction, int extent) {
        return static_cast<int>(int64_t{fraction} * (extent - 1) / RemotePoint::MAX);
    }

    [[nodiscard]] Point anchor() const { return points.empty() ? Point{} : points.front(); }
    [[nodiscard]] int of_height(float fraction) const { return truncated(fraction * static_cast<float>(area.height)); }

    const AnnotItem& item;
    Size area;
    double scale;
    shape::Pen pen;
    std::vector<Point> points;
};

Rect square_around(Point centre, int radius) {
    return {centre.x - radius, centre.y - radius, 2 * radius, 2 * radius};
}

Rect spanned(Point a, Point b) {
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(a.x - b.x), std::abs(a.y - b.y)};
}

Shapes freehand(std::vector<Point> points, shape::Pen pen) {
    if (points.empty()) return {};
    if (points.size() == 1) points.push_back({points[0].x + 1, points[0].y});
    return {shape::Polyline{std::move(points), pen}};
}

Shapes highlight(const Placed& placed) {
    const int width = std::max(HIGHLIGHT_PEN_WIDTHS * placed.pen.width, MIN_HIGHLIGHT_WIDTH);
    return freehand(placed.points, {placed.pen.colour, width});
}

shape::Polygon arrow_head(const Placed& placed, Point tail, Point tip) {
    const double direction = std::atan2(tip.y - tail.y, tip.x - tail.x);
    const double length = ARROW_HEAD_PEN_WIDTHS * placed.pen.width + ARROW_HEAD_LENGTH * placed.scale;
    const auto corner = [&](double angle) {
        return Point{tip.x - truncated(std::cos(angle) * length), tip.y - truncated(std::sin(angle) * length)};
    };
    return {{tip, corner(direction + ARROW_HEAD_RADIANS), corner(direction - ARROW_HEAD_RADIANS)}, placed.pen};
}

/// The kinds that are dragged from their first point to their last.
Shapes dragged(const Placed& placed) {
    if (placed.points.size() < 2) return {};
    const Point from = placed.points.front();
    const Point to = placed.points.back();
    const shape::Polyline line{{from, to}, placed.pen};
    switch (placed.item.kind) {
        case AnnotKind::Arrow: return {line, arrow_head(placed, from, to)};
        case AnnotKind::Box: return {shape::Box{spanned(from, to), placed.pen}};
        case AnnotKind::Circle: return {shape::Ellipse{.bounds = spanned(from, to), .pen = placed.pen}};
        default: return {line};
    }
}

bool has_arabic(std::string_view text) {
    return std::ranges::any_of(to_utf32(text), [](char32_t letter) { return letter >= 0x0600 && letter <= 0x06FF; });
}

Shapes text(const Placed& placed) {
    using enum platform::ReadingOrder;
    return {shape::Label{
        .text = placed.item.text,
        .bounds = spanned(placed.anchor(), {placed.area.width, placed.area.height}),
        .height = placed.of_height(annot_sizes(placed.item.width).line_height),
        .colour = placed.pen.colour,
        .order = has_arabic(placed.item.text) ? RightToLeft : LeftToRight,
    }};
}

Shapes step_number(const Placed& placed) {
    const int radius = placed.of_height(annot_sizes(placed.item.width).step_radius);
    const Rect disc = square_around(placed.anchor(), radius);
    const Rgb colour = placed.pen.colour;
    const shape::Pen ring{WHITE, truncated(STEP_RING_WIDTH * std::max(placed.scale, 1.0))};
    const shape::Label number{
        .text = placed.item.text,
        .bounds = disc,
        .height = truncated(STEP_TEXT_RADII * radius),
        .colour = colour == YELLOW_ITEM || colour == WHITE_ITEM ? NEAR_BLACK : WHITE,
        .centred = true,
    };
    return {shape::Ellipse{disc, ring, colour}, number};
}

/// One part colour to two parts white.
Rgb glow(Rgb colour) {
    const auto lighten = [](uint8_t channel) { return static_cast<uint8_t>((channel + 2 * 255) / 3); };
    return {lighten(colour.red), lighten(colour.green), lighten(colour.blue)};
}

Shapes laser(const Placed& placed) {
    const int radius = truncated(std::max((placed.item.width + LASER_EXTRA_RADIUS) * placed.scale, MIN_LASER_RADIUS));
    return {shape::Ellipse{.bounds = square_around(placed.anchor(), 2 * radius), .fill = glow(placed.pen.colour)},
            shape::Ellipse{.bounds = square_around(placed.anchor(), radius), .fill = placed.pen.colour}};
}

Shapes shapes_of(const Placed& placed) {
    switch (placed.item.kind) {
        case AnnotKind::Pen: return freehand(placed.points, placed.pen);
        case AnnotKind::Highlight: return highlight(placed);
        case AnnotKind::Line:
        case AnnotKind::Arrow:
        case AnnotKind::Box:
        case AnnotKind::Circle: return dragged(placed);
        case AnnotKind::Text: return text(placed);
        case AnnotKind::StepNumber: return step_number(placed);
        case AnnotKind::Laser: return laser(placed);
    }
    return {};
}

}  // namespace

platform::OverlayScene drawing_scene(Rect area, const AnnotList& items) {
    platform::OverlayScene scene{.area = area};
    if (area.width <= 0 || area.height <= 0) return scene;
    for (const AnnotEntry& entry : items) {
        Shapes& layer = entry.item.kind == AnnotKind::Highlight ? scene.translucent : scene.opaque;
        std::ranges::move(shapes_of(Placed(entry.item, area.size())), std::back_inserter(layer));
    }
    return scene;
}

}  // namespace tulm
