// The name of a saved PC with its inline editor, and the menu of what can be done with the PC.
#include "base/text.h"
#include "core/identity.h"
#include "home/book_widgets.h"
#include "ui/overlays.h"
#include "ui/text_field.h"
#include "ui/widgets.h"

namespace tulm {
namespace {

using ui::Colour;
using ui::Ui;
namespace colours = ui::colours;

constexpr float NAME_HEIGHT = 18;
constexpr ui::TextStyle NAME_TEXT{13.5F, colours::INK};
constexpr ui::TextStyle NO_NAME_TEXT{13.5F, colours::GREY};
/// What the editor leaves of the width for its Save button.
constexpr float SAVE_BUTTON_ROOM = 58;
constexpr ui::ButtonStyle SAVE_BUTTON = ui::filled_style(colours::GREEN, 12.5F).at_least({50, 22});
constexpr ui::Margin NAME_FIELD_PADDING{6, 2};

constexpr float MENU_RADIUS = 6;
constexpr Vec2 LIST_MENU_BUTTON{26, 26};
constexpr Vec2 CARD_MENU_BUTTON{24, 24};
constexpr float DOT_DISTANCE = 5;
constexpr Colour CARD_MENU_HOVER = colours::WHITE.with_alpha(40);
constexpr Colour REMOVE_TEXT = ui::rgb(0xBE2828);

bool is_being_renamed(const HomeApp& app, const BookEntry& entry) {
    return app.book.rename && same_device_id(app.book.rename->id, entry.id);
}

std::optional<BookAction> name_editor(HomeApp& app, Ui& ui, float width) {
    std::optional<BookAction> action;
    ui.row([&](Ui& row) {
        const ui::Response field = ui::text_field(row, "address book name", app.book.rename->name,
                                                  {.hint = TextKey::NameOptional,
                                                   .style = {13.5F},
                                                   .width = width - SAVE_BUTTON_ROOM,
                                                   .padding = NAME_FIELD_PADDING});
        field.request_focus();
        const bool saved = ui::button(row, TextKey::Save, SAVE_BUTTON).clicked;
        if (saved || field.submitted) action = BookAction::SaveName;
    });
    return action;
}

void paint_menu_dots(const ui::Painter& painter, Vec2 centre, MenuForm form) {
    const bool in_row = form == MenuForm::List;
    for (const float step : {-DOT_DISTANCE, 0.0F, DOT_DISTANCE}) {
        const Vec2 offset = in_row ? Vec2{step, 0} : Vec2{0, step};
        painter.disc(centre + offset, in_row ? 1.8F : 1.9F, in_row ? colours::DARK_BLUE : colours::WHITE);
    }
}

ui::Response menu_button(Ui& ui, MenuForm form) {
    const bool list = form == MenuForm::List;
    const ui::Response response = ui.area(list ? LIST_MENU_BUTTON : CARD_MENU_BUTTON, ui::Sense::Button, "menu");
    response.cursor(ui::CursorShape::Hand);
    const Colour fill = list ? (response.hovered ? colours::HOVER : colours::WHITE)
                             : (response.hovered ? CARD_MENU_HOVER : colours::NONE);
    ui.painter().fill(response.rect, fill, MENU_RADIUS);
    if (list) ui.painter().outline(response.rect, {1, colours::BORDER}, MENU_RADIUS);
    if (response.focused) ui.painter().outline(response.rect, ui::ACTIVE_BORDER, MENU_RADIUS);
    paint_menu_dots(ui.painter(), response.rect.centre(), form);
    return response;
}

std::optional<BookAction> book_entry_menu_items(bool offer_wake_up, Ui& ui) {
    std::optional<BookAction> action;
    if (offer_wake_up && ui::menu_item(ui, TextKey::WakeUp).tooltip(TextKey::WakeUpHint).clicked)
        action = BookAction::WakeUp;
    if (ui::menu_item(ui, TextKey::Rename).clicked) action = BookAction::Rename;
    if (ui::menu_item(ui, TextKey::Remove, {.colour = REMOVE_TEXT}).clicked) action = BookAction::Remove;
    return action;
}

}  // namespace

std::optional<BookAction> save_to_book_dialog(HomeApp& app, Ui& ui, const BookEntry& entry, float width) {
    if (is_being_renamed(app, entry)) return name_editor(app, ui, width);
    const bool named = !entry.name.empty();
    const ui::Response name =
        ui::boxed_label(ui, named ? ui::Text(entry.name) : ui::Text(TextKey::NameOptional), {width, NAME_HEIGHT},
                        named ? NAME_TEXT : NO_NAME_TEXT, ui::Sense::Pointer);
    name.cursor(ui::CursorShape::Text);
    if (name.clicked) return BookAction::Rename;
    return std::nullopt;
}

std::optional<BookAction> book_entry_menu(Ui& ui, const BookEntry& entry, MenuForm form) {
    std::optional<BookAction> action;
    const ui::Response opener = menu_button(ui, form);
    // The ID of the opener tells the menus of two entries apart, even of two with the same ID.
    const std::string name = fmt::format("address book menu {}", static_cast<uint64_t>(opener.id));
    ui::menu(ui, name, opener,
             [&](Ui& items) { action = book_entry_menu_items(parse_device_id(entry.id).has_value(), items); });
    return action;
}

std::optional<bool> entry_presence(const HomeApp& app, const BookEntry& entry) {
    const auto number = presence_number(entry.id);
    if (!number) return std::nullopt;
    const auto online = app.book.online->lock();
    const auto found = online->find(*number);
    if (found == online->end()) return std::nullopt;
    return found->second;
}

}  // namespace tulm
