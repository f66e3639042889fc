/*
 * Draws a text field, or a text only for reading, and applies the frame's input to it. Both public
 * functions build a `Field` for the length of the call, while `FieldState` stays with the context
 * under the field's name. `run` paints the layout made on construction and then handles the
 * pointer and, with focus, the keyboard. Since input comes after painting, an action asks for
 * another run, in which the text is laid out anew and the caret brought into view.
 */
#include "ui/text_field.h"

#include <algorithm>
#include <utility>

#include "base/text.h"
#include "ui/containers.h"
#include "ui/interaction.h"
#include "ui/text_editor.h"

namespace tulm::ui {
namespace {

constexpr float CARET_WIDTH = 1.5F;
constexpr Duration BLINK_TIME = 530ms;
/// The caret then stays on, so that a window left alone sleeps.
constexpr int BLINKS = 10;

struct FieldState {
    TextEditor editor;
    /// How far a single line is moved to the left.
    float scroll = 0;
    Instant last_action;
    /// The caret has moved, and must be brought into view once the text is laid out anew.
    bool caret_moved = false;
    /// The pointer is dragging the caret.
    bool selecting = false;
};

/// One field in one frame: it draws the text as it stands, and then acts on the frame's input.
class Field {
public:
    /// `editable` is the string behind `text`, or null when the text is only for reading.
    Field(Ui& ui, std::string_view name, std::string_view text, std::string* editable, const FieldOptions& options)
        : ui_(ui),
          context_(ui.context()),
          name_(name),
          editable_(editable),
          options_(options),
          state_(context_.state<FieldState>(named_id(name))),
          width_(options.width == FILL_WIDTH ? ui.available_width() : options.width),
          shown_(text, aligned_layout(options.masked ? ShownText::masked(text) : text), options.masked) {
        // Comes before anything reads the caret, as the text may have become shorter since the
        // last frame.
        editable ? state_.editor.follow(text) : state_.editor.keep_within(text);
    }

    Response run() {
        response_ =
            ui_.interact(ui_.allocate({width_, height()}), Sense::Field, named_id(name_)).cursor(CursorShape::Text);
        paint_frame();
        // Painting also sets `origin_`, which `follow_pointer` needs to turn window positions into
        // text positions.
        is_multi_line() ? show_lines() : show_line();
        follow_pointer();
        if (response_.focused) follow_keyboard();
        return response_;
    }

private:
    // A field of one row that may grow counts as well.
    bool is_multi_line() const { return options_.rows > 1 || options_.max_rows > 1; }
    bool is_right_aligned() const { return ui_.right_to_left() && !options_.left_aligned; }
    float inner_width() const { return std::max(0.0F, width_ - options_.padding.total().x); }

    // The constructor calls this to make `shown_`, so it may use only members declared before that
    // one.
    TextLayout aligned_layout(std::string_view text, bool elide = false) const {
        // The text of a single line gets no width to fit, so that it can run past the field and
        // scroll. Only its hint is fitted.
        const TextFit fit = is_multi_line() || elide ? TextFit{inner_width(), !is_multi_line()} : TextFit{};
        TextLayout layout = context_.layout(text, options_.style, fit);
        // A text wider than the field is aligned within its own width: 260 in a field of 200 uses
        // 260.
        layout.align(std::max(inner_width(), layout.size.x), is_right_aligned());
        return layout;
    }

    float height() const {
        const TextLayout& layout = shown_.layout();
        // A `max_rows` below `rows` counts as `rows`, since `clamp` needs its bounds in order.
        // With 2 and 6, one line gives 2 rows, four give 4 and nine give 6.
        const int rows = std::clamp(static_cast<int>(layout.lines.size()), options_.rows,
                                    std::max(options_.rows, options_.max_rows));
        return layout.line_height * static_cast<float>(rows) + options_.padding.total().y;
    }

    void paint_frame() const {
        const Stroke idle{1, response_.hovered && editable_ ? colours::ACCENT : colours::WIDGET_BORDER};
        ui_.painter().frame(response_.rect, {colours::FIELD, response_.focused ? ACTIVE_BORDER : idle, WIDGET_RADIUS});
    }

