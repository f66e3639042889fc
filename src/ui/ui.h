// A region of the window into which widgets are laid out, one after the other. This is the one place that mirrors
// for Arabic: "leading" is the side where reading starts, "trailing" the other.
//
//     ui.row([&](Ui& row) {
//         row.trailing([&](Ui& end) { send = button(end, TextKey::Send, PRIMARY_BUTTON).clicked; });
//         text_field(row, "chat", input, {.hint = TextKey::TypeMessage});  // takes what is left
//     });
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/i18n.h"
#include "ui/context.h"
#include "ui/geometry.h"
#include "ui/id.h"
#include "ui/painter.h"
#include "ui/theme.h"

namespace tulm::ui {

/// An argument that is either a key of the text table or logical text, which is shown as it is. Like a string view,
/// it does not own the text.
class Text {
public:
    Text() = default;
    Text(TextKey key) : value_(key) {}
    Text(std::string_view text) : value_(text) {}
    Text(const std::string& text) : value_(std::string_view(text)) {}
    Text(const char* text) : value_(std::string_view(text)) {}

    std::string_view in(Language language) const {
        const auto* key = std::get_if<TextKey>(&value_);
        return key ? ui_text(language, *key) : std::get<std::string_view>(value_);
    }

private:
    std::variant<std::string_view, TextKey> value_;
};

/// What an area reacts to. Where areas overlap, the pointer goes to the one made last.
enum class Sense : uint8_t {
    /// Only tells whether it is hovered, and leaves the pointer to what lies under it.
    Hover,
    /// Clicks and drags.
    Pointer,
    /// Also reached with Tab, and clicked with Enter or Space.
    Button,
    /// Takes the keyboard when it is pressed or reached with Tab.
    Field,
};

/// What the user did to a widget in this frame.
struct Response {
    Context* context = nullptr;
    Id id = Id::None;
    Rect rect{};
    /// Like `hovered`, but also for a disabled widget.
    bool under_pointer = false;
    bool hovered = false;
    /// The primary button went down on it in this frame.
    bool pressed = false;
    /// The primary button went down on it and has not come up, wherever the pointer is now.
    bool held = false;
    bool clicked = false;
    bool focused = false;
    /// The user changed the widget's value.
    bool changed = false;
    /// Enter was pressed in a text field, which keeps the keyboard.
    bool submitted = false;

    /// Shows `text`, unless it is empty, once the pointer has rested on the widget.
    const Response& tooltip(Text text) const;
    /// Sets the pointer's shape while the widget is hovered.
    const Response& cursor(CursorShape shape) const;
    void request_focus() const;
    /// The frame's pointer events that are this widget's, in order: those over it and not over a menu, a dialog or a
    /// later widget; all from a press on it until the release; and `PointerLeft`.
    std::vector<WindowEvent> pointer_events() const;
};

using Content = std::function<void(Ui&)>;

struct RowOptions {
    /// Items that do not fit go on to a new line.
    bool wrap = false;
    float min_height = 0;
    /// Between items, and between lines.
    Vec2 spacing = ITEM_SPACING;
};

enum class Edge : uint8_t { Top, Bottom, Leading, Trailing };

/// Either a column, whose items stand at the leading side, or a row, whose items are centred vertically.
class Ui {
public:
    /// A column in `bounds` that draws with `painter`.
    Ui(Context& context, Painter painter, Id id, Rect bounds);

    Context& context() const { return *context_; }
    const Painter& painter() const { return painter_; }
    Language language() const { return context_->language(); }
    bool right_to_left() const { return is_right_to_left(language()); }
    std::string_view text(Text text) const { return text.in(language()); }
    bool is_enabled() const { return enabled_; }
    bool is_row() const { return row_.has_value(); }

    /// The whole region. One that grows with its content reaches as far down as its parent.
    Rect bounds() const { return bounds_; }
    /// The room left on the current line, and below its top.
    float available_width() const;
    float available_height() const;
    /// How wide the next item may be: in a wrapping row that is a whole line.
    float max_item_width() const;
    /// What the items so far take up, from the top leading corner.
    Vec2 used_size() const { return used_; }

