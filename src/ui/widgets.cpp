#include "ui/widgets.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tulm::ui {
namespace {

/// The height that a button counts for its text, in ems. Lines are higher, but may reach into its padding.
constexpr float BUTTON_TEXT_HEIGHT = 1.15F;
/// In a row that has run out of room, text sticks out rather than shrink to less than this.
constexpr float MIN_TEXT_WIDTH = 40;
constexpr float DISABLED_STRENGTH = 0.45F;

constexpr float TICK_BOX = 18;
constexpr float TICK_BOX_RADIUS = 5;
constexpr float TICK_GAP = 8;
constexpr Colour TICK_BOX_BORDER = rgb(0xB4BDCD);

Colour shown_in(const Ui& ui, Colour colour) {
    return ui.is_enabled() ? colour : mix(colour.with_alpha(0), colour, DISABLED_STRENGTH);
}

float text_room(const Ui& ui, float taken) {
    return std::max(ui.max_item_width() - taken, MIN_TEXT_WIDTH);
}

bool is_light(Colour colour) {
    return colour.alpha == 255 && colour.red + colour.green + colour.blue > 3 * 215;
}

Colour button_fill(Colour fill, const Response& response) {
    if (!response.hovered) return fill;
    if (fill == colours::WIDGET && !response.held) return colours::WIDGET_HOVERED;
    if (is_light(fill)) return mix(fill, colours::ACCENT, response.held ? 0.16F : 0.08F);
    return response.held && fill.alpha == 255 ? mix(fill, colours::BLACK, 0.15F) : mix(fill, colours::WHITE, 0.12F);
}

Stroke button_border(const ButtonStyle& style, const Response& response) {
    if (response.focused) return {2, colours::ACCENT};
    if (!response.hovered || !is_light(style.fill)) return style.border;
    return response.held ? ACTIVE_BORDER : Stroke{1, colours::ACCENT};
}

/// A check box or a radio button without its mark. Returns the centre of the box too.
std::pair<Response, Vec2> choice(Ui& ui, Text text, const TextStyle& style) {
    const TextLayout layout = ui.context().layout(ui.text(text), style, {text_room(ui, TICK_BOX + TICK_GAP)});
    const Vec2 size{TICK_BOX + TICK_GAP + layout.size.x, std::max(WIDGET_HEIGHT, layout.size.y)};
    const Response response = ui.area(size, Sense::Button, ui.text(text));
    const Vec2 text_centre = ui.from_trailing(response.rect, {layout.size.x / 2, size.y / 2});
    ui.painter().text(text_centre - layout.size / 2, layout, shown_in(ui, style.colour));
    return {response, ui.from_leading(response.rect, {TICK_BOX / 2, size.y / 2})};
}

void paint_choice_box(const Ui& ui, const Response& response, Vec2 centre, float radius, bool on) {
    const Rect box = Rect::around(centre, {TICK_BOX, TICK_BOX});
    ui.painter().fill(box, shown_in(ui, button_fill(on ? colours::ACCENT : colours::WHITE, response)), radius);
    if (response.focused) {
        ui.painter().outline(box, {2, colours::DARK_BLUE}, radius);
    } else if (!on) {
        ui.painter().outline(box, {1, shown_in(ui, response.hovered ? colours::ACCENT : TICK_BOX_BORDER)}, radius);
    }
}

void paint_view_glyph(const Painter& painter, ViewMode mode, Vec2 centre, Colour colour) {
    const auto block = [&](Vec2 offset, Vec2 size) { painter.fill(Rect::around(centre + offset, size), colour, 1); };
    switch (mode) {
        case ViewMode::Cards:
            for (const float x : {-3.5F, 3.5F}) {
                for (const float y : {-3.5F, 3.5F}) block({x, y}, {5.5F, 5.5F});
            }
            break;
        case ViewMode::ScrollingRow:
            for (const float x : {-5.5F, 0.0F, 5.5F}) block({x, 0}, {4, 11});
            break;
        case ViewMode::List:
            for (const float y : {-4.0F, 0.0F, 4.0F}) block({0, y}, {13, 2});
            break;
    }
}

}  // namespace