    void show_line() {
        const float hidden = shown_.layout().size.x - inner_width();
        const float caret = shown_.caret(state_.editor.caret()).min.x;
        const float resting = shown_.reads_leftwards(0) ? hidden : 0;
        // Moves no further than the caret needs. With an inner width of 100 and the caret at 130,
        // the scroll must lie between 30 and 130, so 0 becomes 30 and 50 stays. Without focus, the
        // field goes back to where its text begins.
        state_.scroll = response_.focused ? std::clamp(state_.scroll, caret - inner_width(), caret) : resting;
        // Leaves no gap behind the text when it has become shorter.
        state_.scroll = std::clamp(state_.scroll, 0.0F, hidden);
        const Rect inside = response_.rect.inside(options_.padding);
        origin_ = inside.min - Vec2{state_.scroll, 0};
        // The clip reaches a caret's width into the padding, or a caret at either end would be cut
        // off.
        paint_text(ui_.painter().clipped(response_.rect.inside({options_.padding.x - CARET_WIDTH, 1})));
    }

    void show_lines() {
        // Leaves out the frame's border at the top and bottom; the padding below is smaller by the
        // same 1, so the text stays where the padding puts it.
        const Rect view = response_.rect.inside({0, 1});
        const ScrollOptions scrolling{.min_height = view.height(),
                                      .stick_to_end = editable_ == nullptr,
                                      .padding = {options_.padding.x, options_.padding.y - 1}};
        ui_.place(view, [&](Ui& inside) {
            scroll_area(inside, name_, scrolling, [&](Ui& page) {
                origin_ = page.allocate(shown_.layout().size).min;
                paint_text(page.painter());
            });
        });
    }

    void paint_text(const Painter& painter) {
        const TextEditor& editor = state_.editor;
        if (shown_.text().empty()) painter.text(origin_, aligned_layout(ui_.text(options_.hint), true), colours::HINT);
        if (response_.focused) {
            for (const Rect piece : shown_.selection(editor.selection_begin(), editor.selection_end())) {
                painter.fill(piece.moved(origin_), colours::SELECTION);
            }
        }
        painter.text(origin_, shown_.layout(), options_.style.colour);

        const Rect caret = shown_.caret(editor.caret()).moved(origin_);
        // Asked for once per move, so that the caret doesn't pull the view back while the user
        // scrolls elsewhere.
        if (std::exchange(state_.caret_moved, false)) context_.interaction().to_reveal = caret;
        // `caret_is_on` comes last because it also asks for repaints, which only a focused,
        // editable field needs.
        if (response_.focused && editable_ && caret_is_on())
            painter.fill(caret.inside({-CARET_WIDTH / 2, 1}), colours::ACCENT);
    }

    bool caret_is_on() const {
        const Duration idle = context_.now() - state_.last_action;
        if (!context_.window().has_focus()) return false;
        // After 5.3 seconds no more repaints are asked for. Before that, an idle time of 700 ms is
        // in the second, dark phase, and the next repaint is due in 360 ms.
        if (idle >= BLINKS * BLINK_TIME) return true;
        context_.repaint_after(BLINK_TIME - idle % BLINK_TIME);
        return idle / BLINK_TIME % 2 == 0;
    }

    // Starting the blink time again also makes the caret visible right after it has moved or
    // typed.
    void note_action() {
        state_.last_action = context_.now();
        state_.caret_moved = true;
        context_.run_again();
    }

    void follow_pointer() {
        const Interaction& interaction = context_.interaction();
        TextEditor& editor = state_.editor;
        if (interaction.was_tabbed_to(response_.id) && !is_multi_line()) editor.select(0, shown_.text().size());

        for (const WindowEvent& event : response_.pointer_events()) {
            const auto* button = std::get_if<ButtonChanged>(&event);
            const auto* moved = std::get_if<PointerMoved>(&event);
            if (button && response_.pressed) {
                press_at(shown_.offset_at(button->position - origin_), interaction.press_count(),
                         button->modifiers.shift);
            } else if (moved && state_.selecting) {
                // Extends from the anchor that the press has set.
                editor.move_caret(shown_.offset_at(moved->position - origin_), true);
                note_action();
            }
        }
        // Comes after the events, so that moves in the frame of the release still count.
        if (!response_.held) state_.selecting = false;
    }

