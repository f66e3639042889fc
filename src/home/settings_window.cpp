#include <algorithm>
#include <cmath>

#include "base/text.h"
#include "core/settings.h"
#include "home/panels.h"
#include "platform/process.h"
#include "platform/system.h"
#include "service/locations.h"
#include "ui/text_field.h"
#include "ui/widgets.h"

namespace tulm {
namespace {

using ui::Ui;

constexpr ui::TextStyle TITLE = ui::heading_text(20);
constexpr ui::TextStyle SECTION_HEADING = ui::heading_text(15);
/// Wider where a language's label needs it, so that both fields still start at one line.
constexpr Vec2 FIELD_LABEL_BOX{130, 24};
constexpr float FIELD_WIDTH = 220;

void autostart_box(HomeApp& app, Ui& ui) {
    bool wanted = app.settings.autostart;
    if (ui::checkbox(ui, TextKey::StartWithWindows, wanted).changed && set_autostart(wanted)) {
        app.settings.autostart = wanted;
    }
}

void auto_update_box(HomeApp& app, Ui& ui) {
    std::atomic<bool>& auto_update = *app.settings.auto_update;
    bool wanted = auto_update;
    if (!ui::checkbox(ui, TextKey::AutoUpdate, wanted).changed) return;
    auto_update = wanted;
    if (!app.control->set_auto_update(wanted)) auto_update = !wanted;
}

/// Returns only when it could not: otherwise the program starts again in the other mode and this process ends.
void switch_service(bool install) {
    if (!run_elevated(install ? "--install-service" : "--uninstall-service")) return;
    const Result<Path> next = install ? Result<Path>(installed_program_path()) : platform::program_path();
    if (install) set_autostart_path(*next);
    if (next) (void)platform::Child::start({.program = *next});
    platform::exit_process(0);
}

void service_section(HomeApp& app, Ui& ui) {
    ui::label(ui, TextKey::UnattendedAccess, SECTION_HEADING);
    ui::label(ui, TextKey::UnattendedAccessHint, ui::DIALOG_NOTE);
    bool wanted = app.service_backed;
    if (ui::checkbox(ui, TextKey::RunAsService, wanted).changed) {
        switch_service(wanted);
        app.settings.service_notice = HomeNotice::of(app.language, TextKey::NeedsAdministrator, ui::colours::RED);
    }
    if (const auto& shown = app.settings.service_notice) ui::label(ui, shown->text, {.colour = shown->colour});
}

bool has_permanent_password(const HomeApp& app) {
    return app.host->permanent_password.lock()->has_value();
}

void password_status(const HomeApp& app, Ui& ui) {
    const bool on = has_permanent_password(app);
    const ui::Colour colour = on ? ui::colours::GREEN : ui::colours::GREY;
    ui.row([&](Ui& row) {
        ui::status_dot(row, colour);
        ui::label(row, on ? TextKey::PermanentPasswordOn : TextKey::NoPermanentPassword, {.colour = colour});
    });
}

Vec2 field_label_box(Ui& ui) {
    float width = FIELD_LABEL_BOX.x;
    for (const TextKey label : {TextKey::Password, TextKey::ConfirmPassword}) {
        width = std::max(width, std::ceil(ui.context().layout(ui.text(label), ui::DIALOG_NOTE).size.x));
    }
    return {width, FIELD_LABEL_BOX.y};
}

/// True when Enter was pressed in it.
bool password_field(HomeApp& app, Ui& ui, TextKey label, std::string_view name, std::string& text) {
    bool submitted = false;
    ui.row([&](Ui& row) {
        ui::boxed_label(row, label, field_label_box(row), ui::DIALOG_NOTE);
        submitted =
            ui::text_field(row, name, text, {.width = FIELD_WIDTH, .masked = !app.settings.show_password}).submitted;
    });
    return submitted;
}

void store_permanent_password(HomeApp& app, const std::optional<std::string>& password) {
    SettingsState& settings = app.settings;
    if (const Result<> stored = app.control->set_permanent_password(password); !stored) {
        settings.password_notice = HomeNotice{stored.error().full_text(), ui::colours::RED};
        return;
    }
    app.host->permanent_password.store(password);
    if (password) {
        settings.new_password.clear();
        settings.repeat_password.clear();
        settings.password_notice = HomeNotice::of(app.language, TextKey::PermanentPasswordOn, ui::colours::GREEN);
    } else {
        settings.password_notice = HomeNotice::of(app.language, TextKey::NoPermanentPassword, ui::colours::GREY);
    }
}

void password_buttons(HomeApp& app, Ui& row, bool& save) {
    ui::checkbox(row, TextKey::ShowPassword, app.settings.show_password);
    row.space(ui::ITEM_SPACING.x);
    save |= ui::button(row, TextKey::Save, ui::PRIMARY_BUTTON).clicked;
    if (has_permanent_password(app) && ui::button(row, TextKey::Remove, ui::PLAIN_BUTTON).clicked) {
        remove_permanent_password(app);
    }
}

void password_section(HomeApp& app, Ui& ui) {
    SettingsState& settings = app.settings;
    ui::label(ui, TextKey::PermanentPassword, SECTION_HEADING);
    ui::label(ui, TextKey::PermanentPasswordHint, ui::DIALOG_NOTE);
    password_status(app, ui);
    bool save = password_field(app, ui, TextKey::Password, "new permanent password", settings.new_password);
    save |= password_field(app, ui, TextKey::ConfirmPassword, "repeated permanent password", settings.repeat_password);
    ui.row([&](Ui& row) { password_buttons(app, row, save); });
    if (save) save_permanent_password_from_fields(app);
    if (const auto& shown = settings.password_notice) ui::label(ui, shown->text, {.colour = shown->colour});
}

}  // namespace

void save_permanent_password_from_fields(HomeApp& app) {
    SettingsState& settings = app.settings;
    const std::string password(trim(settings.new_password));
    if (!permanent_password_ok(password)) {
        settings.password_notice = HomeNotice::of(app.language, TextKey::PasswordRule, ui::colours::RED);
    } else if (trim(settings.repeat_password) != password) {
        settings.password_notice = HomeNotice::of(app.language, TextKey::PasswordsDiffer, ui::colours::RED);
    } else {
        store_permanent_password(app, password);
    }
}

void remove_permanent_password(HomeApp& app) {
    store_permanent_password(app, std::nullopt);
}

bool settings_window(HomeApp& app, Ui& ui) {
    ui::label(ui, TextKey::Settings, TITLE);
    ui.space(10);
    autostart_box(app, ui);
    auto_update_box(app, ui);
    ui.space(28);
    service_section(app, ui);
    ui.space(14);
    password_section(app, ui);
    ui.space(12);
    return ui::button(ui, TextKey::Close, ui::PLAIN_BUTTON).clicked;
}

}  // namespace tulm
