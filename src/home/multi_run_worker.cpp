#include <array>

#include "base/text.h"
#include "core/display_id.h"
#include "core/run_program.h"
#include "home/multi_run.h"
#include "ui/text_layout.h"

namespace tulm {
namespace {

/// How the lines begin that the `run` command prints while it reaches the PC, before the command's own output.
constexpr std::array<std::string_view, 3> PROGRESS_LINES{
    "Connecting to ",
    "Connected directly to ",
    "Direct connection over the internet",
};

bool is_progress_line(std::string_view line) {
    return std::ranges::any_of(PROGRESS_LINES, [line](std::string_view start) { return line.starts_with(start); });
}

platform::Command run_command_for(const RunJob& job) {
    return {.program = job.program,
            .arguments = {"run", job.id, job.shell},
            .environment = {{"OSKATULM_PASSWORD", job.password}, {"OSKATULM_SCRIPT", job.script}}};
}

struct Outcome {
    std::string output;
    int exit_code = 0;
};

Outcome run_child(const RunJob& job) {
    const Result<FinishedProgram> finished = run_to_end(run_command_for(job));
    if (!finished) return {finished.error().message(), RUN_FAILED_CODE};

    std::string output = collect_run_output(finished->output);
    if (const std::string_view errors = trim(finished->errors); !errors.empty()) {
        if (!output.empty()) output += '\n';
        output += errors;
    }
    return {std::move(output), finished->exit_code};
}

}  // namespace

std::string collect_run_output(std::string_view output) {
    std::vector<std::string> kept;
    for (const std::string_view line : split_lines(output)) {
        if (!is_progress_line(line)) kept.emplace_back(line);
    }
    return join(kept, "\n");
}

void multi_run_worker(const RunJob& job) {
    const Outcome outcome = run_child(job);
    const auto rows = job.rows->lock();
    (*rows)[job.index] = MultiRunRow{
        .id = job.id, .output = std::string(trim_end(outcome.output)), .done = true, .exit_code = outcome.exit_code};
}

const BookEntry* find_book_entry(std::span<const BookEntry> book, std::string_view id) {
    const auto entry = std::ranges::find_if(book, [&](const BookEntry& entry) { return same_device_id(entry.id, id); });
    return entry == book.end() ? nullptr : &*entry;
}

std::string saved_pc_label(std::span<const BookEntry> book, std::string_view id) {
    const BookEntry* entry = find_book_entry(book, id);
    std::string shown_id = ui::left_to_right(display_id(id));
    if (!entry || entry->name.empty()) return shown_id;
    return fmt::format("{}  ({})", entry->name, shown_id);
}

}  // namespace tulm
