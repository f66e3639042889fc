#include "host/session.h"

#include <algorithm>
#include <thread>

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

}  // namespace

Result<> run_host_session(HostState& host, AdmittedViewer viewer, const std::stop_token& disconnect) {
    HostSession session{
        .sender = share_sender(std::move(viewer.channel.writer)), .perms = viewer.perms, .feed = host.feed};
    // The shutdown is what frees a thread that is reading, or sending to a viewer that has stopped reading.
    const std::stop_callback hang_up(session.end.get_token(), [&] { viewer.stream.shutdown(); });
    const std::stop_callback end_on_disconnect(disconnect, [&] { session.end.request_stop(); });

    ++host.session_count;
    // Runs after the message loop has been joined, so that no last message can turn the blank screen on again.
    const ScopeExit forget([&] { forget_session(host, session.sender); });
    if (viewer.viewer_v2) greet_current_viewer(host, session);

    const std::jthread message_loop([&] { host_session_loop(session, viewer.channel.reader); });
    const ScopeExit end_message_loop([&] { session.end.request_stop(); });
    return capture_stream_loop(session.sender, viewer.viewer_v2, session.in_flight, session.settings,
                               session.end.get_token());
}

}  // namespace tulm