    /// The point `offset.x` from the leading edge of `rect` and `offset.y` below its top, and its counterpart.
    Vec2 from_leading(Rect rect, Vec2 offset) const;
    Vec2 from_trailing(Rect rect, Vec2 offset) const;
    /// For `Painter::text`: the middle of the text's leading edge.
    Vec2 leading_anchor() const { return right_to_left() ? anchor::RIGHT : anchor::LEFT; }

    /// Takes room for the next item. The width may be `FILL_WIDTH`.
    Rect allocate(Vec2 size);
    /// Room between two items, on top of the spacing.
    void space(float points);
    void set_spacing(Vec2 spacing) { spacing_ = spacing; }
    /// Takes a strip off an edge of a column and returns it. The items that follow get the rest.
    Rect cut(Edge edge, float extent);

    /// Makes any rectangle react, without taking room. Widgets are told apart by their order and by `name`.
    Response interact(Rect rect, Sense sense, std::string_view name = {});
    Response interact(Rect rect, Sense sense, Id id);
    /// Takes room for a widget that the caller paints.
    Response area(Vec2 size, Sense sense, std::string_view name = {}) { return interact(allocate(size), sense, name); }
    /// A new ID, the same in every frame as long as the items before it stay the same.
    Id next_id() { return child_id(id_, children_++); }

    // Each of these is one item of this region, as large as its content, and returns where it stands.

    Rect row(const Content& content) { return row({}, content); }
    Rect row(const RowOptions& options, const Content& content);
    Rect column(const Content& content);
    /// A column of exactly this width.
    Rect column(float width, const Content& content);
    /// Columns of equal width side by side, the first at the leading edge.
    Rect columns(const std::vector<Content>& contents, float gap = ITEM_SPACING.x);

    /// In a row: items that fill from the trailing edge inwards. Called first, it leaves the rest of the row to the
    /// other items. In a wrapping row it comes last, and takes a new line if it must.
    void trailing(const Content& content);
    /// Items of this region that are greyed and do not react unless `enabled`.
    void enabled_if(bool enabled, const Content& content);
    /// A column in any rectangle, which takes no room here. Returns the size of its content.
    Vec2 place(Rect rect, const Content& content);
    /// The same with an ID of the caller's choice, drawn only inside `clip`.
    Vec2 place(Id id, Rect rect, Rect clip, const Content& content);

    /// One item whose size is known only once it is drawn. `draw` gets the size and place that it had in the last
    /// frame, and the room it may use, and returns its size. When that differs the frame is run again.
    Rect measured(const std::function<Vec2(Rect last, Rect room)>& draw);
    /// Stores a size for the next frame, and has this one run again if it was drawn with another.
    void remember(Vec2& last, Vec2 size) const;

private:
    struct RowState {
        RowOptions options;
        /// Fills from the trailing edge.
        bool reversed = false;
        uint64_t line = 0;
        float line_height = 0;
        /// What the trailing items took of the current line.
        float reserved = 0;
    };

    Ui child(Id id, Rect bounds) const;
    Vec2 run_row(Id id, Rect bounds, const RowState& row, const Content& content) const;
    bool fills_leftwards() const;
    void wrap_for(float width);
    void end_line();
    Vec2& last_line_size() const;
    Rect next_slot(Vec2 size) const;
    void advance(Vec2 size);

    Context* context_;
    Painter painter_;
    Id id_;
    Rect bounds_;
    Vec2 spacing_ = ITEM_SPACING;
    /// Where the next item starts: x along the direction of filling, y from the top.
    Vec2 cursor_;
    Vec2 used_;
    std::optional<RowState> row_;
    uint64_t children_ = 0;
    uint64_t widgets_ = 0;
    bool enabled_ = true;
};

}  // namespace tulm::ui
