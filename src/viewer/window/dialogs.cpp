#include "ui/overlays.h"
#include "ui/widgets.h"
#include "viewer/actions.h"
#include "viewer/window/panels.h"
#include "viewer/window/style.h"

namespace tulm {
namespace {

using ui::Ui;

constexpr float DIALOG_WIDTH = 380;
constexpr float WARNING_WIDTH = 440;
constexpr ui::TextStyle WARNING_TITLE = ui::heading_text(18, {190, 40, 40});
constexpr Vec2 DESTINATION_BUTTON{ui::FILL_WIDTH, 32};

void identity_warning_buttons(ViewerApp& app, Ui& row) {
    if (ui::button(row, TextKey::Disconnect, ui::PRIMARY_BUTTON.at_least({110, 30})).clicked) {
        row.context().window().close();
    }
    if (ui::button(row, TextKey::TrustAndContinue, ui::PLAIN_BUTTON).clicked) trust_peer_identity(app);
}

void restart_confirm_buttons(ViewerApp& app, Ui& row) {
    const bool confirmed = ui::button(row, TextKey::Yes, viewer_style::DANGER_BUTTON).clicked;
    const bool cancelled = ui::button(row, TextKey::Cancel, ui::PLAIN_BUTTON).clicked;
    if (confirmed) restart_remote_pc(app);
    if (confirmed || cancelled) app.parts.restart_dialog_open = false;
}

TextKey destination_text(Destination destination) {
    if (destination == Destination::Desktop) return TextKey::Desktop;
    return destination == Destination::Documents ? TextKey::Documents : TextKey::Downloads;
}

void destination_buttons(ViewerApp& app, Ui& ui) {
    const Destination last = app.files.last_destination;
    for (const Destination destination : destination_choices(last)) {
        const ui::ButtonStyle style = destination == last ? ui::PRIMARY_BUTTON : ui::PLAIN_BUTTON;
        if (ui::button(ui, destination_text(destination), style.at_least(DESTINATION_BUTTON)).clicked) {
            send_queued_files(app, destination);
        }
        ui.space(4);
    }
}

}  // namespace

void identity_changed_window(ViewerApp& app, Ui& ui) {
    const std::string change = fmt::format("{}  →  {}", *app.identity_warning, app.session.fingerprint.value_or(""));
    ui::modal(ui, "identity", WARNING_WIDTH, [&](Ui& dialog) {
        ui::label(dialog, TextKey::IdentityChanged, WARNING_TITLE);
        dialog.space(6);
        ui::label(dialog, TextKey::IdentityChangedHint);
        dialog.space(8);
        ui::label(dialog, ui::left_to_right(change), ui::MONOSPACE_TEXT);
        dialog.space(12);
        dialog.row([&](Ui& row) { identity_warning_buttons(app, row); });
    });
}

void restart_remote_window(ViewerApp& app, Ui& ui) {
    ui::modal(ui, "restart", DIALOG_WIDTH, [&](Ui& dialog) {
        ui::label(dialog, TextKey::RestartRemotePc, ui::DIALOG_TITLE);
        dialog.space(6);
        ui::label(dialog, TextKey::RestartRemotePcHint);
        dialog.space(12);
        dialog.row([&](Ui& row) { restart_confirm_buttons(app, row); });
    });
}

void send_file_window(ViewerApp& app, Ui& ui) {
    ui::modal(ui, "send files", DIALOG_WIDTH, [&](Ui& dialog) {
        ui::label(dialog, TextKey::WhereToSave, ui::DIALOG_TITLE);
        dialog.space(4);
        ui::label(dialog, file_list_line(app.files.files_to_send));
        dialog.space(10);
        destination_buttons(app, dialog);
        dialog.space(4);
        if (ui::button(dialog, TextKey::Cancel, ui::PLAIN_BUTTON).clicked) app.files.files_to_send.clear();
    });
}

}  // namespace tulm
