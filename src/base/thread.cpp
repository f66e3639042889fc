/*
 * Starts detached threads and pauses the calling one, with a stop request ending a sleep early.
 */
#include "base/thread.h"

#include <system_error>
#include <thread>

#include "base/error.h"
#include "base/guarded.h"

namespace tulm {

void spawn_detached(std::move_only_function<void()> body) {
    if (!try_spawn_detached(std::move(body))) fatal("failed to spawn thread");
}

bool try_spawn_detached(std::move_only_function<void()> body) {
    try {
        std::thread(std::move(body)).detach();
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

bool sleep_unless_stopped(const std::stop_token& stop, Duration duration) {
    Watched<bool> stopped;
    // Declared after `stopped`, so it is destroyed first and cannot store to a dead object. If a
    // stop was already requested, the callback runs right here.
    const std::stop_callback wake(stop, [&] { stopped.store(true); });
    return !stopped.wait(std::identity{}, Clock::now() + duration);
}

void park_forever() {
    for (;;) std::this_thread::sleep_for(24h);
}

}  // namespace tulm
