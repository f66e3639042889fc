#include "viewer/reconnect.h"

#include "base/thread.h"

namespace tulm {
namespace {

Result<ViewerSession> reconnect_thread(const Connector& connect, const ReconnectTimes& times,
                                       const std::stop_token& stop) {
    const Instant give_up_at = Clock::now() + times.give_up_after;
    for (Duration wait = times.first_wait; sleep_unless_stopped(stop, wait); wait = times.retry_wait) {
        auto session = connect();
        if (session || Clock::now() >= give_up_at) return session;
    }
    return fail("the window was closed");
}

}  // namespace

bool should_reconnect(std::optional<Instant> restart_requested_at, Instant now, const ReconnectTimes& times) {
    return restart_requested_at && now - *restart_requested_at < times.restart_window;
}

Reconnection::Reconnection(Connector connect, const ReconnectTimes& times) {
    spawn_detached([connect = std::move(connect), times, result = result_, stop = stop_.get_token()] {
        result->send(reconnect_thread(connect, times, stop));
    });
}

}  // namespace tulm
