// The window that the program shows when it is started without a command.
#pragma once

#include "base/error.h"
#include "home/home_app.h"
#include "ui/ui.h"

namespace tulm {

/// Returns when the user has closed the window. Fails when the host or the window could not start.
Result<> run_home_window(bool minimized);

/// The state at start, with the service's watch thread running when `service_backed`.
[[nodiscard]] HomeApp create_home_app(ui::Context& context, SharedHost host, bool service_backed, bool minimized);
/// One frame: the dialogs that are open, then the window's panels.
void home_update(HomeApp& app, ui::Ui& ui);

/// The installed copy turns autostart on once, the first time it runs; later the user's choice stands.
void apply_autostart_default();

}  // namespace tulm
