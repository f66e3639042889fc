// What the pointer does on the remote picture while the drawing tools are on.
#pragma once

#include "viewer/annot_tools.h"
#include "viewer/pointer.h"

namespace tulm {

/// An item is sent whole, so while it is dragged it goes out at most this often.
inline constexpr Duration LIVE_INTERVAL = 40ms;

[[nodiscard]] Handled route_annotation(AnnotState& state, const platform::WindowEvent& event,
                                       const PictureLayout& layout, Instant now);

/// After a frame's events: the item that is being dragged, if it is time to send it again.
[[nodiscard]] Messages send_live_item(AnnotState& state, Instant now);

/// Escape would now return to the whole picture, so it is not a key for the remote PC.
[[nodiscard]] bool escape_ends_zoom(const AnnotState& state);

}  // namespace tulm
