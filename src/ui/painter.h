// Draws shapes, pictures and text at positions in the window. Later drawing covers earlier drawing.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>

#include "ui/geometry.h"
#include "ui/text_layout.h"
#include "ui/texture.h"
#include "ui/theme.h"

namespace tulm::ui {

class Context;

/// What lies over what, for drawing and for the pointer. Dialogs that are open at once take the values from
/// `FirstDialog` upwards.
enum class Layer : uint8_t { Window, Floating, FirstDialog, LastDialog = FirstDialog + 5, Menu, Tooltip };

/// A cheap value, good for one frame. It mirrors nothing: `Ui::from_leading` gives mirrored positions.
class Painter {
public:
    Painter(Context& context, Layer layer, Rect clip) : context_(&context), layer_(layer), clip_(clip) {}

    /// A painter that draws only where this one does and inside `rect`.
    Painter clipped(Rect rect) const { return {*context_, layer_, clip_.cut_to(rect)}; }
    Rect clip() const { return clip_; }
    Layer layer() const { return layer_; }

    void fill(Rect rect, Colour colour, Rounding rounding = {}) const;
    /// The stroke lies inside the rectangle's edge.
    void outline(Rect rect, Stroke stroke, Rounding rounding = {}) const;
    /// Shadow, fill and border; the padding plays no part.
    void frame(Rect rect, const FrameStyle& style) const;
    /// Fades from one colour at the top edge to another at the bottom edge.
    void gradient(Rect rect, Colour top, Colour bottom, Rounding rounding = {}) const;
    void disc(Vec2 centre, float radius, Colour colour) const;
    void circle(Vec2 centre, float radius, Stroke stroke) const;
    /// A part of a circle. Angles are radians, clockwise from three o'clock.
    void arc(Vec2 centre, float radius, float from, float to, Stroke stroke) const;
    /// Straight lines from each point to the next.
    void line(std::initializer_list<Vec2> points, Stroke stroke) const;
    /// The whole texture, stretched over `rect`.
    void image(const Texture& texture, Rect rect, Rounding rounding = {}) const;

    /// Draws logical text with the `anchor` of its box at `position`, and returns that box.
    Rect text(Vec2 position, Vec2 anchor, std::string_view text, const TextStyle& style, TextFit fit = {}) const;
    void text(Vec2 top_left, const TextLayout& layout, Colour colour) const;
    /// One line, turned by a quarter so that it reads upwards.
    void text_upwards(Vec2 centre, std::string_view text, const TextStyle& style) const;

private:
    class Pen;

    Context* context_;
    Layer layer_;
    Rect clip_;
};

/// Shades a rectangle with black that fades from one alpha at its top to another at its bottom.
void vertical_shade(const Painter& painter, Rect rect, uint8_t top_alpha, uint8_t bottom_alpha, Rounding rounding = {});

}  // namespace tulm::ui
