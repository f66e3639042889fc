#include "ui/painter.h"

#include <algorithm>
#include <cmath>

#include "ui/context.h"
#include "ui/renderer.h"

namespace tulm::ui {
namespace {

/// Glyphs are kept in this many positions between two pixels, which evens out the gaps between letters.
constexpr float SUBPIXEL_STEPS = 4;
/// How far the baseline lies below the middle of a line, in ems: half the height of a capital.
constexpr float BASELINE_DROP = 0.36F;

ImVec2 to_imgui(Vec2 point) {
    return {point.x, point.y};
}

ImU32 to_imgui(Colour colour) {
    return IM_COL32(colour.red, colour.green, colour.blue, colour.alpha);
}

ImDrawFlags to_imgui(Rounding::Corners corners) {
    return ((corners & Rounding::TopLeft) ? ImDrawFlags_RoundCornersTopLeft : 0) |
           ((corners & Rounding::TopRight) ? ImDrawFlags_RoundCornersTopRight : 0) |
           ((corners & Rounding::BottomLeft) ? ImDrawFlags_RoundCornersBottomLeft : 0) |
           ((corners & Rounding::BottomRight) ? ImDrawFlags_RoundCornersBottomRight : 0);
}

Vec2 rounded(Vec2 point) {
    return {std::round(point.x), std::round(point.y)};
}

}  // namespace

/// The draw list, set to a painter's layer and clip for one piece of drawing. Takes points and draws pixels.
class Painter::Pen {
public:
    explicit Pen(const Painter& painter)
        : renderer(painter.context_->renderer()), list(renderer.draw_list(painter.layer_)), scale(renderer.scale()) {
        const Rect clip = snapped(painter.clip_);
        list.PushClipRect(to_imgui(clip.min), to_imgui(clip.max), true);
    }
    Pen(const Pen&) = delete;
    Pen& operator=(const Pen&) = delete;
    ~Pen() { list.PopClipRect(); }

    ImVec2 at(Vec2 point) const { return to_imgui(point * scale); }
    /// On whole pixels, so that edges are sharp.
    Rect snapped(Rect rect) const { return {rounded(rect.min * scale), rounded(rect.max * scale)}; }

    void fill(Rect rect, Colour colour, Rounding rounding) const {
        const Rect pixels = snapped(rect);
        list.AddRectFilled(to_imgui(pixels.min), to_imgui(pixels.max), to_imgui(colour), rounding.radius * scale,
                           to_imgui(rounding.corners));
    }

    /// In pixels, inside the edge of `pixels`.
    void outline(Rect pixels, Stroke stroke, Rounding rounding) const {
        const Rect middle = pixels.grown(0.5F - stroke.width / 2);  // ImGui moves in by half a pixel itself.
        list.AddRect(to_imgui(middle.min), to_imgui(middle.max), to_imgui(stroke.colour),
                     rounding.radius - stroke.width / 2, to_imgui(rounding.corners), stroke.width);
    }

    /// Rings that fade outwards. The inside is left alone, as the frame covers it.
    void shadow(Rect rect, float radius, const Shadow& shadow) const {
        const Rect pixels = snapped(rect.moved(shadow.offset));
        const int reach = static_cast<int>(std::ceil(shadow.blur * scale / 2));
        for (int ring = -reach; ring < reach; ++ring) {
            const auto distance = static_cast<float>(ring);
            const float share = 0.5F - distance / static_cast<float>(2 * reach);
            const Colour colour = mix(shadow.colour.with_alpha(0), shadow.colour, share * share * (3 - 2 * share));
            outline(pixels.grown(distance), {1, colour}, radius * scale + distance);
        }
    }

    /// Draws a line's glyphs from `origin`, in pixels, which lies on a pixel's edge vertically.
    void glyphs(Vec2 origin, const TextLine& line, const TextLayout& layout, Colour colour) const {
        for (const Glyph& glyph : line.glyphs) {
            const Vec2 position = origin + glyph.offset * scale;
            const float x = std::round(position.x * SUBPIXEL_STEPS) / SUBPIXEL_STEPS;
            const GlyphImage image =
                renderer.glyph_image(glyph, {layout.font_size * scale, x - std::floor(x), layout.bold});
            if (image.bounds.width() == 0) continue;
            const Rect quad = image.bounds.moved({std::floor(x), std::round(position.y)});
            list.PrimReserve(6, 4);
            list.PrimRectUV(to_imgui(quad.min), to_imgui(quad.max), image.uv_min, image.uv_max, to_imgui(colour));
        }
    }

    /// The vertices that `draw` adds, for changing them afterwards.
    std::span<ImDrawVert> vertices_of(auto draw) const {
        const int first = list.VtxBuffer.Size;
        draw();
        return {list.VtxBuffer.begin() + first, list.VtxBuffer.end()};
    }

