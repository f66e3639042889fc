// Turns what the pointer does over the remote picture into mouse messages, or into strokes for a host that knows no
// annotations.
#pragma once

#include <array>
#include <optional>

#include "platform/window_events.h"
#include "viewer/messages.h"
#include "viewer/picture_layout.h"

namespace tulm {

/// A press that moves no further than this many points is a click.
inline constexpr float CLICK_SLOP = 6;

/// What the host was last told, so that nothing is sent twice.
struct PointerState {
    std::optional<RemotePoint> last_pointer;
    std::array<bool, 3> buttons_down{};

    /// False if the pointer was at `point` already.
    bool move_to(RemotePoint point) { return std::exchange(last_pointer, point) != point; }
};

/// The messages that make the remote mouse follow the event.
[[nodiscard]] Messages route_pointer(PointerState& pointer, const platform::WindowEvent& event,
                                     const PictureLayout& layout);

/// A whole click of the left button, for a press that a drawing tool had no use for.
[[nodiscard]] Messages remote_click(RemotePoint point);

/// The event if it is one of `button`, else null.
[[nodiscard]] const platform::ButtonChanged* as_button(const platform::WindowEvent& event,
                                                       platform::PointerButton button);

/// What a tool answers to an event: the messages if it has used the event up, and none if it passes the event on.
using Handled = std::optional<Messages>;

struct LegacyDrawing {
    bool draw_mode = false;
    uint8_t draw_colour = 0;
    bool draw_fade = false;
    /// Something was drawn since the last Clear.
    bool draw_used = false;
    std::optional<Vec2> draw_press;
    /// The press has become a stroke.
    bool draw_dragging = false;
};

/// `coloured` says whether the host takes strokes in a colour.
[[nodiscard]] Handled route_legacy_drawing(LegacyDrawing& drawing, PointerState& pointer,
                                           const platform::WindowEvent& event, const PictureLayout& layout,
                                           bool coloured);

}  // namespace tulm
