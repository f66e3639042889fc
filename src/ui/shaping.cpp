/*
 * Cuts a paragraph into cells, each a base character with the marks and joiners after it, and has
 * HarfBuzz shape them in runs of one font and one bidi level. `shape` builds the characters, then
 * the levels, then the runs, and a `RunShaper` for each run appends to one shared glyph list and
 * writes glyph ranges and advances back into the cells. Three kinds of position meet here: byte
 * offsets in the paragraph, character indices in the UTF-32 text, and cell indices, with `cell_of`
 * leading from the second to the third.
 */
#include "ui/shaping.h"

#include <algorithm>
#include <memory>
#include <span>
#include <string>

#include <hb.h>

#include "base/text.h"
#include "base/utility.h"

namespace tulm::ui {
namespace {

constexpr char32_t ZERO_WIDTH_SPACE = 0x200B;
constexpr char32_t ZERO_WIDTH_NON_JOINER = 0x200C;
constexpr char32_t ZERO_WIDTH_JOINER = 0x200D;
constexpr float BLANKS_PER_TAB = 4;

hb_unicode_general_category_t category_of(char32_t character) {
    return hb_unicode_general_category(hb_unicode_funcs_get_default(), character);
}

bool belongs_to_previous(char32_t character) {
    const auto category = category_of(character);
    return category == HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK ||
           category == HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK ||
           category == HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK || character == ZERO_WIDTH_JOINER ||
           character == ZERO_WIDTH_NON_JOINER;
}

// Swaps one character for exactly one other, so that indices into the text and `cell_of` stay in
// step. The tab goes first, since it is a control character too and would otherwise lose the width
// that `shape` multiplies.
char32_t printable(char32_t character) {
    if (character == '\t') return ' ';
    const auto category = category_of(character);
    const bool hidden = category == HB_UNICODE_GENERAL_CATEGORY_CONTROL ||
                        category == HB_UNICODE_GENERAL_CATEGORY_LINE_SEPARATOR ||
                        category == HB_UNICODE_GENERAL_CATEGORY_PARAGRAPH_SEPARATOR;
    return hidden ? ZERO_WIDTH_SPACE : character;
}

/// A paragraph's characters, grouped into cells that have no glyphs yet.
struct Characters {
    std::u32string text;
    std::vector<ShapedCell> cells;
    /// The cell of each character.
    std::vector<size_t> cell_of;

    explicit Characters(std::string_view paragraph) {
        for (std::string_view rest = paragraph; !rest.empty();) {
            const size_t begin = paragraph.size() - rest.size();
            const char32_t character = take_char(rest);
            // A mark at the very start has no cell to join and opens its own. For "e", U+0301, "x"
            // the cells cover bytes 0 to 3 and 3 to 4, and `cell_of` is 0, 0, 1.
            if (cells.empty() || !belongs_to_previous(character)) {
                cells.push_back({.begin = begin, .character = character, .index = text.size()});
            }
            cells.back().end = paragraph.size() - rest.size();
            cell_of.push_back(cells.size() - 1);
            text.push_back(printable(character));
        }
    }
};

/// Characters of one font and one level, which are shaped together.
struct Run {
    const Font* font;
    int level;
    // Character indices, with `end` one past the last.
    size_t begin;
    size_t end;

