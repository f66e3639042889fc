// Decides which widget the pointer and the keyboard belong to. A frame's events are matched against the widgets of
// the frame before, which is what the user saw, so a widget learns of its click while it is being made.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "ui/ui.h"

namespace tulm::ui {

struct Widget {
    Id id = Id::None;
    /// The part that shows.
    Rect rect;
    Layer layer = Layer::Window;
    Sense sense = Sense::Hover;
};

class Interaction {
public:
    void begin_frame(std::span<const WindowEvent> events, Instant now);

    /// Adds a widget to this frame, above the earlier ones of its layer, and tells what happened to it.
    [[nodiscard]] Response add(const Widget& widget);

    [[nodiscard]] std::span<const WindowEvent> events() const { return events_; }
    [[nodiscard]] std::vector<WindowEvent> events_for(Id id) const;

    /// Where the pointer is, or was last seen.
    [[nodiscard]] Vec2 pointer() const { return pointer_; }
    [[nodiscard]] bool is_dragging() const { return buttons_down_ != 0; }
    /// 1 for a single press, 2 for the second of a double click, and so on.
    [[nodiscard]] int press_count() const { return press_count_; }
    /// Whether the pointer is inside `rect`, with no higher layer in between.
    [[nodiscard]] bool is_over(Rect rect, Layer layer) const;

    /// The layer of the topmost menu or dialog. No widget below it can have the keyboard.
    [[nodiscard]] Layer keyboard_layer() const { return keyboard_layer_; }
    /// For a widget of this frame. False if it cannot have the keyboard now.
    bool focus(Id id);
    /// Whether Tab brought the keyboard to this widget in this frame.
    [[nodiscard]] bool was_tabbed_to(Id id) const { return tabbed_ && id == focused_; }
    void suspend_navigation() { navigation_suspended_ = true; }

    [[nodiscard]] Layer next_dialog_layer();

    /// This frame's turn of the wheel. The innermost scroll area that can follow it sets it to zero.
    Vec2 wheel;
    /// What the scroll areas around the current widget should bring into view.
    std::optional<Rect> to_reveal;

private:
    [[nodiscard]] const Widget* widget_at(Vec2 position) const;
    [[nodiscard]] Id pointer_target() const;
    void drop_stale_focus();
    /// Follows one event, and returns the widget that it belongs to.
    Id route(const WindowEvent& event, Instant now);
    void handle(const ButtonChanged& change, Instant now);
    void press(const Widget* widget, Instant now);
    void handle(const KeyChanged& change);
    void move_focus(bool backwards);

    std::vector<Widget> shown_;
    std::vector<Widget> building_;
    std::vector<WindowEvent> events_;
    /// The widget that each of `events_` belongs to.
    std::vector<Id> targets_;

    Vec2 pointer_;
    bool pointer_inside_ = false;
    Layer pointer_layer_ = Layer::Window;
    Id hovered_ = Id::None;
    /// One bit for each button. While any is set, the pointer stays with `captured_`.
    unsigned buttons_down_ = 0;
    Id captured_ = Id::None;
    Id pressed_ = Id::None;
    Id held_ = Id::None;
    Id clicked_ = Id::None;
    Vec2 last_press_position_;
    Instant last_press_time_;
    int press_count_ = 0;

    Id focused_ = Id::None;
    bool tabbed_ = false;
    bool navigation_suspended_ = false;
    Layer keyboard_layer_ = Layer::Window;
    int dialogs_ = 0;
};

}  // namespace tulm::ui
