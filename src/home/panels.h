// What the home window draws, card by card. Each function draws one frame of its part into `ui` and acts on what the
// user did there.
#pragma once

#include <memory>

#include "home/home_app.h"
#include "ui/ui.h"

namespace tulm {

/// The header, the footer and the scrolling body with the cards.
void home_layout(HomeApp& app, ui::Ui& ui);
void home_header(HomeApp& app, ui::Ui& ui);
void home_footer(HomeApp& app, ui::Ui& ui);
void home_main(HomeApp& app, ui::Ui& ui);

void this_pc_panel(HomeApp& app, ui::Ui& ui);
void approval_prompt(HomeApp& app, const std::shared_ptr<ApprovalRequest>& request, ui::Ui& ui);
void connect_panel(HomeApp& app, ui::Ui& ui);
/// Connects to what `app.connect` holds; the address book calls it too.
void connect_to_pc(HomeApp& app);
/// This program, which the viewers and the runs on several PCs are started from: by its bare name when its own path
/// cannot be had.
[[nodiscard]] Path own_program();
/// Forgets the viewers whose process has ended.
void prune_running_viewers(std::vector<RunningViewer>& viewers);
void current_session_panel(HomeApp& app, ui::Ui& ui);
void book_panel(HomeApp& app, ui::Ui& ui);

/// The modal windows return true when they ask to be closed.
[[nodiscard]] bool settings_window(HomeApp& app, ui::Ui& ui);
[[nodiscard]] bool help_request_window(HomeApp& app, const HelpResult& result, ui::Ui& ui);
[[nodiscard]] bool multi_run_window(HomeApp& app, const std::vector<MultiRunRow>& rows, ui::Ui& ui);

/// What Save in Settings does with the two password fields. Its outcome is in `app.settings.password_notice`.
void save_permanent_password_from_fields(HomeApp& app);
void remove_permanent_password(HomeApp& app);

/// Starts the command of `app.multi_run` on every selected PC that has a saved password.
void start_multi_run(HomeApp& app);

/// At the end of the top bar.
void update_banner(HomeApp& app, ui::Ui& ui);

}  // namespace tulm
