// One saved PC as a card (its wallpaper with the name and the ID over it) or as a row of the list.
#include "core/display_id.h"
#include "home/book_widgets.h"
#include "ui/widgets.h"

namespace tulm {
namespace {

using ui::Colour;
using ui::Ui;
namespace colours = ui::colours;

constexpr Vec2 CARD_SIZE{184, 112};
constexpr float CARD_RADIUS = 10;
constexpr Colour NO_PICTURE = ui::rgb(0x1C346E);
constexpr float TOP_SHADE_HEIGHT = 34;
constexpr uint8_t TOP_SHADE_ALPHA = 150;
constexpr float BOTTOM_SHADE_HEIGHT = 44;
constexpr uint8_t BOTTOM_SHADE_ALPHA = 185;
/// Trims the picture's corners against the white card around it.
constexpr float CARD_RIM = 8;
constexpr ui::Stroke HOVER_BORDER{2, colours::ACCENT};

/// Centres and text positions, from the card's leading edge or its trailing edge and from its top.
constexpr float TOP_LINE = 15;
constexpr float CARD_INSET = 11;
constexpr float DOT_FROM_LEADING = 15.5F;
constexpr float DOT_RADIUS = 5;
constexpr Colour CARD_ONLINE = ui::rgb(0x34C76E);
constexpr Colour CARD_OFFLINE = ui::rgb(0xA0A6B2);
constexpr ui::Stroke DOT_RING{1.2F, colours::WHITE.with_alpha(150)};
constexpr float NAME_AFTER_DOT = 26;
constexpr float NAME_CLEAR_OF_BADGE = 22;
constexpr float MIN_NAME_WIDTH = 20;
constexpr ui::TextStyle CARD_NAME_TEXT{13.5F, colours::WHITE};
constexpr float BADGE_FROM_TRAILING = 17;
constexpr float BADGE_RADIUS = 8.5F;
constexpr Colour BADGE_FILL{15, 30, 70, 210};
constexpr ui::TextStyle CARD_ID_TEXT{17, colours::WHITE, ui::FontFamily::Digits};
constexpr float ID_ABOVE_BOTTOM = 16;
constexpr float MENU_FROM_TRAILING = 22;
constexpr float MENU_BUTTON = 24;
/// A long address is cut short before it reaches the menu button.
constexpr float ID_WIDTH = CARD_SIZE.x - CARD_INSET - MENU_FROM_TRAILING - MENU_BUTTON / 2 - 4;
constexpr float UNDER_CARD = 4;

constexpr Vec2 ROW_THUMBNAIL_SIZE{56, 32};
constexpr float ROW_THUMBNAIL_RADIUS = 5;
constexpr float ROW_GAP = 4;
constexpr float ROW_ITEM_SPACING = 6;
constexpr Colour ROW_ONLINE = colours::GREEN;
constexpr Colour ROW_OFFLINE = ui::rgb(0xAAB0BC);
constexpr ui::TextStyle ROW_ID_TEXT{16, colours::DARK_BLUE, ui::FontFamily::Digits};
constexpr float ROW_NAME_WIDTH = 170;
constexpr ui::ButtonStyle ROW_CONNECT_BUTTON = ui::filled_style(colours::DARK_BLUE, 13).at_least({84, 26});

struct MonitorGlyph {
    Vec2 size;
    float radius;
    float stem;
    float foot;
    ui::Stroke stroke;
};
constexpr MonitorGlyph CARD_MONITOR{{40, 26}, 3, 5, 16, {1.6F, colours::WHITE.with_alpha(60)}};
constexpr float CARD_MONITOR_RAISE = 4;
constexpr MonitorGlyph ROW_MONITOR{{17.6F, 10.9F}, 3, 2.2F, 7, {1.4F, ui::rgb(0xC4D4F0)}};

/// A screen on a stand, where a PC has no picture yet.
void paint_monitor(const ui::Painter& painter, Vec2 centre, const MonitorGlyph& glyph) {
    const ui::Rect screen = ui::Rect::around(centre, glyph.size);
    painter.outline(screen, glyph.stroke, glyph.radius);
    const Vec2 stem_top{centre.x, screen.max.y};
    const Vec2 stem_end = stem_top + Vec2{0, glyph.stem};
    painter.line({stem_top, stem_end}, glyph.stroke);
    painter.line({stem_end - Vec2{glyph.foot / 2, 0}, stem_end + Vec2{glyph.foot / 2, 0}}, glyph.stroke);
}

void paint_picture(const ui::Painter& painter, ui::Rect rect, const ui::Texture* thumbnail, float radius,
                   const MonitorGlyph& glyph, float raise) {
    if (thumbnail) {
        painter.image(*thumbnail, rect, radius);
        return;
    }
    painter.fill(rect, NO_PICTURE, radius);
    paint_monitor(painter, rect.centre() - Vec2{0, raise}, glyph);
}

/// A small padlock on a dark badge: the PC's password is saved.
void paint_password_badge(const ui::Painter& painter, Vec2 centre) {
    painter.disc(centre, BADGE_RADIUS, BADGE_FILL);
    const ui::Rect body = ui::Rect::around(centre + Vec2{0, 1.5F}, {7, 5});
    painter.fill(body, colours::WHITE, 1);
    constexpr ui::Stroke SHACKLE{1.3F, colours::WHITE};
    const float left = body.min.x + 1.5F;
    const float right = body.max.x - 1.5F;
    const float top = body.min.y - 3.5F;
    painter.line(
        {{left, body.min.y}, {left, top + 1}, {left + 1, top}, {right - 1, top}, {right, top + 1}, {right, body.min.y}},
        SHACKLE);
}

std::string card_hint(const Ui& ui, std::optional<bool> online) {
    const std::string_view connect = ui_text(ui.language(), TextKey::Connect);
    if (!online) return std::string(connect);
    return fmt::format("{} · {}", ui_text(ui.language(), *online ? TextKey::OnlineNow : TextKey::Offline), connect);
}

void paint_card_face(Ui& ui, ui::Rect card, const DrawnEntry& drawn, std::optional<bool> online, bool hovered) {
    const ui::Painter& painter = ui.painter();
    paint_picture(painter, card, drawn.thumbnail, CARD_RADIUS, CARD_MONITOR, CARD_MONITOR_RAISE);
    ui::vertical_shade(painter, {card.min, {card.max.x, card.min.y + TOP_SHADE_HEIGHT}}, TOP_SHADE_ALPHA, 0,
                       {CARD_RADIUS, ui::Rounding::Top});
    ui::vertical_shade(painter, {{card.min.x, card.max.y - BOTTOM_SHADE_HEIGHT}, card.max}, 0, BOTTOM_SHADE_ALPHA,
                       {CARD_RADIUS, ui::Rounding::Bottom});
    painter.outline(card.grown(CARD_RIM), {CARD_RIM, colours::WHITE}, CARD_RADIUS + CARD_RIM);
    if (hovered) painter.outline(card, HOVER_BORDER, CARD_RADIUS);

    if (online) {
        const Vec2 centre = ui.from_leading(card, {DOT_FROM_LEADING, TOP_LINE});
        painter.disc(centre, DOT_RADIUS, *online ? CARD_ONLINE : CARD_OFFLINE);
        painter.circle(centre, DOT_RADIUS, DOT_RING);
    }
    const BookEntry& entry = drawn.entry;
    if (!entry.name.empty()) {
        const float start = online ? NAME_AFTER_DOT : CARD_INSET;
        const float width = std::max(CARD_SIZE.x - CARD_INSET - start - NAME_CLEAR_OF_BADGE, MIN_NAME_WIDTH);
        painter.text(ui.from_leading(card, {start, TOP_LINE}), ui.leading_anchor(), entry.name, CARD_NAME_TEXT,
                     {width, true});
    }
    if (entry.password) paint_password_badge(painter, ui.from_trailing(card, {BADGE_FROM_TRAILING, TOP_LINE}));
    painter.text(ui.from_leading(card, {CARD_INSET, CARD_SIZE.y - ID_ABOVE_BOTTOM}), ui.leading_anchor(),
                 display_id(entry.id), CARD_ID_TEXT, {ID_WIDTH, true});
}

void book_list_row(Ui& ui, std::optional<bool> online, const BookEntry& entry) {
    ui.row({.spacing = {ROW_ITEM_SPACING, 0}}, [&](Ui& row) {
        if (online) {
            ui::status_dot(row, *online ? ROW_ONLINE : ROW_OFFLINE, 4.5F, 10)
                .tooltip(*online ? TextKey::OnlineNow : TextKey::Offline);
        }
        ui::label(row, display_id(entry.id), ROW_ID_TEXT);
    });
}

std::optional<BookAction> book_row_buttons(Ui& ui, const BookEntry& entry) {
    std::optional<BookAction> action = book_entry_menu(ui, entry, MenuForm::List);
    if (ui::button(ui, TextKey::Connect, ROW_CONNECT_BUTTON).clicked) action = BookAction::Connect;
    return action;
}

}  // namespace

std::optional<BookAction> book_card(HomeApp& app, Ui& ui, const DrawnEntry& drawn) {
    std::optional<BookAction> action;
    ui.column(CARD_SIZE.x, [&](Ui& column) {
        const std::optional<bool> online = entry_presence(app, drawn.entry);
        const ui::Response card = column.area(CARD_SIZE, ui::Sense::Button, drawn.entry.id);
        card.cursor(ui::CursorShape::Hand).tooltip(card_hint(column, online));
        paint_card_face(column, card.rect, drawn, online, card.hovered);
        if (card.clicked) action = BookAction::Connect;

        const Vec2 menu_centre = column.from_trailing(card.rect, {MENU_FROM_TRAILING, CARD_SIZE.y - ID_ABOVE_BOTTOM});
        column.place(ui::Rect::around(menu_centre, {MENU_BUTTON, MENU_BUTTON}), [&](Ui& spot) {
            if (const auto chosen = book_entry_menu(spot, drawn.entry, MenuForm::Card)) action = chosen;
        });

        if (app.book.rename && same_device_id(app.book.rename->id, drawn.entry.id)) {
            column.space(UNDER_CARD);
            if (const auto chosen = save_to_book_dialog(app, column, drawn.entry, CARD_SIZE.x)) action = chosen;
        }
    });
    return action;
}

std::optional<BookAction> book_row_body(HomeApp& app, Ui& ui, const DrawnEntry& drawn) {
    std::optional<BookAction> action;
    ui.row([&](Ui& row) {
        row.trailing([&](Ui& end) { action = book_row_buttons(end, drawn.entry); });

        const ui::Response thumbnail = row.area(ROW_THUMBNAIL_SIZE, ui::Sense::Button, drawn.entry.id);
        thumbnail.cursor(ui::CursorShape::Hand);
        paint_picture(row.painter(), thumbnail.rect, drawn.thumbnail, ROW_THUMBNAIL_RADIUS, ROW_MONITOR,
                      ROW_MONITOR.stem / 2);
        if (thumbnail.hovered) row.painter().outline(thumbnail.rect, HOVER_BORDER, ROW_THUMBNAIL_RADIUS);
        if (thumbnail.clicked) action = BookAction::Connect;

        row.space(ROW_GAP);
        book_list_row(row, entry_presence(app, drawn.entry), drawn.entry);
        row.space(ROW_GAP);
        if (const auto chosen = save_to_book_dialog(app, row, drawn.entry, ROW_NAME_WIDTH)) action = chosen;
    });
    return action;
}

}  // namespace tulm