    bool right_to_left() const { return level % 2 != 0; }
};

// The first font in list order that has the character wins, and the last one takes what none of
// them has, so the list must not be empty.
const Font* font_for(const FontList& fonts, char32_t character) {
    const auto found = std::ranges::find_if(fonts, [&](const auto& font) { return font->has_glyph(character); });
    return (found == fonts.end() ? fonts.back() : *found).get();
}

// Only a cell's first character picks the font and the level, so marks stay in the run of their
// letter. A run is opened as if it reached the end of the text, and the next one cuts it short:
// with fonts A, A, B over three characters, 0 to 3 becomes 0 to 2, and 2 to 3 follows.
std::vector<Run> split_into_runs(const Characters& characters, const BidiParagraph& bidi, const FontList& fonts) {
    std::vector<Run> runs;
    for (const ShapedCell& cell : characters.cells) {
        const Font* font = font_for(fonts, characters.text[cell.index]);
        const int level = bidi.level(cell.index);
        if (!runs.empty()) {
            if (runs.back().font == font && runs.back().level == level) continue;
            runs.back().end = cell.index;
        }
        runs.push_back({font, level, cell.index, characters.text.size()});
    }
    return runs;
}

class RunShaper {
public:
    RunShaper(Characters& characters, std::vector<Glyph>& glyphs, const Run& run, float size)
        : characters_(characters), glyphs_(glyphs), run_(run), scale_(size / run.font->units_per_em()) {
        // The whole paragraph goes in as context, so that letters join across a change of font.
        hb_buffer_add_utf32(buffer_.get(), reinterpret_cast<const uint32_t*>(characters.text.data()),
                            static_cast<int>(characters.text.size()), static_cast<unsigned>(run.begin),
                            static_cast<int>(run.end - run.begin));
        // The direction has to come from the bidi level. The guess after it fills in only what is
        // still unset, here the script and the language.
        hb_buffer_set_direction(buffer_.get(), run.right_to_left() ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
        hb_buffer_guess_segment_properties(buffer_.get());
        hb_shape(run.font->shaper(), buffer_.get(), nullptr, 0);
        const size_t count = hb_buffer_get_length(buffer_.get());
        infos_ = {hb_buffer_get_glyph_infos(buffer_.get(), nullptr), count};
        positions_ = {hb_buffer_get_glyph_positions(buffer_.get(), nullptr), count};
    }

    void hand_glyphs_to_cells() {
        // Each round takes at least one glyph, as `last` starts out equal to `first`.
        for (size_t first = 0, last = 0; first < infos_.size(); first = last) {
            while (last < infos_.size() && cell_at(last) == cell_at(first)) ++last;
            add_cluster(first, last);
        }
    }

private:
    // HarfBuzz numbers clusters from the start of the whole text, not of the run, so they index
    // `cell_of` directly.
    size_t cell_at(size_t glyph) const { return characters_.cell_of[infos_[glyph].cluster]; }

    /// The cells that the glyphs from `first` to `last` draw: one, or several for a ligature.
    std::span<ShapedCell> cells_of(size_t first, size_t last) const {
        // The cells reach up to the next one in logical order that has glyphs, or to the end of
        // the run. That neighbour is the glyph after the group, or the one before it in a
        // right-to-left run, whose glyphs come out in visual order. If glyphs exist for cells 0
        // and 3 of five, the groups cover 0 to 2 and 3 to 4.
        size_t end = characters_.cell_of[run_.end - 1] + 1;
        if (run_.right_to_left() && first > 0) end = cell_at(first - 1);
        if (!run_.right_to_left() && last < infos_.size()) end = cell_at(last);
        return std::span(characters_.cells).subspan(cell_at(first), end - cell_at(first));
    }

    void add_cluster(size_t first, size_t last) {
        const std::span<ShapedCell> cells = cells_of(first, last);
        ShapedCell& leftmost = run_.right_to_left() ? cells.back() : cells.front();
        leftmost.first_glyph = glyphs_.size();
        leftmost.glyph_count = last - first;
        float pen = 0;
        for (size_t i = first; i < last; ++i) {
            const hb_glyph_position_t& position = positions_[i];
            // HarfBuzz counts y upwards, hence the change of sign.
            glyphs_.push_back(
                {run_.font, infos_[i].codepoint, {pen + scaled(position.x_offset), -scaled(position.y_offset)}});
            pen += scaled(position.x_advance);
        }
        // A ligature's width is shared out evenly: one of 18 over three cells gives each 6.
        for (ShapedCell& cell : cells) cell.advance = pen / static_cast<float>(cells.size());
    }

    float scaled(hb_position_t units) const { return static_cast<float>(units) * scale_; }

    Characters& characters_;
    std::vector<Glyph>& glyphs_;
    Run run_;
    float scale_;
    // Owns the memory that `infos_` and `positions_` look into, so it must not change after
    // shaping.
    std::unique_ptr<hb_buffer_t, FreeWith<hb_buffer_destroy>> buffer_{hb_buffer_create()};
    /// From left to right.
    std::span<const hb_glyph_info_t> infos_;
    std::span<const hb_glyph_position_t> positions_;
};

}  // namespace

ShapedText shape(std::string_view paragraph, const FontList& fonts, const TextStyle& style, Language language) {
    Characters characters(paragraph);
    // Commands and their output read from the left, as they do in a console.
    const Direction direction =
        style.family == FontFamily::Monospace ? Direction::LeftToRight : paragraph_direction(characters.text, language);
    // The levels are worked out on the text after `printable`, which has the same indices as the
    // cells use.
    BidiParagraph bidi(characters.text, direction);
    std::vector<Glyph> glyphs;
    for (const Run& run : split_into_runs(characters, bidi, fonts)) {
        RunShaper(characters, glyphs, run, style.size).hand_glyphs_to_cells();
    }
    for (ShapedCell& cell : characters.cells) {
        // Widened before the letter spacing is added, so that a tab gets the spacing once: a blank
        // of 5 with a spacing of 1 makes 21.
        if (cell.character == '\t') cell.advance *= BLANKS_PER_TAB;
        cell.advance += style.letter_spacing;
    }
    return {direction, std::move(bidi), std::move(characters.cells), std::move(glyphs)};
}

}  // namespace tulm::ui
