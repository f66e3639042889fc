#include "host/session.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "base/thread.h"
#include "base/utility.h"
#include "host/blank.h"
#include "host/capture_loop.h"
#include "host/draw.h"
#include "host/message_loop.h"
#include "host/monitors.h"

namespace tulm {
namespace {

constexpr size_t MAX_ANNOUNCED_MONITORS = 16;

void greet_current_viewer(HostState& host, HostSession& session) {
    if (session.perms.allows(Permission::Clipboard)) {
        session.clipboard = start_clipboard_sync(session.end.get_token(), session.sender);
    }
    host.sessions.lock()->push_back({session.sender, session.perms});
    const size_t count = std::clamp<size_t>(monitor_count(), 1, MAX_ANNOUNCED_MONITORS);
    send_message(session.sender, Monitors{.count = static_cast<uint8_t>(count), .current = 0});
}

void forget_session(HostState& host, const SharedSender& sender) {
    std::erase_if(*host.sessions.lock(), [&](const SessionEntry& entry) { return entry.sender == sender; });
    if (--host.session_count > 0) return;
    set_blank_screen(false);
    set_input_lock(false);
    clear_draw_overlay();
}

/// Ends the session once a send has waited `limit` for the viewer to take anything. True if that is how it ended.
bool end_if_the_viewer_stalls(const SendWait& sends, Duration limit, std::stop_source& end) {
    const std::stop_token ended = end.get_token();
    std::optional<Instant> check = Clock::now() + limit;
    while (sleep_unless_stopped(ended, *check - Clock::now())) {
        check = next_stall_check(sends.since(), Clock::now(), limit);
        if (!check) return end.request_stop();
    }
    return false;
}

}  // namespace

std::optional<Instant> next_stall_check(std::optional<Instant> waiting_since, Instant now, Duration limit) {
    if (!waiting_since) return now + limit;
    if (now - *waiting_since >= limit) return std::nullopt;
    return *waiting_since + limit;
}

Result<> run_host_session(HostState& host, AdmittedViewer viewer, const std::stop_token& disconnect,
                          Duration stall_limit) {
    HostSession session{
        .sender = share_sender(std::move(viewer.channel.writer)), .perms = viewer.perms, .feed = host.feed};
    // The shutdown is what frees a thread that is reading, or sending to a viewer that has stopped reading.
    const std::stop_callback hang_up(session.end.get_token(), [&] { viewer.stream.shutdown(); });
    const std::stop_callback end_on_disconnect(disconnect, [&] { session.end.request_stop(); });

    ++host.session_count;
    // Runs after the session's threads have been joined, so that no last message can turn the blank screen on again.
    const ScopeExit forget([&] { forget_session(host, session.sender); });
    std::atomic<bool> stalled = false;
    Result<> streamed;
    {
        const std::jthread watch(
            [&] { stalled = end_if_the_viewer_stalls(*session.sender->waiting, stall_limit, session.end); });
        if (viewer.viewer_v2) greet_current_viewer(host, session);
        const std::jthread message_loop([&] { host_session_loop(session, viewer.channel.reader); });
        const std::jthread outbox([&] { send_posted_messages(session.sender); });
        const ScopeExit end_threads([&] {
            session.end.request_stop();
            session.sender->outbox.close();
        });
        streamed = capture_stream_loop(session.sender, viewer.viewer_v2, session.in_flight, session.settings,
                                       session.end.get_token());
    }
    if (stalled) {
        return fail(ErrorKind::TimedOut, "the viewer took nothing for {} s", to_seconds(stall_limit));
    }
    return streamed;
}

}  // namespace tulm
