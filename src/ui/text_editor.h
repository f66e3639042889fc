// The caret, the selection and the undo history of a text field, and what keys and clicks do to them.
#pragma once

#include <algorithm>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "platform/window_events.h"
#include "ui/text_layout.h"

namespace tulm::ui {

/// A field's text as it is shown. Offsets are those of the text itself, also when dots stand in for it.
class ShownText {
public:
    /// What to lay out for `text`.
    [[nodiscard]] static std::string masked(std::string_view text);

    ShownText(std::string_view text, TextLayout layout, bool masked)
        : text_(text), layout_(std::move(layout)), masked_(masked) {}

    [[nodiscard]] std::string_view text() const { return text_; }
    [[nodiscard]] const TextLayout& layout() const { return layout_; }

    [[nodiscard]] Rect caret(size_t offset) const { return layout_.caret(to_shown(offset)); }
    [[nodiscard]] std::vector<Rect> selection(size_t begin, size_t end) const {
        return layout_.selection(to_shown(begin), to_shown(end));
    }
    [[nodiscard]] size_t offset_at(Vec2 position) const { return to_text(layout_.offset_at(position)); }
    [[nodiscard]] size_t next_cell(size_t offset) const { return to_text(layout_.next_offset(to_shown(offset))); }
    [[nodiscard]] size_t previous_cell(size_t offset) const {
        return to_text(layout_.previous_offset(to_shown(offset)));
    }
    /// Masked text is one word, so that the caret gives no blanks away.
    [[nodiscard]] size_t word_start(size_t offset) const;
    [[nodiscard]] size_t word_end(size_t offset) const;
    [[nodiscard]] size_t previous_word(size_t offset) const;
    [[nodiscard]] size_t next_word(size_t offset) const;
    [[nodiscard]] size_t line_start(size_t offset) const { return to_text(line_at(offset).begin()); }
    [[nodiscard]] size_t line_end(size_t offset) const;
    [[nodiscard]] bool reads_leftwards(size_t offset) const { return line_at(offset).paragraph->right_to_left; }

private:
    [[nodiscard]] const TextLayout::Line& line_at(size_t offset) const {
        return layout_.lines[layout_.line_of(to_shown(offset))];
    }
    [[nodiscard]] size_t to_shown(size_t offset) const;
    [[nodiscard]] size_t to_text(size_t shown_offset) const;

    std::string_view text_;
    TextLayout layout_;
    bool masked_;
};

struct EditLimits {
    bool multi_line = false;
    /// In characters.
    size_t max_length = std::numeric_limits<size_t>::max();
};

class TextEditor {
public:
    /// Call first in every frame. When the owner has changed the text, the history ends and the caret goes to the end.
    void follow(std::string_view text);
    /// Instead of `follow`, for a text that only its owner changes: keeps the selection as far as it can.
    void keep_within(std::string_view text);

    [[nodiscard]] size_t caret() const { return caret_; }
    [[nodiscard]] size_t selection_begin() const { return std::min(caret_, anchor_); }
    [[nodiscard]] size_t selection_end() const { return std::max(caret_, anchor_); }
    [[nodiscard]] std::string_view selected(std::string_view text) const {
        return text.substr(selection_begin(), selection_end() - selection_begin());
    }

    void select(size_t anchor, size_t caret);
    void move_caret(size_t offset, bool extend) { select(extend ? anchor_ : offset, offset); }
    /// Acts on the arrows, Home, End, the page keys and Ctrl+A. Left and Right step through the text in its logical
    /// order, the way its paragraph reads, as they do elsewhere in Windows.
    void navigate(const platform::KeyChanged& press, const ShownText& shown);

    /// Puts `piece` in place of the selection, without control characters and as far as the limits allow.
    void insert(std::string& text, std::string_view piece, const EditLimits& limits);
    /// Acts on Backspace, Delete, Ctrl+Z and Ctrl+Y. `shown` shows `text`, and is out of date afterwards.
    void edit(const platform::KeyChanged& press, const ShownText& shown, std::string& text);

private:
    struct Version {
        std::string text;
        size_t caret;
    };

    void erase_towards(size_t offset, std::string& text);
    void restore(std::string& text, std::vector<Version>& from, std::vector<Version>& to);

    size_t caret_ = 0;
    /// The end of the selection that stays put.
    size_t anchor_ = 0;
    /// The text as this editor last left it.
    std::string known_;
    std::vector<Version> undo_;
    std::vector<Version> redo_;
    /// Letters typed in a row are undone together.
    bool typing_ = false;
};

}  // namespace tulm::ui
