#include "viewer/pointer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "base/utility.h"
#include "core/annotations.h"

namespace tulm {
namespace {

using platform::ButtonChanged;
using platform::PointerButton;
using platform::PointerMoved;
using platform::WheelTurned;

constexpr float WHEEL_UNITS_PER_LINE = 120;

Button wire_button(PointerButton button) {
    if (button == PointerButton::Primary) return Button::Left;
    return button == PointerButton::Secondary ? Button::Right : Button::Middle;
}

MouseMove mouse_move(RemotePoint point) {
    return {point.x, point.y};
}

Draw draw_message(uint8_t kind, RemotePoint point) {
    return {point.x, point.y, kind};
}

Messages on_move(PointerState& pointer, Vec2 position, const PictureLayout& layout) {
    if (!layout.picture_area.contains(position)) return {};
    const RemotePoint point = layout.to_remote_point(position);
    return pointer.move_to(point) ? Messages{mouse_move(point)} : Messages{};
}

Messages on_button(PointerState& pointer, const ButtonChanged& change, const PictureLayout& layout) {
    if (change.pressed && !layout.picture_area.contains(change.position)) return {};
    const Button button = wire_button(change.button);
    if (std::exchange(pointer.buttons_down[std::to_underlying(button)], change.pressed) == change.pressed) return {};
    return {mouse_move(layout.to_remote_point(change.position)), MouseButton{button, change.pressed}};
}

Messages on_wheel(float lines) {
    using Limits = std::numeric_limits<int16_t>;
    const auto delta =
        static_cast<int16_t>(std::clamp<float>(std::round(lines * WHEEL_UNITS_PER_LINE), Limits::min(), Limits::max()));
    return delta == 0 ? Messages{} : Messages{Wheel{delta}};
}

Messages extend_stroke(LegacyDrawing& drawing, PointerState& pointer, Vec2 position, const PictureLayout& layout,
                       bool coloured) {
    Messages messages;
    if (!drawing.draw_dragging) {
        if ((position - *drawing.draw_press).length() <= CLICK_SLOP) return {};
        drawing.draw_dragging = drawing.draw_used = true;
        const uint8_t start = coloured ? draw_kind::START_COLOURED + drawing.draw_colour : draw_kind::START;
        messages.push_back(draw_message(start, layout.to_remote_point(*drawing.draw_press)));
    }
    const RemotePoint point = layout.to_remote_point(position);
    if (pointer.move_to(point)) messages.push_back(draw_message(draw_kind::ADD_POINT, point));
    return messages;
}

Messages end_stroke(LegacyDrawing& drawing, const PictureLayout& layout) {
    const std::optional<Vec2> press = std::exchange(drawing.draw_press, std::nullopt);
    const bool drew = std::exchange(drawing.draw_dragging, false);
    return press && !drew ? remote_click(layout.to_remote_point(*press)) : Messages{};
}

}  // namespace

Messages route_pointer(PointerState& pointer, const platform::WindowEvent& event, const PictureLayout& layout) {
    return std::visit(Overloaded{[&](const PointerMoved& move) { return on_move(pointer, move.position, layout); },
                                 [&](const ButtonChanged& change) { return on_button(pointer, change, layout); },
                                 [](const WheelTurned& wheel) { return on_wheel(wheel.lines.y); },
                                 [](const auto&) { return Messages{}; }},
                      event);
}

Messages remote_click(RemotePoint point) {
    return {mouse_move(point), MouseButton{Button::Left, true}, MouseButton{Button::Left, false}};
}

const ButtonChanged* as_button(const platform::WindowEvent& event, PointerButton button) {
    const auto* change = std::get_if<ButtonChanged>(&event);
    return change && change->button == button ? change : nullptr;
}

Handled route_legacy_drawing(LegacyDrawing& drawing, PointerState& pointer, const platform::WindowEvent& event,
                             const PictureLayout& layout, bool coloured) {
    if (const auto* move = std::get_if<PointerMoved>(&event); move && drawing.draw_press) {
        return extend_stroke(drawing, pointer, move->position, layout, coloured);
    }
    const auto* change = as_button(event, PointerButton::Primary);
    if (!change) return std::nullopt;
    if (!change->pressed) return end_stroke(drawing, layout);
    if (layout.picture_area.contains(change->position)) {
        drawing.draw_press = change->position;
        drawing.draw_dragging = false;
    }
    return Messages{};
}

}  // namespace tulm