Response label(Ui& ui, Text text, const TextStyle& style) {
    const TextLayout layout = ui.context().layout(ui.text(text), style, {text_room(ui, 0)});
    const Response response = ui.area(layout.size, Sense::Hover, ui.text(text));
    ui.painter().text(response.rect.min, layout, shown_in(ui, style.colour));
    return response;
}

Response boxed_label(Ui& ui, Text text, Vec2 size, const TextStyle& style, Sense sense) {
    const Response response = ui.area(size, sense, ui.text(text));
    ui.painter().text(ui.from_leading(response.rect, {0, size.y / 2}), ui.leading_anchor(), ui.text(text), style,
                      {response.rect.width(), true});
    return response;
}

Response link(Ui& ui, Text text, float size) {
    const TextLayout layout = ui.context().layout(ui.text(text), {size}, {text_room(ui, 0), true});
    const Response response = ui.area(layout.size, Sense::Button, ui.text(text)).cursor(CursorShape::Hand);
    const Rect rect = response.rect;
    ui.painter().text(rect.min, layout, colours::ACCENT);
    if (response.hovered || response.focused)
        ui.painter().fill({{rect.min.x, rect.max.y - 1}, rect.max}, colours::ACCENT);
    return response;
}

void card_heading(Ui& ui, Text title, Text subtitle) {
    label(ui, title, heading_text(17));
    accent_bar(ui);
    if (!ui.text(subtitle).empty()) {
        ui.space(2);
        label(ui, subtitle, {12.5F, colours::GREY});
    }
    ui.space(8);
}

void accent_bar(Ui& ui) {
    ui.painter().fill(ui.allocate({28, 3}), colours::ACCENT, 2);
}

Vec2 button_size(float content_width, const ButtonStyle& style) {
    const Vec2 needed =
        Vec2{std::ceil(content_width), std::floor(style.text.size * BUTTON_TEXT_HEIGHT)} + style.padding.total();
    return {style.min_size.x == FILL_WIDTH ? FILL_WIDTH : std::max(needed.x, style.min_size.x),
            std::max(needed.y, style.min_size.y)};
}

Colour paint_button(const Ui& ui, const Response& response, const ButtonStyle& style) {
    const Stroke border = button_border(style, response);
    ui.painter().fill(response.rect, shown_in(ui, button_fill(style.fill, response)), style.radius);
    ui.painter().outline(response.rect, {border.width, shown_in(ui, border.colour)}, style.radius);
    // White text on a faded colour is pale enough as it is.
    const bool on_colour = style.fill.alpha == 255 && !is_light(style.fill);
    return on_colour ? style.text.colour : shown_in(ui, style.text.colour);
}

Response button(Ui& ui, Text text, const ButtonStyle& style) {
    const TextLayout layout =
        ui.context().layout(ui.text(text), style.text, {text_room(ui, style.padding.total().x), true});
    const Response response = ui.area(button_size(layout.size.x, style), Sense::Button, ui.text(text));
    const Colour colour = paint_button(ui, response, style);
    ui.painter().text(response.rect.centre() - layout.size / 2, layout, colour);
    return response;
}

Response outline_button(Ui& ui, Text text) {
    return button(ui, text, OUTLINE_BUTTON);
}

bool outline_button_clicked(Ui& ui, Text text) {
    return outline_button(ui, text).clicked;
}

Response checkbox(Ui& ui, Text text, bool& checked, const TextStyle& style) {
    auto [response, centre] = choice(ui, text, style);
    response.changed = response.clicked;
    if (response.clicked) checked = !checked;
    paint_choice_box(ui, response, centre, TICK_BOX_RADIUS, checked);
    if (checked) {
        ui.painter().line({centre + Vec2{-4.5F, 0}, centre + Vec2{-1.5F, 3.2F}, centre + Vec2{4.5F, -3.5F}},
                          {2, colours::WHITE});
    }
    return response;
}

Response radio_button(Ui& ui, Text text, bool selected) {
    const auto [response, centre] = choice(ui, text, {});
    paint_choice_box(ui, response, centre, TICK_BOX / 2, selected);
    if (selected) ui.painter().fill(Rect::around(centre, {8, 8}), colours::WHITE, 4);
    return response;
}

