#include "base/text.h"
#include "core/identity.h"
#include "home/panels.h"
#include "ui/widgets.h"

namespace tulm {
namespace {

using ui::Ui;

constexpr ui::TextStyle ID_TEXT{28, ui::colours::DARK_BLUE, ui::FontFamily::Digits};
constexpr ui::TextStyle PASSWORD_TEXT{24, ui::colours::INK, ui::FontFamily::Digits};
constexpr ui::TextStyle STATUS_TEXT{13.5F};
constexpr ui::TextStyle VIEWERS_TEXT{14, ui::colours::INK, ui::FontFamily::Bold};
constexpr ui::Colour PERMANENT_DOT = ui::colours::ACCENT;
constexpr ui::Colour VIEWERS_DOT = ui::rgb(0xD23232);
constexpr ui::ButtonStyle DISCONNECT_BUTTON = ui::filled_style(ui::colours::DANGER);
/// Between a value and its Copy button.
constexpr Vec2 VALUE_SPACING{4, ui::ITEM_SPACING.y};

void copy_to_clipboard(Ui& ui, std::string_view text) {
    ui.context().window().set_clipboard_text(text);
}

void status_line(Ui& ui, ui::Colour dot, ui::Text text, const ui::TextStyle& style = STATUS_TEXT) {
    ui.row([&](Ui& row) {
        ui::status_dot(row, dot);
        ui::label(row, text, style);
    });
}

void id_row(HomeApp& app, Ui& ui) {
    const std::string id = format_device_id(app.host->pc_id);
    ui.row({.spacing = VALUE_SPACING}, [&](Ui& row) {
        ui::label(row, ui::left_to_right(id), ID_TEXT);
        if (ui::outline_button_clicked(row, TextKey::Copy)) copy_to_clipboard(row, without_white_space(id));
    });
}

void password_row(HomeApp& app, Ui& ui) {
    const std::string password = app.host->temp_password.load();
    ui.row({.spacing = VALUE_SPACING}, [&](Ui& row) {
        ui::label(row, ui::left_to_right(password), PASSWORD_TEXT);
        if (ui::outline_button_clicked(row, TextKey::Copy)) copy_to_clipboard(row, password);
        row.space(ui::ITEM_SPACING.x - VALUE_SPACING.x);
        if (ui::outline_button(row, TextKey::NewPassword).tooltip(TextKey::NewPasswordHint).clicked) {
            app.control->new_temp_password();
        }
    });
}

/// Shows the host's own flag, which service-backed is the agent's, so that a refused change springs back.
void ask_toggle(HomeApp& app, Ui& ui) {
    bool ask = app.host->ask_first;
    if (ui::checkbox(ui, TextKey::AskBeforeConnect, ask, STATUS_TEXT).changed) (void)app.control->set_ask(ask);
}

void viewers_row(HomeApp& app, Ui& ui, uint32_t viewers) {
    const std::string text = viewers == 1 ? std::string(ui.text(TextKey::OneViewer))
                                          : fill_placeholder(ui.text(TextKey::ManyViewers), "{n}",
                                                             ui::left_to_right(std::to_string(viewers)));
    ui.row([&](Ui& row) {
        ui::status_dot(row, VIEWERS_DOT);
        ui::label(row, text, VIEWERS_TEXT);
        if (ui::button(row, TextKey::Disconnect, DISCONNECT_BUTTON).clicked) app.control->disconnect_all();
    });
}

}  // namespace

void this_pc_panel(HomeApp& app, Ui& ui) {
    ui::card_heading(ui, TextKey::ThisPc);
    ui::label(ui, TextKey::YourId, ui::CARD_LABEL);
    id_row(app, ui);
    ui.space(6);
    ui::label(ui, TextKey::TemporaryPassword, ui::CARD_LABEL);
    password_row(app, ui);
    ui.space(8);
    const bool online = app.host->online;
    status_line(ui, online ? ui::colours::GREEN : ui::colours::AMBER,
                online ? TextKey::Ready : TextKey::ConnectingToServer);
    if (app.host->permanent_password.lock()->has_value()) status_line(ui, PERMANENT_DOT, TextKey::PermanentPasswordOn);
    ask_toggle(app, ui);
    if (const uint32_t viewers = app.host->session_count; viewers > 0) {
        ui.space(8);
        viewers_row(app, ui, viewers);
    }
}

}  // namespace tulm
