// Shows what the viewers draw on this PC's own screen. All sessions share one drawing.
#pragma once

#include "base/bytes.h"
#include "base/geometry.h"
#include "core/protocol.h"

namespace tulm {

/// `shared_rect` is the part of the desktop that the session shows; drawing on another one starts afresh.
void apply_annot_payload(Rect shared_rect, ByteView payload);
/// For viewers that know only plain strokes.
void apply_draw_stroke(Rect shared_rect, const Draw& draw);
void clear_draw_overlay();

}  // namespace tulm