    // One press places the caret, two select a word, and more select a line. Only a single press
    // starts a drag, or a slight move of the pointer would undo the selection of a word or line.
    void press_at(size_t offset, int count, bool extend) {
        TextEditor& editor = state_.editor;
        if (count == 1) editor.move_caret(offset, extend);
        if (count == 2) editor.select(shown_.word_start(offset), shown_.word_end(offset));
        if (count > 2) editor.select(shown_.line_start(offset), shown_.line_end(offset));
        state_.selecting = count == 1;
        note_action();
    }

    void follow_keyboard() {
        // A frame has at most one such event, so the layout is still that of the text when it is acted on. Ctrl with
        // Alt is the AltGr of many layouts, which types and is no shortcut.
        for (const WindowEvent& event : context_.events()) {
            if (const auto* typed = std::get_if<CharacterTyped>(&event); typed && editable_) {
                change([&] { insert(to_utf8(std::u32string_view(&typed->character, 1))); });
            } else if (const auto* key = std::get_if<KeyChanged>(&event); key && key->pressed && !key->modifiers.alt) {
                press_key(*key);
            }
        }
    }

    void press_key(const KeyChanged& press) {
        const auto [ctrl, shift, alt] = press.modifiers;
        const bool cuts = (ctrl && press.key == KeyCode::X) || (shift && press.key == KeyCode::Delete);
        const bool copies = ctrl && (press.key == KeyCode::C || press.key == KeyCode::Insert);
        const bool pastes = (ctrl && press.key == KeyCode::V) || (shift && press.key == KeyCode::Insert);
        const std::string_view selected = state_.editor.selected(shown_.text());
        // Has to happen before the edit, as `selected` looks into the string that a cut changes.
        // In a masked field a cut erases without touching the clipboard.
        if ((cuts || copies) && !selected.empty() && !options_.masked) context_.window().set_clipboard_text(selected);

        const size_t caret = state_.editor.caret();
        state_.editor.navigate(press, shown_);
        if (state_.editor.caret() != caret) note_action();
        // A text only for reading can be navigated, selected and copied, but goes no further.
        if (!editable_) return;

        // With `enter_submits`, Shift+Enter still breaks the line in a field of several lines.
        if (press.key == KeyCode::Enter && (!is_multi_line() || (options_.enter_submits && !shift))) {
            response_.submitted = true;
        } else if (press.key == KeyCode::Enter) {
            change([&] { insert("\n"); });
        } else if (pastes) {
            change([&] { insert(context_.window().clipboard_text()); });
        } else if (cuts) {
            // Taken before `edit`, so that Shift+Delete without a selection does nothing instead
            // of erasing the next cell.
            change([&] { insert(""); });
        } else {
            change([&] { state_.editor.edit(press, shown_, *editable_); });
        }
    }

    void insert(std::string_view piece) {
        state_.editor.insert(*editable_, piece, {is_multi_line(), options_.max_length});
    }

    // Compares whole texts because an edit may come to nothing, such as typing at the length limit
    // or undoing with no history.
    void change(auto edit) {
        const std::string before = *editable_;
        edit();
        response_.changed = *editable_ != before;
        if (response_.changed) note_action();
    }

    Ui& ui_;
    Context& context_;
    std::string_view name_;
    std::string* editable_;
    // Belongs to the caller, so a `Field` must not outlive the call that makes it.
    const FieldOptions& options_;
    FieldState& state_;
    float width_;
    // Looks into the caller's string, so its text and offsets no longer hold once `change` has
    // edited that string.
    ShownText shown_;
    Response response_;
    /// Where the text's top left corner is in the window.
    Vec2 origin_;
};

}  // namespace

Response text_field(Ui& ui, std::string_view name, std::string& text, const FieldOptions& options) {
    return Field(ui, name, text, &text, options).run();
}

Response output_view(Ui& ui, std::string_view name, std::string_view text, int rows, int max_rows) {
    // At least two for `max_rows` makes the view one of several lines even when a single row is
    // asked for, so that it wraps and scrolls.
    const FieldOptions options{
        .style = MONOSPACE_TEXT, .rows = rows, .max_rows = std::max(max_rows, 2), .left_aligned = true};
    return Field(ui, name, text, nullptr, options).run();
}

}  // namespace tulm::ui
