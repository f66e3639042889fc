#include <string>

#include "base/text.h"
#include "home/help_request.h"
#include "home/panels.h"
#include "ui/text_field.h"
#include "ui/widgets.h"

namespace tulm {
namespace {

using ui::Ui;

constexpr ui::TextStyle SUCCESS{.colour = ui::colours::GREEN};
constexpr ui::TextStyle FAILURE{.colour = ui::colours::RED};
constexpr size_t MAX_FIELD_CHARS = 80;
constexpr size_t MAX_PROBLEM_CHARS = 1000;
constexpr int PROBLEM_ROWS = 4;

void clear_form(HelpState& help) {
    help.name.clear();
    help.contact.clear();
    help.problem.clear();
}

/// The number is put in after the sentence is looked up, so that it keeps its own order in an Arabic one.
bool success_view(HomeApp& app, uint64_t number, Ui& ui) {
    const std::string text =
        fill_placeholder(ui.text(TextKey::HelpSent), "{n}", ui::left_to_right(std::to_string(number)));
    ui::label(ui, text, SUCCESS);
    ui.space(10);
    const bool close = ui::button(ui, TextKey::Close, ui::PLAIN_BUTTON).clicked;
    if (close) clear_form(app.help);
    return close;
}

void form_field(Ui& ui, TextKey label, std::string_view name, std::string& text, const ui::FieldOptions& options) {
    ui::label(ui, label);
    ui::text_field(ui, name, text, options);
    ui.space(6);
}

bool help_send_row(HomeApp& app, Ui& row) {
    HelpState& help = app.help;
    row.enabled_if(!help.sending && !trim(help.problem).empty(), [&](Ui& scope) {
        if (ui::button(scope, TextKey::Send, ui::PRIMARY_BUTTON).clicked) {
            start_help_request(help, app.host->pc_id, row.context().repainter());
        }
    });
    if (help.sending) ui::spinner(row);
    return ui::button(row, TextKey::Cancel, ui::PLAIN_BUTTON).clicked;
}

bool help_form(HomeApp& app, const HelpResult& result, Ui& ui) {
    HelpState& help = app.help;
    form_field(ui, TextKey::HelpName, "help name", help.name, {.max_length = MAX_FIELD_CHARS});
    form_field(ui, TextKey::HelpContact, "help contact", help.contact, {.max_length = MAX_FIELD_CHARS});
    form_field(ui, TextKey::HelpProblem, "help problem", help.problem,
               {.rows = PROBLEM_ROWS, .max_length = MAX_PROBLEM_CHARS});
    if (result.kind == HelpResult::Kind::Failed) {
        ui::label(ui, result.error == SERVER_BUSY ? TextKey::HelpTooMany : TextKey::HelpFailed, FAILURE);
        ui.space(6);
    }
    bool close = false;
    ui.row([&](Ui& row) { close = help_send_row(app, row); });
    return close;
}

}  // namespace

bool help_request_window(HomeApp& app, const HelpResult& result, Ui& ui) {
    ui::label(ui, TextKey::RequestHelp, ui::DIALOG_TITLE);
    ui.space(4);
    ui::label(ui, TextKey::HelpIntro, ui::DIALOG_NOTE);
    ui.space(10);
    if (result.kind == HelpResult::Kind::Number) return success_view(app, result.number, ui);
    return help_form(app, result, ui);
}

}  // namespace tulm
