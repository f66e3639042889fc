#include <algorithm>

#include "base/text.h"
#include "base/thread.h"
#include "core/display_id.h"
#include "home/multi_run.h"
#include "home/panels.h"
#include "ui/containers.h"
#include "ui/text_field.h"
#include "ui/widgets.h"

namespace tulm {
namespace {

using ui::Ui;

constexpr ui::TextStyle PC_LABEL{.colour = ui::colours::DARK_BLUE};
constexpr ui::Colour RUNNING_COLOUR = ui::colours::GREY;
constexpr ui::Colour SUCCESS_COLOUR = ui::rgb(0x1E8C46);
constexpr ui::Colour FAILURE_COLOUR = ui::colours::DANGER;
constexpr float MAX_PC_LIST_HEIGHT = 130;
constexpr float MAX_RESULTS_HEIGHT = 260;
constexpr int COMMAND_ROWS = 4;
/// An output box grows with its text up to this, and then scrolls inside the results.
constexpr int MAX_OUTPUT_ROWS = 12;

void multi_pc_row(MultiRunState& run, const BookEntry& entry, Ui& ui) {
    bool ticked = is_selected(run.selection, entry.id);
    if (ui::checkbox(ui, saved_pc_label(std::span(&entry, 1), entry.id), ticked).changed) {
        select_pc(run.selection, entry.id, ticked);
    }
}

void multi_pc_list(HomeApp& app, Ui& ui) {
    ui::scroll_area(ui, "saved PCs to run on", {.max_height = MAX_PC_LIST_HEIGHT}, [&](Ui& list) {
        for (const BookEntry& entry : app.book.list.entries) {
            if (entry.password) multi_pc_row(app.multi_run, entry, list);
        }
    });
}

void command_field(MultiRunState& run, Ui& ui) {
    ui::text_field(ui, "command for several PCs", run.script,
                   {.hint = run.powershell ? "Get-ComputerInfo | Select OsName, CsName" : "ipconfig",
                    .style = ui::MONOSPACE_TEXT,
                    .rows = COMMAND_ROWS,
                    .left_aligned = true});
}

struct RowResult {
    std::string text;
    ui::Colour colour;
};

RowResult row_result(const Ui& ui, const MultiRunRow& row) {
    if (!row.done) return {std::string(ui.text(TextKey::Running)), RUNNING_COLOUR};
    if (row.exit_code == RUN_FAILED_CODE) return {std::string(ui.text(TextKey::CouldNotConnect)), FAILURE_COLOUR};
    const std::string code = ui::left_to_right(std::to_string(row.exit_code));
    return {fill_placeholder(ui.text(TextKey::Finished), "{n}", code),
            row.exit_code == 0 ? SUCCESS_COLOUR : FAILURE_COLOUR};
}

void multi_run_row_header(const std::string& label, const RowResult& result, Ui& ui) {
    ui.row([&](Ui& row) {
        ui::label(row, label, PC_LABEL);
        ui::label(row, result.text, {.colour = result.colour});
    });
}

void multi_run_results(HomeApp& app, const std::vector<MultiRunRow>& rows, Ui& ui) {
    ui::scroll_area(ui, "results on several PCs", {.max_height = MAX_RESULTS_HEIGHT}, [&](Ui& results) {
        for (size_t index = 0; index < rows.size(); ++index) {
            const MultiRunRow& row = rows[index];
            multi_run_row_header(saved_pc_label(app.book.list.entries, row.id), row_result(results, row), results);
            if (!row.output.empty()) {
                const int lines = static_cast<int>(std::ranges::count(row.output, '\n')) + 1;
                ui::output_view(results, fmt::format("output {}", index), row.output, std::min(lines, MAX_OUTPUT_ROWS),
                                MAX_OUTPUT_ROWS);
            }
            results.space(4);
        }
    });
}

bool can_run(const MultiRunState& run, bool running) {
    return !running && !run.selection.empty() && !trim(run.script).empty();
}

bool multi_run_buttons(HomeApp& app, bool running, Ui& row) {
    row.enabled_if(can_run(app.multi_run, running), [&](Ui& scope) {
        if (ui::button(scope, TextKey::Run, ui::PRIMARY_BUTTON).clicked) start_multi_run(app);
    });
    return ui::button(row, TextKey::Close, ui::PLAIN_BUTTON).clicked;
}

}  // namespace

bool is_selected(std::span<const std::string> selection, std::string_view id) {
    return std::ranges::any_of(selection, [&](const std::string& selected) { return same_device_id(selected, id); });
}

void select_pc(std::vector<std::string>& selection, std::string_view id, bool ticked) {
    std::erase_if(selection, [&](const std::string& selected) { return same_device_id(selected, id); });
    if (ticked) selection.emplace_back(id);
}

bool multi_run_window(HomeApp& app, const std::vector<MultiRunRow>& rows, Ui& ui) {
    const bool running = std::ranges::any_of(rows, [](const MultiRunRow& row) { return !row.done; });
    ui::label(ui, TextKey::RunOnSeveral, ui::DIALOG_TITLE);
    ui.space(4);
    ui::label(ui, TextKey::RunOnSeveralHint, ui::DIALOG_NOTE);
    ui.space(8);
    multi_pc_list(app, ui);
    ui.space(6);
    ui::shell_choice(ui, app.multi_run.powershell);
    command_field(app.multi_run, ui);
    ui.space(6);
    if (!rows.empty()) multi_run_results(app, rows, ui);
    ui.space(8);
    bool close = false;
    ui.row([&](Ui& row) { close = multi_run_buttons(app, running, row); });
    return close;
}

void start_multi_run(HomeApp& app) {
    const MultiRunState& run = app.multi_run;
    const std::string shell = run.powershell ? "powershell" : "cmd";
    const Path program = own_program();
    const auto rows = run.rows->lock();
    rows->clear();
    for (const std::string& id : run.selection) {
        const BookEntry* entry = find_book_entry(app.book.list.entries, id);
        if (!entry || !entry->password) continue;
        rows->push_back({.id = id});
        spawn_detached([job = RunJob{program, id, *entry->password, run.script, shell, run.rows, rows->size() - 1}] {
            multi_run_worker(job);
        });
    }
}

}  // namespace tulm
