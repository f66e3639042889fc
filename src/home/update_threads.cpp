#include "home/update_threads.h"

#include <mutex>
#include <thread>

#include "base/thread.h"

namespace tulm {
namespace {

HomeUpdateState failed_update(const Error& error) {
    return {.kind = HomeUpdateState::Kind::Failed, .error = error.full_text()};
}

bool installs_unasked(const HostState& host, bool service_backed, const Updater& updater) {
    return !service_backed && updater.automatic() && host.session_count == 0;
}

}  // namespace

void look_for_update(const HostState& host, Guarded<HomeUpdateState>& state, const ui::Repaint& repaint,
                     bool service_backed, const Updater& updater) {
    const Result<std::optional<UpdateInfo>> found = updater.check();
    if (!found || !*found) return;
    const UpdateInfo& update = **found;

    if (installs_unasked(host, service_backed, updater)) {
        state.store({.kind = HomeUpdateState::Kind::Downloading});
        repaint();
        state.store(failed_update(updater.install(update)));
        repaint();
    }
    {
        const auto current = state.lock();
        if (current->kind != HomeUpdateState::Kind::Idle) return;
        *current = {.kind = HomeUpdateState::Kind::Available, .info = update};
    }
    repaint();
}

void auto_update_thread(const SharedHost& host, const SharedUpdateState& state, const ui::Repaint& repaint,
                        bool service_backed, const Updater& updater, Duration interval) {
    while (true) {
        look_for_update(*host, *state, repaint, service_backed, updater);
        std::this_thread::sleep_for(interval);
    }
}

void start_auto_update(const HomeApp& app) {
    static std::once_flag started;
    std::call_once(started, [&] {
        spawn_detached(
            [host = app.host, state = app.update, repaint = app.context->repainter(),
             service_backed = app.service_backed] { auto_update_thread(host, state, repaint, service_backed); });
    });
}

void update_install_worker(const UpdateInfo& update, bool service_backed, Guarded<HomeUpdateState>& state,
                           const ui::Repaint& repaint, const Updater& updater) {
    const Error error = service_backed ? updater.install_through_service(update) : updater.install(update);
    state.store(failed_update(error));
    repaint();
}

bool start_offered_update(const SharedUpdateState& state, bool service_backed, ui::Repaint repaint,
                          const Updater& updater) {
    std::optional<UpdateInfo> update;
    {
        const auto current = state->lock();
        if (current->kind != HomeUpdateState::Kind::Available || !current->info) return false;
        update = std::move(current->info);
        *current = {.kind = HomeUpdateState::Kind::Downloading};
    }
    spawn_detached([update = std::move(*update), service_backed, state, repaint = std::move(repaint), updater] {
        update_install_worker(update, service_backed, *state, repaint, updater);
    });
    return true;
}

}  // namespace tulm
