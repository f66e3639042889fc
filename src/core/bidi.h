// Text of mixed directions, by the Unicode Bidirectional Algorithm.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/i18n.h"

namespace tulm {

enum class Direction { LeftToRight, RightToLeft };

/// The direction in which a paragraph reads. One without right-to-left letters always reads from the left, so that
/// "123 456 789" keeps its order in an Arabic window. Any other reads from the right in an Arabic window, and
/// elsewhere as its first letter does.
[[nodiscard]] Direction paragraph_direction(std::u32string_view text, Language language);

/// The resolved embedding levels of one paragraph.
class BidiParagraph {
public:
    BidiParagraph(std::u32string_view text, Direction direction);

    [[nodiscard]] int level(size_t index) const { return levels_[index]; }
    [[nodiscard]] bool is_right_to_left(size_t index) const { return level(index) % 2 != 0; }
    /// The indices from `begin` to `end` as they stand from left to right when they make up one line.
    [[nodiscard]] std::vector<size_t> visual_order(size_t begin, size_t end) const;

private:
    Direction direction_;
    std::vector<uint32_t> types_;
    std::vector<signed char> levels_;
};

// The windows draw logical text, and order each wrapped line themselves. The following are for drawing that lays
// every character out from right to left.

/// Reverses each left-to-right run of a right-to-left line. A line that is one such run stays as it is.
[[nodiscard]] std::string rtl_visual_line(std::string_view line);
/// `rtl_visual_line` of every line for Arabic, and the text unchanged for the other languages.
[[nodiscard]] std::string to_display_order(Language language, std::string_view text);
[[nodiscard]] std::string ui_text_display(Language language, TextKey key);

}  // namespace tulm
