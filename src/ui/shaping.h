// Turns the characters of one paragraph into glyphs: a font for each, letters joined, and marks in their places.
#pragma once

#include <string_view>
#include <vector>

#include "core/bidi.h"
#include "ui/fonts.h"
#include "ui/text_layout.h"

namespace tulm::ui {

struct ShapedCell {
    /// Byte offsets in the paragraph.
    size_t begin = 0;
    size_t end = 0;
    /// The cell's first character, and its place among the paragraph's characters.
    char32_t character = 0;
    size_t index = 0;
    float advance = 0;
    /// Its part of the paragraph's glyphs, whose offsets count from the cell's left edge. The glyph of a ligature
    /// belongs to the leftmost of its cells.
    size_t first_glyph = 0;
    size_t glyph_count = 0;
};

struct ShapedText {
    Direction direction;
    BidiParagraph bidi;
    /// In logical order.
    std::vector<ShapedCell> cells;
    std::vector<Glyph> glyphs;
};

/// Control characters take no room, except that a tab takes that of four blanks.
[[nodiscard]] ShapedText shape(std::string_view paragraph, const FontList& fonts, const TextStyle& style,
                               Language language);

}  // namespace tulm::ui
