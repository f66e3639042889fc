// Running one command on several saved PCs. Each PC gets a child process of this program, whose `run` command connects
// to it and runs the command there; a worker thread per child fills that PC's row with its output and exit code.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/guarded.h"
#include "base/path.h"
#include "home/book.h"
#include "home/home_app.h"

namespace tulm {

using SharedRunRows = std::shared_ptr<Guarded<std::vector<MultiRunRow>>>;

/// The exit code of a `run` command that could not connect or start the command, and of a child that did not start.
inline constexpr int RUN_FAILED_CODE = 1000;

/// What one worker needs, all of it its own copy.
struct RunJob {
    Path program;
    std::string id;
    std::string password;
    std::string script;
    /// "powershell" or "cmd", as the `run` command takes it.
    std::string shell;
    SharedRunRows rows;
    size_t index = 0;
};

/// The child's standard output without the lines in which the `run` command tells how it reaches the PC.
[[nodiscard]] std::string collect_run_output(std::string_view output);

/// Runs the job's child to its end, however long that takes, and then fills its row.
void multi_run_worker(const RunJob& job);

/// Whether the selection holds this PC, however its ID is written.
[[nodiscard]] bool is_selected(std::span<const std::string> selection, std::string_view id);
/// Takes the PC out of the selection, and when it is ticked puts it at the end: a run goes in the order of ticking.
void select_pc(std::vector<std::string>& selection, std::string_view id, bool ticked);

/// The first saved PC with this ID, white space aside.
[[nodiscard]] const BookEntry* find_book_entry(std::span<const BookEntry> book, std::string_view id);
/// The PC's name and its ID, or the ID alone when the PC has no name or is not saved.
[[nodiscard]] std::string saved_pc_label(std::span<const BookEntry> book, std::string_view id);

}  // namespace tulm
