// What `probe` draws on the other PC's screen when it is asked to.
#pragma once

#include <vector>

#include "core/protocol.h"

namespace tulm {

/// One item of every kind, of which the line is removed again.
[[nodiscard]] std::vector<SessionMessage> annotation_test();

/// Plain strokes: an ellipse and two lines, of which the second is undone.
[[nodiscard]] std::vector<SessionMessage> drawing_test();

}  // namespace tulm