void shell_choice(Ui& ui, bool& powershell) {
    ui.row([&](Ui& row) {
        if (radio_button(row, "PowerShell", powershell).clicked) powershell = true;
        row.space(ITEM_SPACING.x);
        if (radio_button(row, "CMD", !powershell).clicked) powershell = false;
    });
}

Response view_mode_button(Ui& ui, ViewMode mode, bool selected) {
    constexpr float RADIUS = 6;
    const Response response = ui.area({28, 26}, Sense::Button).cursor(CursorShape::Hand);
    const Colour idle = response.hovered ? colours::HOVER : colours::WHITE;
    const Stroke border{1, selected ? colours::DARK_BLUE : colours::BORDER};
    ui.painter().frame(response.rect,
                       {selected ? colours::DARK_BLUE : idle, response.focused ? ACTIVE_BORDER : border, RADIUS});
    paint_view_glyph(ui.painter(), mode, response.rect.centre(), selected ? colours::WHITE : colours::DARK_BLUE);
    return response;
}

Response status_dot(Ui& ui, Colour colour, float radius, float box) {
    const Response response = ui.area({box, box}, Sense::Hover);
    ui.painter().disc(response.rect.centre(), radius, colour);
    return response;
}

Response image(Ui& ui, const Texture& texture, Vec2 size, float radius) {
    const Response response = ui.area(size, Sense::Hover);
    ui.painter().image(texture, response.rect, radius);
    return response;
}

void progress_bar(Ui& ui, float fraction) {
    constexpr float HEIGHT = 8;
    const Rect track = ui.allocate({FILL_WIDTH, HEIGHT});
    ui.painter().fill(track, colours::BORDER, HEIGHT / 2);
    if (!(fraction > 0)) return;
    const float done = std::max(HEIGHT, track.width() * std::min(fraction, 1.0F));
    ui.painter().fill(Rect::spanning(ui.from_leading(track, {}), ui.from_leading(track, {done, HEIGHT})),
                      colours::ACCENT, HEIGHT / 2);
}

void spinner(Ui& ui, Colour colour) {
    constexpr float RADIUS = 7.5F;
    constexpr float THICKNESS = 2.2F;
    constexpr float TURN = 2 * std::numbers::pi_v<float>;
    const Vec2 centre = ui.allocate({18, 18}).centre();
    const float angle = TURN * static_cast<float>(to_seconds(ui.context().now().time_since_epoch() % 1s));
    ui.painter().arc(centre, RADIUS, 0, TURN, {THICKNESS, colour.with_alpha(50)});
    ui.painter().arc(centre, RADIUS, angle, angle + TURN / 3, {THICKNESS, colour});
    ui.context().repaint_after(40ms);
}

void separator(Ui& ui) {
    constexpr float HEIGHT = 7;
    const float y = ui.allocate({0, HEIGHT}).min.y + 3;
    const Rect span = ui.painter().layer() == Layer::Menu ? ui.painter().clip() : ui.bounds();
    ui.painter().fill({{span.min.x, y}, {span.max.x, y + 1}}, colours::BORDER);
}

void chat_bubble(Ui& ui, std::string_view text, bool from_here, float max_width) {
    constexpr Margin PADDING{10, 6};
    constexpr float RADIUS = 10;
    constexpr Colour OWN_FILL = rgb(0xDEEAFC);
    const TextStyle style;
    const TextLayout layout = ui.context().layout(text, style, {std::min(max_width, text_room(ui, PADDING.total().x))});
    const Vec2 size = layout.size + PADDING.total();
    const Rect line = ui.allocate({FILL_WIDTH, size.y});
    const Rect bubble =
        Rect::around(from_here ? ui.from_trailing(line, size / 2) : ui.from_leading(line, size / 2), size);
    ui.painter().fill(bubble, from_here ? OWN_FILL : colours::HOVER, RADIUS);
    ui.painter().text(bubble.inside(PADDING).min, layout, style.colour);
}

}  // namespace tulm::ui
