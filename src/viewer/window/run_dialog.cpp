#include <string>

#include "ui/overlays.h"
#include "ui/text_field.h"
#include "ui/widgets.h"
#include "viewer/actions.h"
#include "viewer/window/panels.h"
#include "viewer/window/style.h"

namespace tulm {
namespace {

using ui::Ui;

constexpr float DIALOG_WIDTH = 620;
/// In a window lower than this the two boxes shrink, so that the buttons under them stay in sight.
constexpr float ROOMY_WINDOW_HEIGHT = 600;
constexpr ui::TextStyle NOTE_TEXT{.colour = {160, 160, 160}};
constexpr ui::TextStyle SUCCESS_TEXT{.colour = {30, 140, 70}};
constexpr ui::TextStyle FAILURE_TEXT{.colour = ui::colours::DANGER};
constexpr ui::ButtonStyle STOP_BUTTON = ui::filled_style(ui::colours::DANGER);
/// A command's output arrives without any event of the window.
constexpr Duration RUNNING_REPAINT = 200ms;

struct BoxRows {
    int command;
    int output;
    int most_output;
};
constexpr BoxRows ROOMY_ROWS{.command = 4, .output = 10, .most_output = 15};
constexpr BoxRows TIGHT_ROWS{.command = 2, .output = 4, .most_output = 4};

void command_box(CommandForm& form, Ui& ui, int rows) {
    bool use_powershell = form.shell == Shell::PowerShell;
    ui::shell_choice(ui, use_powershell);
    form.shell = use_powershell ? Shell::PowerShell : Shell::Cmd;
    ui::text_field(ui, "command", form.command_text,
                   {.hint = use_powershell ? "Get-Service | Where Status -eq Running" : "ipconfig /all",
                    .style = ui::MONOSPACE_TEXT,
                    .rows = rows,
                    .left_aligned = true});
    if (form.too_long()) {
        const std::string limit = std::to_string(MAX_SCRIPT_CHARS);
        ui::label(ui, fill_placeholder(ui.text(TextKey::CommandTooLong), "{n}", limit), FAILURE_TEXT);
    }
}

void result_line(const ScriptOutputBuffer& output, Ui& ui) {
    if (output.exit_code) {
        const std::string code = ui::left_to_right(std::to_string(*output.exit_code));
        ui::label(ui, fill_placeholder(ui.text(TextKey::Finished), "{n}", code),
                  output.exit_code == 0 ? SUCCESS_TEXT : FAILURE_TEXT);
    } else if (output.script_running()) {
        ui::label(ui, TextKey::Running, NOTE_TEXT);
    }
}

void script_input_row(ViewerApp& app, Ui& row) {
    CommandForm& form = app.command;
    if (ui::button(row, TextKey::Stop, STOP_BUTTON).clicked) stop_running_command(app);
    const bool send = ui::button(row, TextKey::Send).clicked;
    ui::checkbox(row, TextKey::HiddenInput, form.hide_script_input);
    const ui::Response field = ui::text_field(
        row, "command input", form.script_input_text,
        {.hint = TextKey::CommandInputHint, .style = ui::MONOSPACE_TEXT, .masked = form.hide_script_input});
    if (send || field.submitted) {
        send_command_input(app);
        field.request_focus();
    }
}

void run_close_buttons(ViewerApp& app, const ScriptOutputBuffer& output, Ui& row) {
    row.enabled_if(app.command.can_run(output), [&](Ui& scope) {
        if (ui::button(scope, TextKey::Run, ui::PRIMARY_BUTTON).clicked) run_command(app);
    });
    if (ui::button(row, TextKey::Close, ui::PLAIN_BUTTON).clicked) close_run_dialog(app);
}

}  // namespace

void run_command_window(ViewerApp& app, Ui& ui) {
    const ScriptOutputBuffer output = app.session.state->script_output.load();
    const BoxRows rows = ui.context().window().size().y < ROOMY_WINDOW_HEIGHT ? TIGHT_ROWS : ROOMY_ROWS;
    if (output.script_running()) ui.context().repaint_after(RUNNING_REPAINT);
    ui::modal(ui, "run command", DIALOG_WIDTH, [&](Ui& dialog) {
        ui::label(dialog, TextKey::RunCommand, ui::DIALOG_TITLE);
        dialog.space(4);
        ui::label(dialog, TextKey::RunCommandHint, NOTE_TEXT);
        dialog.space(6);
        command_box(app.command, dialog, rows.command);
        dialog.space(6);
        ui::output_view(dialog, "command output", output.text, rows.output, rows.most_output);
        result_line(output, dialog);
        if (output.script_running() && app.peer.peer_draw_colours) {
            dialog.row([&](Ui& row) { script_input_row(app, row); });
        }
        dialog.space(8);
        dialog.row([&](Ui& row) { run_close_buttons(app, output, row); });
    });
}

}  // namespace tulm
