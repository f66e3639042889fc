#include "ui/line_breaking.h"

#include <algorithm>
#include <span>

#include "base/text.h"

namespace tulm::ui {
namespace {

using Cells = std::span<const ShapedCell>;

constexpr char32_t NO_BREAK_SPACE = 0xA0;
/// French sets these off with a blank, but they must not start a line.
constexpr std::u32string_view CLINGS_TO_PREVIOUS = U":;!?»";
/// Keeps rounding errors from wrapping a text that is given exactly the width it measured.
constexpr float TOLERANCE = 0.01F;

bool is_blank(const ShapedCell& cell) {
    return is_white_space(cell.character) && cell.character != NO_BREAK_SPACE;
}

float width_of(Cells cells) {
    float width = 0;
    for (const ShapedCell& cell : cells) width += cell.advance;
    return width;
}

/// How many of `cells` go on the next line; at least one. Blanks always fit, as they may hang outside.
size_t next_line_length(Cells cells, float max_width) {
    size_t last_break = 0;
    float width = cells.front().advance;
    for (size_t i = 1; i < cells.size(); ++i) {
        width += cells[i].advance;
        if (is_blank(cells[i])) continue;
        if (is_blank(cells[i - 1]) && !CLINGS_TO_PREVIOUS.contains(cells[i].character)) last_break = i;
        if (width > max_width + TOLERANCE) return last_break > 0 ? last_break : i;
    }
    return cells.size();
}

Cells without_final_blanks(Cells cells) {
    while (!cells.empty() && is_blank(cells.back())) cells = cells.first(cells.size() - 1);
    return cells;
}

TextLine arrange_line(const ShapedText& text, Cells cells, float width) {
    TextLine line{.begin = cells.front().begin, .end = cells.back().end, .width = width};
    // The blanks that hang outside a right-to-left line do so at its left.
    float pen = text.direction == Direction::RightToLeft ? width - width_of(cells) : 0;
    for (const size_t index : text.bidi.visual_order(cells.front().index, cells.back().index + 1)) {
        const auto cell = std::ranges::lower_bound(cells, index, {}, &ShapedCell::index);
        if (cell->index != index) continue;  // A mark, which goes with its letter.
        line.cells.push_back({cell->begin, cell->end, pen, pen + cell->advance, text.bidi.is_right_to_left(index)});
        for (Glyph glyph : std::span(text.glyphs).subspan(cell->first_glyph, cell->glyph_count)) {
            glyph.offset.x += pen;
            line.glyphs.push_back(glyph);
        }
        pen += cell->advance;
    }
    return line;
}

}  // namespace

Paragraph break_into_lines(const ShapedText& text, float max_width) {
    Paragraph paragraph{.right_to_left = text.direction == Direction::RightToLeft};
    for (Cells rest = text.cells; !rest.empty();) {
        const Cells cells = rest.first(next_line_length(rest, max_width));
        rest = rest.subspan(cells.size());
        const bool blanks_hang = !rest.empty() || width_of(cells) > max_width;
        paragraph.lines.push_back(
            arrange_line(text, cells, width_of(blanks_hang ? without_final_blanks(cells) : cells)));
    }
    if (paragraph.lines.empty()) paragraph.lines.emplace_back();
    return paragraph;
}

size_t cells_that_fit(const ShapedText& text, float width) {
    size_t count = 0;
    for (const ShapedCell& cell : text.cells) {
        width -= cell.advance;
        if (width < -TOLERANCE) break;
        ++count;
    }
    return count;
}

}  // namespace tulm::ui