    Renderer& renderer;
    ImDrawList& list;
    const float scale;
};

void Painter::fill(Rect rect, Colour colour, Rounding rounding) const {
    if (rect.overlaps(clip_)) Pen(*this).fill(rect, colour, rounding);
}

void Painter::outline(Rect rect, Stroke stroke, Rounding rounding) const {
    if (stroke.width <= 0 || !rect.overlaps(clip_)) return;
    const Pen pen(*this);
    // A hairline stays on whole pixels at every scale.
    const float width = stroke.width <= 1 ? std::max(1.0F, std::floor(pen.scale)) : stroke.width * pen.scale;
    pen.outline(pen.snapped(rect), {width, stroke.colour}, {rounding.radius * pen.scale, rounding.corners});
}

void Painter::frame(Rect rect, const FrameStyle& style) const {
    if (style.shadow.blur > 0) Pen(*this).shadow(rect, style.radius, style.shadow);
    fill(rect, style.fill, style.radius);
    outline(rect, style.border, style.radius);
}

void Painter::gradient(Rect rect, Colour top, Colour bottom, Rounding rounding) const {
    const Pen pen(*this);
    for (ImDrawVert& vertex : pen.vertices_of([&] { pen.fill(rect, colours::WHITE, rounding); })) {
        const float share = std::clamp((vertex.pos.y / pen.scale - rect.min.y) / rect.height(), 0.0F, 1.0F);
        const Colour colour = mix(top, bottom, share);
        const bool on_smoothed_edge = (vertex.col & IM_COL32_A_MASK) == 0;
        vertex.col = to_imgui(on_smoothed_edge ? colour.with_alpha(0) : colour);
    }
}

void Painter::disc(Vec2 centre, float radius, Colour colour) const {
    const Pen pen(*this);
    pen.list.AddCircleFilled(pen.at(centre), radius * pen.scale, to_imgui(colour));
}

void Painter::circle(Vec2 centre, float radius, Stroke stroke) const {
    const Pen pen(*this);
    pen.list.AddCircle(pen.at(centre), radius * pen.scale, to_imgui(stroke.colour), 0, stroke.width * pen.scale);
}

void Painter::arc(Vec2 centre, float radius, float from, float to, Stroke stroke) const {
    const Pen pen(*this);
    pen.list.PathArcTo(pen.at(centre), radius * pen.scale, from, to);
    pen.list.PathStroke(to_imgui(stroke.colour), ImDrawFlags_None, stroke.width * pen.scale);
}

void Painter::line(std::initializer_list<Vec2> points, Stroke stroke) const {
    const Pen pen(*this);
    for (const Vec2 point : points) pen.list.PathLineTo(pen.at(point));
    pen.list.PathStroke(to_imgui(stroke.colour), ImDrawFlags_None, stroke.width * pen.scale);
}

void Painter::image(const Texture& texture, Rect rect, Rounding rounding) const {
    const Pen pen(*this);
    const Rect pixels = pen.snapped(rect);
    pen.list.AddImageRounded(texture.id(), to_imgui(pixels.min), to_imgui(pixels.max), {0, 0}, {1, 1}, IM_COL32_WHITE,
                             rounding.radius * pen.scale, to_imgui(rounding.corners));
}

Rect Painter::text(Vec2 position, Vec2 anchor, std::string_view text, const TextStyle& style, TextFit fit) const {
    const TextLayout layout = context_->layout(text, style, fit);
    const Rect box = Rect::at(position - Vec2{anchor.x * layout.size.x, anchor.y * layout.size.y}, layout.size);
    this->text(box.min, layout, style.colour);
    return box;
}

void Painter::text(Vec2 top_left, const TextLayout& layout, Colour colour) const {
    const Pen pen(*this);
    const Rect visible = clip_.grown(layout.line_height);
    float baseline = top_left.y + layout.line_height / 2 + layout.font_size * BASELINE_DROP;
    for (const TextLayout::Line& line : layout.lines) {
        if (baseline > visible.min.y && baseline < visible.max.y) {
            pen.glyphs(rounded(Vec2{top_left.x + line.left, baseline} * pen.scale), *line.content, layout, colour);
        }
        baseline += layout.line_height;
    }
}

void Painter::text_upwards(Vec2 centre, std::string_view text, const TextStyle& style) const {
    const TextLayout layout = context_->layout(text, style, {.elide = true});
    const Pen pen(*this);
    const Vec2 origin = rounded(Vec2{-layout.size.x / 2, layout.font_size * BASELINE_DROP} * pen.scale);
    const Vec2 pivot = rounded(centre * pen.scale);
    const auto draw_around_zero = [&] { pen.glyphs(origin, *layout.lines.front().content, layout, style.colour); };
    for (ImDrawVert& vertex : pen.vertices_of(draw_around_zero)) {
        vertex.pos = {pivot.x + vertex.pos.y, pivot.y - vertex.pos.x};
    }
}

void vertical_shade(const Painter& painter, Rect rect, uint8_t top_alpha, uint8_t bottom_alpha, Rounding rounding) {
    painter.gradient(rect, colours::BLACK.with_alpha(top_alpha), colours::BLACK.with_alpha(bottom_alpha), rounding);
}

}  // namespace tulm::ui
