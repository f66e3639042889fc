#include "ui/typesetter.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/text.h"
#include "ui/line_breaking.h"
#include "ui/shaping.h"

namespace tulm::ui {
namespace {

/// In ems. It does not follow the fonts, so that a window looks the same whichever of them a PC has.
constexpr float LINE_HEIGHT = 1.35F;
constexpr std::string_view ELLIPSIS = "…";

}  // namespace

TextLayout Typesetter::layout(std::string_view text, const TextStyle& style, TextFit fit) {
    TextLayout layout{.font_size = style.size,
                      .line_height = std::round(style.size * LINE_HEIGHT),
                      .bold = style.family == FontFamily::Bold};
    size_t base = 0;
    for (const std::string_view piece : fit.elide ? std::vector{text} : split(text, '\n')) {
        const auto paragraph = cached_paragraph(piece, style, fit);
        for (const TextLine& line : paragraph->lines) {
            layout.lines.push_back({paragraph, &line, base});
            layout.size.x = std::max(layout.size.x, line.width);
        }
        base += piece.size() + 1;
    }
    layout.size.y = layout.line_height * static_cast<float>(layout.lines.size());
    for (TextLayout::Line& line : layout.lines) {
        if (line.paragraph->right_to_left) line.left = layout.size.x - line.content->width;
    }
    return layout;
}

void Typesetter::forget_unused() {
    std::erase_if(cache_, [](const auto& item) { return !item.second.used; });
    for (auto& [key, entry] : cache_) entry.used = false;
}

std::shared_ptr<const Paragraph> Typesetter::cached_paragraph(std::string_view text, const TextStyle& style,
                                                              TextFit fit) {
    Entry& entry =
        cache_[{std::string(text), style.family, style.size, style.letter_spacing, fit.max_width, fit.elide}];
    if (!entry.paragraph) entry.paragraph = std::make_shared<Paragraph>(make_paragraph(text, style, fit));
    entry.used = true;
    return entry.paragraph;
}

Paragraph Typesetter::make_paragraph(std::string_view text, const TextStyle& style, TextFit fit) const {
    const auto shaped = [&](std::string_view piece) {
        return shape(piece, fonts_.family(style.family), style, language_);
    };
    if (!fit.elide) return break_into_lines(shaped(text), fit.max_width);

    const std::string one_line = replace_all(text, "\n", " ");
    ShapedText line = shaped(one_line);
    size_t kept = cells_that_fit(line, fit.max_width);
    if (kept < line.cells.size()) {
        // The last letter that stays may change its form and width, so the shortened text is measured again.
        const std::vector<ShapedCell> cells = std::move(line.cells);
        do {
            line = shaped(one_line.substr(0, cells[kept].begin).append(ELLIPSIS));
        } while (cells_that_fit(line, fit.max_width) < line.cells.size() && kept-- > 0);
    }
    return break_into_lines(line, TextFit{}.max_width);
}

}  // namespace tulm::ui
