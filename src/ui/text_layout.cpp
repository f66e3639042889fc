#include "ui/text_layout.h"

#include <algorithm>
#include <cmath>

#include <fmt/core.h>

namespace tulm::ui {
namespace {

/// What a selection shows of a line feed, in ems.
constexpr float LINE_FEED_WIDTH = 0.3F;

float start_edge(const TextCell& cell) {
    return cell.right_to_left ? cell.right : cell.left;
}

float end_edge(const TextCell& cell) {
    return cell.right_to_left ? cell.left : cell.right;
}

/// Where two directions meet, a position has two places. The caret takes the one after the preceding character, so
/// that it follows what is being typed.
float caret_x(const TextLine& line, size_t offset) {
    for (const TextCell& cell : line.cells) {
        if (cell.begin < offset && offset <= cell.end) return end_edge(cell);
    }
    const auto first = std::ranges::find(line.cells, offset, &TextCell::begin);
    return first == line.cells.end() ? 0 : start_edge(*first);
}

size_t nearest_offset(const TextLine& line, bool right_to_left, float x) {
    if (x < 0) return right_to_left ? line.end : line.begin;
    if (x > line.width) return right_to_left ? line.begin : line.end;
    size_t nearest = line.begin;
    float distance = std::abs(caret_x(line, line.begin) - x);
    for (const TextCell& cell : line.cells) {
        if (std::abs(end_edge(cell) - x) >= distance) continue;
        distance = std::abs(end_edge(cell) - x);
        nearest = cell.end;
    }
    return nearest;
}

}  // namespace

void TextLayout::align(float width, bool to_the_right) {
    size.x = width;
    for (Line& line : lines) line.left = to_the_right ? width - line.content->width : 0;
}

size_t TextLayout::line_of(size_t offset) const {
    return static_cast<size_t>(std::ranges::upper_bound(lines, offset, {}, &Line::begin) - lines.begin()) - 1;
}

Rect TextLayout::caret(size_t offset) const {
    const size_t index = line_of(offset);
    const Line& line = lines[index];
    const float x = line.left + caret_x(*line.content, offset - line.base);
    return Rect::at({std::clamp(x, 0.0F, size.x), line_height * static_cast<float>(index)}, {0, line_height});
}

size_t TextLayout::offset_at(Vec2 position) const {
    const auto last = static_cast<float>(lines.size() - 1);
    const auto index = static_cast<size_t>(std::clamp(position.y / line_height, 0.0F, last));
    const Line& line = lines[index];
    const size_t offset =
        line.base + nearest_offset(*line.content, line.paragraph->right_to_left, position.x - line.left);
    // The end of a wrapped line is the start of the next one.
    return line_of(offset) == index ? offset : previous_offset(offset);
}

size_t TextLayout::next_offset(size_t offset) const {
    const size_t index = line_of(offset);
    const Line& line = lines[index];
    for (const TextCell& cell : line.content->cells) {
        if (line.base + cell.begin <= offset && offset < line.base + cell.end) return line.base + cell.end;
    }
    return index + 1 < lines.size() ? lines[index + 1].begin() : offset;
}

size_t TextLayout::previous_offset(size_t offset) const {
    if (offset == 0) return 0;
    const Line& line = lines[line_of(offset - 1)];
    for (const TextCell& cell : line.content->cells) {
        if (line.base + cell.begin < offset && offset <= line.base + cell.end) return line.base + cell.begin;
    }
    return line.end();
}

std::vector<Rect> TextLayout::selection(size_t begin, size_t end) const {
    std::vector<Rect> pieces;
    if (begin >= end) return pieces;
    for (size_t index = line_of(begin), last = line_of(end - 1); index <= last; ++index) {
        const Line& line = lines[index];
        const Vec2 corner{line.left, line_height * static_cast<float>(index)};
        if (line.content->cells.empty()) pieces.push_back(Rect::at(corner, {font_size * LINE_FEED_WIDTH, line_height}));
        bool joins_last = false;
        for (const TextCell& cell : line.content->cells) {
            const bool selected = line.base + cell.begin >= begin && line.base + cell.begin < end;
            if (selected && !joins_last) pieces.push_back(Rect::at(corner + Vec2{cell.left, 0}, {0, line_height}));
            if (selected) pieces.back().max.x = corner.x + cell.right;
            joins_last = selected;
        }
    }
    return pieces;
}

std::string left_to_right(std::string_view value) {
    constexpr std::string_view LEFT_TO_RIGHT_ISOLATE = "\xE2\x81\xA6";
    constexpr std::string_view POP_ISOLATE = "\xE2\x81\xA9";
    return fmt::format("{}{}{}", LEFT_TO_RIGHT_ISOLATE, value, POP_ISOLATE);
}

}  // namespace tulm::ui
