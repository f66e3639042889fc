#include "core/bidi.h"

#include <algorithm>
#include <numeric>

#include <fribidi.h>

#include "base/error.h"
#include "base/text.h"

namespace tulm {
namespace {

FriBidiParType paragraph_type(Direction direction) {
    return direction == Direction::RightToLeft ? FRIBIDI_PAR_RTL : FRIBIDI_PAR_LTR;
}

std::vector<FriBidiCharType> bidi_types(std::u32string_view text) {
    std::vector<FriBidiCharType> types(text.size());
    std::ranges::transform(text, types.begin(), fribidi_get_bidi_type);
    return types;
}

bool is_right_to_left_letter(FriBidiCharType type) {
    return type == FRIBIDI_TYPE_RTL || type == FRIBIDI_TYPE_AL;
}

}  // namespace

Direction paragraph_direction(std::u32string_view text, Language language) {
    const auto types = bidi_types(text);
    if (std::ranges::none_of(types, is_right_to_left_letter)) return Direction::LeftToRight;
    const bool from_the_right =
        is_right_to_left(language) ||
        fribidi_get_par_direction(types.data(), static_cast<FriBidiStrIndex>(types.size())) == FRIBIDI_PAR_RTL;
    return from_the_right ? Direction::RightToLeft : Direction::LeftToRight;
}

BidiParagraph::BidiParagraph(std::u32string_view text, Direction direction)
    : direction_(direction), types_(bidi_types(text)), levels_(text.size()) {
    if (text.empty()) return;
    std::vector<FriBidiBracketType> brackets(text.size());
    std::ranges::transform(text, brackets.begin(), fribidi_get_bracket);
    FriBidiParType type = paragraph_type(direction);
    const auto length = static_cast<FriBidiStrIndex>(text.size());
    if (fribidi_get_par_embedding_levels_ex(types_.data(), brackets.data(), length, &type, levels_.data()) == 0) {
        fatal("out of memory");
    }
}

std::vector<size_t> BidiParagraph::visual_order(size_t begin, size_t end) const {
    if (begin == end) return {};
    // FriBidi changes the levels of the blanks at a line's end, so it works on a copy.
    std::vector<FriBidiLevel> levels(levels_.data() + begin, levels_.data() + end);
    std::vector<FriBidiStrIndex> order(end - begin);
    std::iota(order.begin(), order.end(), static_cast<FriBidiStrIndex>(begin));
    if (fribidi_reorder_line(0, types_.data() + begin, static_cast<FriBidiStrIndex>(order.size()), 0,
                             paragraph_type(direction_), levels.data(), nullptr, order.data()) == 0) {
        fatal("out of memory");
    }
    return {order.begin(), order.end()};
}

std::string rtl_visual_line(std::string_view line) {
    std::u32string text = to_utf32(line);
    const BidiParagraph paragraph(text, Direction::RightToLeft);
    size_t run_start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (!paragraph.is_right_to_left(i)) continue;
        std::reverse(text.data() + run_start, text.data() + i);
        run_start = i + 1;
    }
    if (run_start > 0) std::reverse(text.data() + run_start, text.data() + text.size());
    return to_utf8(text);
}

std::string to_display_order(Language language, std::string_view text) {
    if (!is_right_to_left(language)) return std::string(text);
    std::vector<std::string> lines;
    for (const std::string_view line : split(text, '\n')) lines.push_back(rtl_visual_line(line));
    return join(lines, "\n");
}

std::string ui_text_display(Language language, TextKey key) {
    return to_display_order(language, ui_text(language, key));
}

}  // namespace tulm
