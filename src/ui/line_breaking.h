// Breaks a shaped paragraph into lines, and puts each of them in display order.
#pragma once

#include "ui/shaping.h"
#include "ui/text_layout.h"

namespace tulm::ui {

/// Breaks after blanks, and inside a word only when that is wider than a line.
[[nodiscard]] Paragraph break_into_lines(const ShapedText& text, float max_width);

/// How many cells, counted from the paragraph's start, fit into `width`.
[[nodiscard]] size_t cells_that_fit(const ShapedText& text, float width);

}  // namespace tulm::ui
