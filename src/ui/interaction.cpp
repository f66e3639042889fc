/*
 * Follows the pointer and the keyboard through a frame's events and tells each widget the outcome
 * when it is added. `begin_frame` has to run before the first `add`: it makes the list built so
 * far the one to search, routes the events in order and then settles what is hovered. `add`
 * compares IDs with that result and collects the list for the next frame. The pointer's position,
 * held buttons and focus carry over between frames, while presses, clicks and the wheel last for
 * one.
 */
#include "ui/interaction.h"

#include <algorithm>
#include <utility>

#include "base/utility.h"

namespace tulm::ui {
namespace {

constexpr Duration DOUBLE_CLICK_TIME = 500ms;
constexpr float DOUBLE_CLICK_DISTANCE = 4;

// Null if there is no such widget. The pointer leads into the vector, so it is good only until
// that changes.
const Widget* find_widget(const std::vector<Widget>& widgets, Id id) {
    const auto found = std::ranges::find(widgets, id, &Widget::id);
    return found == widgets.end() ? nullptr : &*found;
}

bool takes_keyboard(const Widget& widget, Layer keyboard_layer) {
    return (widget.sense == Sense::Button || widget.sense == Sense::Field) && widget.layer >= keyboard_layer;
}

}  // namespace

void Interaction::begin_frame(std::span<const WindowEvent> events, Instant now) {
    shown_ = std::exchange(building_, {});
    events_.assign(events.begin(), events.end());
    targets_.clear();
    pressed_ = clicked_ = Id::None;
    tabbed_ = false;
    dialogs_ = 0;
    wheel = {};
    to_reveal.reset();
    // Needs the new `shown_`, and must come before the routing, which checks keys against the
    // keyboard layer found here.
    drop_stale_focus();

    // One target is stored for each event, so that both lists share their indices; `events_for`
    // relies on that.
    for (const WindowEvent& event : events) targets_.push_back(route(event, now));
    // Cleared only now, because both the focus check and the key handling above read it. A widget
    // that still wants the keys has to ask again in this frame.
    navigation_suspended_ = false;

    const Widget* top = widget_at(pointer_);
    // During a drag the target is the captured widget, so dragging from one button onto another
    // highlights neither; moving back highlights the first again.
    hovered_ = top && top->id == pointer_target() ? top->id : Id::None;
    pointer_layer_ = top ? top->layer : Layer::Window;
}

Response Interaction::add(const Widget& widget) {
    // Such a widget is not put on the list, so it can't take the pointer from others. It is judged
    // by its place in this frame, not the last.
    if (widget.sense == Sense::Hover) {
        const bool over = !is_dragging() && is_over(widget.rect, widget.layer);
        return {.id = widget.id, .under_pointer = over, .hovered = over};
    }
    building_.push_back(widget);
    return {.id = widget.id,
            .under_pointer = hovered_ == widget.id,
            .hovered = hovered_ == widget.id,
            .pressed = pressed_ == widget.id,
            .held = held_ == widget.id,
            .clicked = clicked_ == widget.id,
            .focused = focused_ == widget.id};
}

std::vector<WindowEvent> Interaction::events_for(Id id) const {
    std::vector<WindowEvent> found;
    for (size_t i = 0; i < events_.size(); ++i) {
        // The pointer's leaving has no target, but whoever asks is told of it.
        if (targets_[i] == id || std::holds_alternative<PointerLeft>(events_[i])) found.push_back(events_[i]);
    }
    return found;
}

bool Interaction::is_over(Rect rect, Layer layer) const {
    return pointer_inside_ && layer >= pointer_layer_ && rect.contains(pointer_);
}

bool Interaction::focus(Id id) {
    // Looks among this frame's widgets, so the widget must have been added before the call. On
    // failure the focus stays where it was.
    const Widget* widget = find_widget(building_, id);
    if (!widget || !takes_keyboard(*widget, keyboard_layer_)) return false;
    focused_ = id;
    return true;
}

Layer Interaction::next_dialog_layer() {
    // Each call in a frame gives the next layer up, so a dialog opened later lies above the
    // earlier ones. Once the layers run out, further dialogs share the last.
    return std::min(static_cast<Layer>(std::to_underlying(Layer::FirstDialog) + dialogs_++), Layer::LastDialog);
}

const Widget* Interaction::widget_at(Vec2 position) const {
    if (!pointer_inside_) return nullptr;
    const Widget* top = nullptr;
    for (const Widget& widget : shown_) {
        // With `>=` the later of two overlapping widgets in a layer wins.
        if (widget.rect.contains(position) && (!top || widget.layer >= top->layer)) top = &widget;
    }
    return top;
}

Id Interaction::route(const WindowEvent& event, Instant now) {
    const auto point_at = [&](Vec2 position) {
        pointer_ = position;
        pointer_inside_ = true;
        return pointer_target();
    };
    return std::visit(Overloaded{
                          [&](const PointerMoved& moved) { return point_at(moved.position); },
                          [&](const ButtonChanged& change) {
                              // Taken before `handle` clears the button, so that the release which
                              // ends a drag still goes to the widget where the drag began.
                              const Id target = point_at(change.position);
                              handle(change, now);
                              return target;
                          },
                          [&](const WheelTurned& turn) {
                              wheel = turn.lines;
                              return pointer_target();
                          },
                          [&](const PointerLeft&) {
                              pointer_inside_ = false;
                              return Id::None;
                          },
                          [&](const KeyChanged& change) {
                              handle(change);
                              return Id::None;
                          },
                          [](const auto&) { return Id::None; },
                      },
                      event);
}

Id Interaction::pointer_target() const {
    if (is_dragging()) return captured_;
    const Widget* widget = widget_at(pointer_);
    return widget ? widget->id : Id::None;
}

void Interaction::drop_stale_focus() {
    keyboard_layer_ = Layer::Window;
    for (const Widget& widget : shown_) {
        // Floating areas don't count, so one of them leaves the keyboard to the widgets below it.
        if (widget.layer != Layer::Floating) keyboard_layer_ = std::max(keyboard_layer_, widget.layer);
    }
    const Widget* widget = find_widget(shown_, focused_);
    if (!widget || !takes_keyboard(*widget, keyboard_layer_) ||
        (navigation_suspended_ && widget->sense != Sense::Field)) {
        focused_ = Id::None;
    }
}

void Interaction::handle(const ButtonChanged& change, Instant now) {
    // Must come before the button's bit changes. If another button is already down, this keeps the
    // earlier capture; otherwise it takes the widget under the pointer.
    captured_ = pointer_target();
    const unsigned bit = 1U << std::to_underlying(change.button);
    buttons_down_ = change.pressed ? buttons_down_ | bit : buttons_down_ & ~bit;
    if (change.button != PointerButton::Primary) return;

    if (change.pressed) return press(find_widget(shown_, captured_), now);
    // Asks for what really lies under the pointer, not for the captured widget: a press that
    // slides off before the release is no click.
    const Widget* released_on = widget_at(pointer_);
    if (released_on && released_on->id == held_) clicked_ = held_;
    held_ = Id::None;
}

void Interaction::press(const Widget* widget, Instant now) {
    pressed_ = held_ = widget ? widget->id : Id::None;
    focused_ = widget && widget->sense == Sense::Field ? widget->id : Id::None;
    // Measured from the latest press, so presses at 0, 400 and 800 ms count 1, 2 and 3. One that
    // comes 500 ms later, or 4 points away, starts again at 1.
    const bool repeats = now < last_press_time_ + DOUBLE_CLICK_TIME &&
                         (pointer_ - last_press_position_).length() < DOUBLE_CLICK_DISTANCE;
    press_count_ = repeats ? press_count_ + 1 : 1;
    last_press_time_ = now;
    last_press_position_ = pointer_;
}

void Interaction::handle(const KeyChanged& change) {
    if (!change.pressed || change.modifiers.alt || navigation_suspended_) return;
    const Widget* focused = find_widget(shown_, focused_);
    switch (change.key) {
        case KeyCode::Tab: move_focus(change.modifiers.shift); break;
        case KeyCode::Escape: focused_ = Id::None; break;
        case KeyCode::Up:
        case KeyCode::Down:
            if (keyboard_layer_ == Layer::Menu) move_focus(change.key == KeyCode::Up);
            break;
        case KeyCode::Enter:
        case KeyCode::Space:
            // Sets no press and no hold, so a widget that should work from the keyboard has to
            // look at `clicked`.
            if (focused && focused->sense == Sense::Button) clicked_ = focused_;
            break;
        default: break;
    }
}

void Interaction::move_focus(bool backwards) {
    std::vector<Id> order;
    for (const Widget& widget : shown_) {
        if (takes_keyboard(widget, keyboard_layer_)) order.push_back(widget.id);
    }
    if (order.empty()) return;
    if (backwards) std::ranges::reverse(order);
    // Without a focused widget the search ends at the end, which leads to the front. With A, B and
    // C, Tab goes from C to A; backwards the order is C, B, A, and A leads to C.
    auto next = std::ranges::find(order, focused_);
    if (next != order.end()) ++next;
    focused_ = next == order.end() ? order.front() : *next;
    tabbed_ = true;
}

}  // namespace tulm::ui
