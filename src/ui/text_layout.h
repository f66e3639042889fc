// Text that is ready to be drawn: shaped, broken into lines and put in display order. Made by the `Typesetter`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/geometry.h"

namespace tulm::ui {

class Font;

/// How a text is made to fit a width.
struct TextFit {
    float max_width = std::numeric_limits<float>::infinity();
    /// One line, cut short with "…", in place of wrapping.
    bool elide = false;
};

struct Glyph {
    const Font* font = nullptr;
    uint32_t index = 0;
    /// From the left end of the line's baseline.
    Vec2 offset;
};

/// What the user sees as one character: a letter with its marks. The caret stands only between cells.
struct TextCell {
    /// Byte offsets in the paragraph.
    size_t begin = 0;
    size_t end = 0;
    float left = 0;
    float right = 0;
    bool right_to_left = false;
};

struct TextLine {
    /// Byte offsets in the paragraph.
    size_t begin = 0;
    size_t end = 0;
    /// Without the blanks at which the line was wrapped; those hang outside.
    float width = 0;
    /// Both from left to right.
    std::vector<TextCell> cells;
    std::vector<Glyph> glyphs;
};

/// The text between two line feeds. It has at least one line.
struct Paragraph {
    bool right_to_left = false;
    std::vector<TextLine> lines;
};

/// Positions are measured from the text's top left corner, offsets are bytes from its start.
struct TextLayout {
    struct Line {
        std::shared_ptr<const Paragraph> paragraph;
        const TextLine* content = nullptr;
        /// Where the line's paragraph starts in the text.
        size_t base = 0;
        float left = 0;

        size_t begin() const { return base + content->begin; }
        size_t end() const { return base + content->end; }
    };

    /// Never empty. Each line stands at the side of the box where its paragraph starts reading.
    std::vector<Line> lines;
    Vec2 size;
    float font_size = 0;
    float line_height = 0;
    bool bold = false;

    /// Changes the width of the box and puts all lines at one side of it.
    void align(float width, bool to_the_right);

    size_t line_of(size_t offset) const;
    /// The caret before the character at `offset`, as a rectangle without width.
    Rect caret(size_t offset) const;
    /// The caret position nearest to a point.
    size_t offset_at(Vec2 position) const;
    /// The caret position one cell later or earlier in the text, or `offset` itself at the text's ends.
    size_t next_offset(size_t offset) const;
    size_t previous_offset(size_t offset) const;
    /// What the characters from `begin` to `end` cover. A line of mixed directions may give several pieces.
    std::vector<Rect> selection(size_t begin, size_t end) const;
};

/// Marks a value (a grouped ID, a fingerprint, an address list, a path) so that it reads from left to right as a whole
/// inside an Arabic sentence, where its groups would otherwise change places. The marks are invisible.
std::string left_to_right(std::string_view value);

}  // namespace tulm::ui
