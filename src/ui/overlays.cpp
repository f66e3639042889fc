/*
 * Draws dialogs, floating areas, menus and tooltips in layers of their own, with the whole window
 * as their bounds. A dialog, floating area or menu paints its frame before its content has run, so
 * it takes its size from an earlier frame, kept in the context's state under an ID made from its
 * name; a tooltip measures its text first. Within a layer the order of calls matters, since later
 * widgets get the pointer first: backdrop, then frame, then content. A chosen menu item leaves a
 * mark that the surrounding menu collects once its content has run.
 */
#include "ui/overlays.h"

#include <algorithm>
#include <utility>

#include "ui/containers.h"
#include "ui/interaction.h"
#include "ui/widgets.h"

namespace tulm::ui {
namespace {

constexpr Colour BACKDROP = colours::BLACK.with_alpha(100);
constexpr FrameStyle DIALOG_FRAME{.fill = colours::WHITE,
                                  .border = {1, colours::BORDER},
                                  .radius = WINDOW_RADIUS,
                                  .padding = {22, 18},
                                  .shadow = {{0, 6}, 28, colours::BLACK.with_alpha(60)}};
constexpr FrameStyle POPUP_FRAME{.fill = colours::WHITE,
                                 .border = {1, colours::WIDGET_BORDER},
                                 .radius = 10,
                                 .padding = {10, 8},
                                 .shadow = {{0, 3}, 14, colours::BLACK.with_alpha(40)}};
/// The least room between the window's edge and what floats in it.
constexpr float DIALOG_GAP = 12;
// Also the distance between an opener and its popup.
constexpr float POPUP_GAP = 4;

constexpr Margin MENU_PADDING{15, 5};
/// How close the highlight of an item comes to the menu's edge.
constexpr float MENU_INSET = 5;
constexpr float MENU_MAX_WIDTH = 440;
constexpr float MENU_ITEM_HEIGHT = 30;
constexpr float MENU_ITEM_RADIUS = 6;

constexpr Duration TOOLTIP_DELAY = 450ms;
constexpr float TOOLTIP_MAX_WIDTH = 340;
constexpr TextStyle TOOLTIP_TEXT{.size = 13};

constexpr float ARROW_ROOM = 16;

// `menu` asks for this even while closed. If a frame passes without that call, the state is
// dropped and the menu is closed when it returns. `content` is the size without the padding.
struct MenuState {
    bool open = false;
    Vec2 content;
};

/// How an item tells the menu that is being drawn to close.
struct MenuChoice {
    bool made = false;
};

// Empty until the pointer first rests on the widget. It is asked for only while the pointer is
// there, so a frame with the pointer elsewhere drops it and the delay starts anew.
struct TooltipState {
    std::optional<Instant> due;
};

Rect window_rect(const Context& context) {
    return Rect::at({}, context.window().size());
}

Ui whole_window(Context& context, Layer layer, Id id) {
    return {context, Painter(context, layer, window_rect(context)), id, window_rect(context)};
}

Rect kept_inside(Rect rect, const Context& context) {
    const Rect room = window_rect(context).grown(-POPUP_GAP);
    // The lower limit is applied last, so a box that is too large keeps its top left corner in
    // view. In a window 400 wide, a box of 150 at 300 moves to 246, and one of 500 starts at 4.
    const Vec2 furthest = room.max - rect.size();
    return Rect::at({std::max(room.min.x, std::min(rect.min.x, furthest.x)),
                     std::max(room.min.y, std::min(rect.min.y, furthest.y))},
                    rect.size());
}

/// Under `opener` and level with its leading edge, or above it where the window ends too soon.
Rect beside(Rect opener, Vec2 size, const Context& context) {
    const float left = is_right_to_left(context.language()) ? opener.max.x - size.x : opener.min.x;
    const float below = opener.max.y + POPUP_GAP;
    const float above = opener.min.y - POPUP_GAP - size.y;
    // Goes above only if the whole box fits there. In a window 600 high, an opener from 560 to 590
    // puts a box of 100 at 456. If neither side has room, the box stays below and is pushed up
    // over the opener.
    const bool go_above = below + size.y > context.window().size().y && above >= 0;
    return kept_inside(Rect::at({left, go_above ? above : below}, size), context);
}

/// Paints a frame that keeps the pointer from what lies under it.
void solid_frame(Ui& layer, Rect rect, const FrameStyle& style) {
    layer.interact(rect, Sense::Pointer, "frame");
    layer.painter().frame(rect, style);
}

/// Keeps the pointer from the lower layers. Returns whether the user tried to get back to them.
bool backdrop(Ui& layer) {
    // With several dialogs open, Escape reaches only the uppermost. The layer comes from the frame
    // before, so a dialog does not react to the key in its first frame.
    const bool is_topmost = layer.context().interaction().keyboard_layer() == layer.painter().layer();
    return layer.interact(layer.bounds(), Sense::Pointer, "backdrop").pressed ||
           (is_topmost && layer.context().key_press(KeyCode::Escape));
}

// All menus share this one mark, so an item need not know which menu it is in. The menu must clear
// it after reading.
MenuChoice& menu_choice(Context& context) {
    return context.state<MenuChoice>(Id::None);
}

}  // namespace

bool modal(Ui& ui, std::string_view name, float width, const Content& content) {
    Context& context = ui.context();
    const Id id = child_id(named_id(name), "dialog");
    Ui layer = whole_window(context, context.interaction().next_dialog_layer(), id);
    layer.painter().fill(layer.bounds(), BACKDROP);
    // Comes before the frame, which then covers it, so that a press inside the dialog does not
    // count as dismissal. Nothing is closed here; the caller acts on the result.
    const bool dismissed = backdrop(layer);

    const Rect room = layer.bounds().grown(-DIALOG_GAP);
    Vec2& last = context.state<Vec2>(id);
    // `width` is that of the content: 400 gives a frame of 444, unless the window less 24 is
    // narrower. The height is the one measured before.
    const Rect rect =
        Rect::around(room.centre(), {std::min(width + DIALOG_FRAME.padding.total().x, room.width()), last.y});
    solid_frame(layer, rect, DIALOG_FRAME);
    // Scrolled content ends a little inside the frame, clear of its round corners.
    constexpr Margin RIM{2, 8};
    // The rim and this padding add up to the frame's own: 2 + 20 across and 8 + 10 down.
    const ScrollOptions scrolling{.padding = {DIALOG_FRAME.padding.x - RIM.x, DIALOG_FRAME.padding.y - RIM.y}};
    // Offers the height of the whole room, not that of the last box, so that the dialog can grow
    // with its content.
    const Vec2 size = layer.place(Rect::at(rect.min, {rect.width(), room.height()}).inside(RIM),
                                  [&](Ui& inside) { scroll_area(inside, name, scrolling, content); });
    layer.remember(last, size + RIM.total());
    return dismissed;
}

Rect floating_area(Ui& ui, std::string_view name, Vec2 position, float width, const Content& content) {
    Context& context = ui.context();
    const Id id = child_id(named_id(name), "floating area");
    Ui layer = whole_window(context, Layer::Floating, id);
    Vec2& last = context.state<Vec2>(id);
    const Vec2 padding = POPUP_FRAME.padding.total();
    // There is no backdrop here, so widgets outside the frame can still be used. The remembered
    // size leaves out the padding, which is added here.
    const Rect rect = kept_inside(Rect::at(position, Vec2{width, last.y} + padding), context);
    solid_frame(layer, rect, POPUP_FRAME);
    layer.remember(
        last,
        layer.place(Rect::at(rect.min, {rect.width(), layer.bounds().height()}).inside(POPUP_FRAME.padding), content));
    return rect;
}

bool menu(Ui& ui, std::string_view name, const Response& opener, const Content& content, float min_width) {
    Context& context = ui.context();
    const Id id = child_id(named_id(name), "menu");
    MenuState& state = context.state<MenuState>(id);
    if (opener.clicked) state.open = true;
    if (!state.open) return false;

    Ui layer = whole_window(context, Layer::Menu, id);
    // Covers the opener too, so a press there closes the menu. As the backdrop holds that press,
    // letting go doesn't click the opener and open the menu again.
    const bool dismissed = backdrop(layer);
    const Vec2 size = state.content + MENU_PADDING.total();
    const Rect rect = beside(opener.rect, {std::max({size.x, min_width, opener.rect.width()}), size.y}, context);
    solid_frame(layer, rect, POPUP_FRAME);

    // The items get all the width they ask for; what spans the menu takes its width from the clip.
    const Rect inside = rect.inside(MENU_PADDING);
    // `spanning` takes the corners in either order, so it doesn't matter which side is the leading
    // one.
    const Rect room = Rect::spanning(layer.from_leading(inside, {}),
                                     layer.from_leading(inside, {MENU_MAX_WIDTH, layer.bounds().height()}));
    layer.remember(state.content, layer.place(layer.next_id(), room, rect.grown(-MENU_INSET), [&](Ui& items) {
        items.set_spacing({ITEM_SPACING.x, 1});
        content(items);
    }));
    // The exchange stands first so that it runs even after a dismissal; a mark left behind would
    // close the next menu drawn.
    if (std::exchange(menu_choice(context).made, false) || dismissed) state.open = false;
    return state.open;
}

Response menu_item(Ui& ui, Text text, const MenuItemOptions& options) {
    const TextLayout layout = ui.context().layout(ui.text(text), {}, {ui.available_width(), true});
    const Rect slot = ui.allocate({layout.size.x, MENU_ITEM_HEIGHT});
    const Rect clip = ui.painter().clip();
    // The slot is only as wide as the text, but the item reacts and lights up across the whole
    // clip, so short items are as wide as long ones.
    const Rect rect{{clip.min.x, slot.min.y}, {clip.max.x, slot.max.y}};
    const Response response = ui.interact(rect, Sense::Button, ui.text(text));

    // Painted before the text, which it would otherwise cover. The selected item keeps its colour
    // under the pointer.
    if (options.selected || response.hovered || response.focused) {
        ui.painter().fill(rect, options.selected ? colours::SELECTION : colours::HOVER, MENU_ITEM_RADIUS);
    }
    if (response.focused) ui.painter().outline(rect, ACTIVE_BORDER, MENU_ITEM_RADIUS);
    ui.painter().text(Rect::around(slot.centre(), layout.size).min, layout, options.colour);
    if (response.clicked) menu_choice(ui.context()).made = true;
    return response;
}

Response drop_down_button(Ui& ui, Text text, const ButtonStyle& style) {
    const TextLayout layout = ui.context().layout(ui.text(text), style.text, {.elide = true});
    const Response response = ui.area(button_size(layout.size.x + ARROW_ROOM, style), Sense::Button, ui.text(text));
    const Colour colour = paint_button(ui, response, style);

    const float middle = response.rect.height() / 2;
    // Centres the text in its own part of the button, counted from the leading edge, which leaves
    // the added `ARROW_ROOM` at the trailing one.
    const Vec2 text_centre = ui.from_leading(response.rect, {style.padding.x + layout.size.x / 2, middle});
    ui.painter().text(text_centre - layout.size / 2, layout, colour);
    const Vec2 tip = ui.from_trailing(response.rect, {style.padding.x + 3, middle + 2.5F});
    // The arrow is 4 high, so with its tip 2.5 below the middle it starts 1.5 above it.
    ui.painter().line({tip + Vec2{-4, -4}, tip, tip + Vec2{4, -4}}, {1.5F, colour});
    return response;
}

std::optional<size_t> combo(Ui& ui, std::string_view name, Text shown, std::span<const std::string> choices,
                            size_t current, const ButtonStyle& style) {
    std::optional<size_t> chosen;
    menu(ui, name, drop_down_button(ui, shown, style), [&](Ui& items) {
        for (size_t i = 0; i < choices.size(); ++i) {
            // Picking the current choice closes the menu but reports nothing, so a result always
            // means a change.
            if (menu_item(items, choices[i], {.selected = i == current}).clicked && i != current) chosen = i;
        }
    });
    return chosen;
}

const Response& Response::tooltip(Text text) const {
    const std::string_view shown = text.in(context->language());
    if (!under_pointer || shown.empty()) return *this;

    // After a press the tooltip stays away until the pointer comes back to the widget.
    std::optional<Instant>& due = context->state<TooltipState>(id).due;
    if (!due) due = context->now() + TOOLTIP_DELAY;
    if (context->interaction().is_dragging()) due = NEVER;
    if (context->now() < *due) {
        // A resting pointer sends no events, so the frame that shows the tooltip has to be
        // requested. At 300 ms into the delay this asks for one in 150 ms.
        if (*due != NEVER) context->repaint_after(*due - context->now());
        return *this;
    }
    const TextLayout layout = context->layout(shown, TOOLTIP_TEXT, {TOOLTIP_MAX_WIDTH});
    const Rect box = beside(rect, layout.size + POPUP_FRAME.padding.total(), *context);
    // Only paints and registers no widget, so the tooltip can't take the pointer from the widget
    // it belongs to.
    const Painter painter(*context, Layer::Tooltip, window_rect(*context));
    painter.frame(box, POPUP_FRAME);
    painter.text(box.inside(POPUP_FRAME.padding).min, layout, TOOLTIP_TEXT.colour);
    return *this;
}

}  // namespace tulm::ui
