// Looking for a newer version in the background, and installing one. The state that the banner of the top bar shows
// is shared with these threads; each of them takes its lock only for one look or one change.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "base/guarded.h"
#include "base/time.h"
#include "core/settings.h"
#include "home/home_app.h"
#include "service/update.h"
#include "ui/context.h"

namespace tulm {

using SharedUpdateState = std::shared_ptr<Guarded<HomeUpdateState>>;

/// The steps of an update, which tests replace.
struct Updater {
    std::function<Result<std::optional<UpdateInfo>>()> check = check_for_update;
    /// Neither returns when it succeeds: the new program takes this process's place.
    std::function<Error(const UpdateInfo&)> install = install_update;
    std::function<Error(const UpdateInfo&)> install_through_service = [](const UpdateInfo& update) {
        return update_via_service(update);
    };
    std::function<bool()> automatic = auto_update_enabled;
};

inline constexpr Duration UPDATE_CHECK_INTERVAL = 6h;

/// One look for a newer version. In a window that hosts in this process, with automatic updates on and nobody
/// connected, it installs the update at once; otherwise it offers it, unless the banner already shows something.
void look_for_update(const HostState& host, Guarded<HomeUpdateState>& state, const ui::Repaint& repaint,
                     bool service_backed, const Updater& updater = {});

/// Looks now and then every `interval`, for the rest of the process's life.
[[noreturn]] void auto_update_thread(const SharedHost& host, const SharedUpdateState& state, const ui::Repaint& repaint,
                                     bool service_backed, const Updater& updater = {},
                                     Duration interval = UPDATE_CHECK_INTERVAL);
/// Starts `auto_update_thread` for the window, the first time that it is called in the process.
void start_auto_update(const HomeApp& app);

/// Installs the update that the user chose, in this process or through the service, and shows a failure.
void update_install_worker(const UpdateInfo& update, bool service_backed, Guarded<HomeUpdateState>& state,
                           const ui::Repaint& repaint, const Updater& updater = {});

/// What the banner's button does: takes the offered update and marks the state as downloading in one step, so that
/// a second click finds nothing to start. False when nothing was offered.
bool start_offered_update(const SharedUpdateState& state, bool service_backed, ui::Repaint repaint,
                          const Updater& updater = {});

}  // namespace tulm
