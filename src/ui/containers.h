// Regions with a look or a behaviour of their own: frames, the panels of a window, and scroll areas.
#pragma once

#include <limits>
#include <string_view>

#include "ui/ui.h"

namespace tulm::ui {

/// A column in a frame: as wide as a column that holds it, or as wide as its content in a row. Returns the outer
/// rectangle, whose height is at least `min_height`.
Rect frame(Ui& ui, const FrameStyle& style, const Content& content, float min_height = 0);

/// A panel along the top or the bottom edge of what is left of `ui`. It grows beyond `min_height` with its content,
/// and centres content that is lower.
Rect bar_panel(Ui& ui, Edge edge, const FrameStyle& style, float min_height, const Content& content);

/// A panel along the leading or the trailing edge of what is left of `ui`.
Rect side_panel(Ui& ui, Edge edge, const FrameStyle& style, float width, const Content& content);

/// A panel over all that the other panels left. `Ui::bounds` gives the content its rectangle.
Rect central_panel(Ui& ui, const FrameStyle& style, const Content& content);

struct ScrollOptions {
    /// The area is as high as its content, within these limits and the room that is left.
    float min_height = 0;
    float max_height = std::numeric_limits<float>::infinity();
    /// Follows growing content for as long as the user has not scrolled away from its end.
    bool stick_to_end = false;
    /// Scrolls with the content. Cards need it for their shadows, which the area's edge would cut off.
    Margin padding{};
};

/// A column that scrolls vertically, with a bar at the trailing edge while it needs one. `name` must be unique in the
/// window.
Rect scroll_area(Ui& ui, std::string_view name, const ScrollOptions& options, const Content& content);

/// A column of unlimited width that scrolls sideways, starting at the leading edge.
Rect horizontal_scroll_area(Ui& ui, std::string_view name, const Content& content);

}  // namespace tulm::ui
