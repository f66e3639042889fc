/*
 * Edits a string that its owner keeps, holding only the caret, the anchor, a copy of the text as
 * last left and two stacks of whole versions. The editor changes the text through `insert`, which
 * erasing uses too, and `restore`; both update `known_`, or `follow` would take the edit for the
 * owner's and drop the history. `ShownText` translates between offsets in the text and in what is
 * laid out. Offsets count bytes, while limits and dots count characters.
 */
#include "ui/text_editor.h"

#include "base/text.h"

namespace tulm::ui {
namespace {

using platform::KeyCode;

constexpr std::string_view MASK = "•";
constexpr std::string_view BLANKS = " \t\r\n";
constexpr size_t UNDO_DEPTH = 100;
constexpr float LINES_PER_PAGE = 10;

bool is_control(char32_t character) {
    return character < 0x20 || (character >= 0x7F && character < 0xA0);
}

/// In a field of one line, line breaks and tabs become blanks, and a break at the end is dropped.
std::string typeable(std::string_view piece, bool multi_line) {
    // A piece of nothing but breaks finds no position, and `npos + 1` is 0, which leaves it empty.
    // "a\r\nb\r\n" ends up as "a b".
    if (!multi_line) piece = piece.substr(0, piece.find_last_not_of("\r\n") + 1);
    std::string kept;
    for (const char32_t character : to_utf32(piece)) {
        // Tested before `is_control`, which holds for both of these. A carriage return does fall
        // through to it and is dropped.
        if (character == '\n' || character == '\t') {
            append_char(kept, multi_line ? character : ' ');
        } else if (!is_control(character)) {
            append_char(kept, character);
        }
    }
    return kept;
}

}  // namespace

std::string ShownText::masked(std::string_view text) {
    std::string dots;
    for (size_t left = char_count(text); left > 0; --left) dots += MASK;
    return dots;
}

// With no blank before the offset, `npos + 1` gives 0. In "ab cd", offset 4 finds the blank at 2
// and returns 3.
size_t ShownText::word_start(size_t offset) const {
    return masked_ ? 0 : text_.substr(0, offset).find_last_of(BLANKS) + 1;
}

// `npos` is the largest `size_t`, so the minimum turns "not found" into the end of the text.
size_t ShownText::word_end(size_t offset) const {
    return masked_ ? text_.size() : std::min(text_.find_first_of(BLANKS, offset), text_.size());
}

// Skips the blanks before the offset first: in "ab cd  ", offset 7 goes to 5 and then to 3.
size_t ShownText::previous_word(size_t offset) const {
    return word_start(text_.substr(0, offset).find_last_not_of(BLANKS) + 1);
}

size_t ShownText::next_word(size_t offset) const {
    return std::min(text_.find_first_not_of(BLANKS, word_end(offset)), text_.size());
}

size_t ShownText::line_end(size_t offset) const {
    // Aims past the edge where the line's reading ends, at the caret's height, and lets the layout
    // find the nearest offset.
    const float beyond_the_end = reads_leftwards(offset) ? -1 : layout_.size.x + 1;
    return offset_at({beyond_the_end, caret(offset).centre().y});
}

// A dot is three bytes in UTF-8: offset 3 in "aéb" has two characters before it and becomes 6, and
// `to_text` leads back from 6 to 3.
size_t ShownText::to_shown(size_t offset) const {
    return masked_ ? char_count(text_.substr(0, offset)) * MASK.size() : offset;
}

size_t ShownText::to_text(size_t shown_offset) const {
    return masked_ ? first_chars(text_, shown_offset / MASK.size()).size() : shown_offset;
}

void TextEditor::follow(std::string_view text) {
    if (text == known_) return;
    *this = {};
    known_ = text;
    move_caret(text.size(), false);
}

void TextEditor::keep_within(std::string_view text) {
    select(first_bytes(text, anchor_).size(), first_bytes(text, caret_).size());
}

// Every move of the caret ends a row of typed letters here, which is why `insert` sets `typing_`
// only after moving it.
void TextEditor::select(size_t anchor, size_t caret) {
    anchor_ = anchor;
    caret_ = caret;
    typing_ = false;
}

void TextEditor::navigate(const platform::KeyChanged& press, const ShownText& shown) {
    const auto [ctrl, shift, alt] = press.modifiers;
    const auto step = [&](bool forwards) {
        if (ctrl) return forwards ? shown.next_word(caret_) : shown.previous_word(caret_);
        // A plain step with a selection only collapses it to the edge on that side.
        if (!shift && caret_ != anchor_) return forwards ? selection_end() : selection_begin();
        return forwards ? shown.next_cell(caret_) : shown.previous_cell(caret_);
    };
    const auto lines_down = [&](float lines) {
        return shown.offset_at(shown.caret(caret_).centre() + Vec2{0, lines * shown.layout().line_height});
    };
    switch (press.key) {
        case KeyCode::Left: return move_caret(step(shown.reads_leftwards(caret_)), shift);
        case KeyCode::Right: return move_caret(step(!shown.reads_leftwards(caret_)), shift);
        case KeyCode::Up: return move_caret(lines_down(-1), shift);
        case KeyCode::Down: return move_caret(lines_down(1), shift);
        case KeyCode::PageUp: return move_caret(lines_down(-LINES_PER_PAGE), shift);
        case KeyCode::PageDown: return move_caret(lines_down(LINES_PER_PAGE), shift);
        case KeyCode::Home: return move_caret(ctrl ? 0 : shown.line_start(caret_), shift);
        case KeyCode::End: return move_caret(ctrl ? shown.text().size() : shown.line_end(caret_), shift);
        case KeyCode::A:
            if (ctrl) select(0, shown.text().size());
            return;
        default: return;
    }
}

void TextEditor::insert(std::string& text, std::string_view piece, const EditLimits& limits) {
    const size_t replaced = selected(text).size();
    const size_t kept = char_count(text) - char_count(selected(text));
    const std::string wanted = typeable(piece, limits.multi_line);
    // With a limit of 5 and "bc" selected in "abcd", two characters are kept and three may be
    // added. The inner minimum stops the subtraction from wrapping when the text is already over
    // the limit.
    const std::string_view added = first_chars(wanted, limits.max_length - std::min(kept, limits.max_length));
    if (added.empty() && replaced == 0) return;

    const bool is_letter = char_count(added) == 1 && !BLANKS.contains(added.front());
    // Typing "ab c" saves "", "ab" and "ab ", so undoing takes back the "c", then the blank, then
    // the word.
    if (!(typing_ && is_letter)) {
        if (undo_.size() == UNDO_DEPTH) undo_.erase(undo_.begin());
        undo_.push_back({text, caret_});
    }
    redo_.clear();
    known_ = text.replace(selection_begin(), replaced, added);
    move_caret(selection_begin() + added.size(), false);
    typing_ = is_letter;
}

void TextEditor::edit(const platform::KeyChanged& press, const ShownText& shown, std::string& text) {
    const auto [ctrl, shift, alt] = press.modifiers;
    // The sum is zero only when both ends are at the start, with nothing to erase.
    if (press.key == KeyCode::Backspace && caret_ + anchor_ > 0) {
        // One character, not one cell: a vowel mark can be taken back without its letter.
        erase_towards(ctrl ? shown.previous_word(caret_) : first_bytes(text, caret_ - 1).size(), text);
    } else if (press.key == KeyCode::Delete) {
        erase_towards(ctrl ? shown.next_word(caret_) : shown.next_cell(caret_), text);
    } else if (ctrl && press.key == KeyCode::Z && !shift) {
        restore(text, undo_, redo_);
    } else if (ctrl && (press.key == KeyCode::Y || press.key == KeyCode::Z)) {
        // Ctrl+Shift+Z gets here because the branch above turns Shift away.
        restore(text, redo_, undo_);
    }
}

// Without a selection it makes one up to `offset`. If that is the caret itself, as for Delete at
// the end, `insert` finds nothing to do and saves no version.
void TextEditor::erase_towards(size_t offset, std::string& text) {
    if (caret_ == anchor_) select(offset, caret_);
    insert(text, "", {});
}

// Undo and redo are the same move with the stacks exchanged: the present text goes onto `to`, and
// the top of `from` takes its place.
void TextEditor::restore(std::string& text, std::vector<Version>& from, std::vector<Version>& to) {
    if (from.empty()) return;
    to.push_back({text, caret_});
    known_ = text = from.back().text;
    move_caret(from.back().caret, false);
    from.pop_back();
}

}  // namespace tulm::ui
