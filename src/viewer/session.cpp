#include "viewer/session.h"

#include <utility>

#include "base/thread.h"
#include "viewer/messages.h"

namespace tulm {
namespace {

Messages opening_requests() {
    Messages requests;
    if (video_decoding_available()) requests.push_back(Control{ControlCmd::VideoOn});
    append(requests, {Control{ControlCmd::QueryFeatures}, Control{ControlCmd::QueryPermissions},
                      Control{ControlCmd::RequestWallpaper}});
    return requests;
}

}  // namespace

SessionHandle start_session_threads(ViewerSession session, SessionOwner owner) {
    SessionHandle handle{.fingerprint = std::move(session.fingerprint),
                         .direct = session.direct,
                         .extras = session.extras,
                         .socket = session.socket,
                         .sender = share_sender(std::move(session.channel.writer))};
    if (handle.extras) send_messages(handle.sender, opening_requests());
    spawn_detached([reader = std::move(session.channel.reader), sender = handle.sender, state = handle.state,
                    owner = std::move(owner)]() mutable { viewer_receive_loop(reader, sender, *state, owner); });
    return handle;
}

void trust_host(SessionHandle& session) {
    session.state->trust.update([](PeerTrust& trust) {
        if (trust == PeerTrust::Undecided) trust = PeerTrust::Trusted;
    });
    if (!session.extras || session.state->clipboard.load()) return;
    session.state->clipboard.store(start_clipboard_sync(session.session_end.get_token(), session.sender));
}

void finish_session(const SessionHandle& session, Instant deadline) {
    session.socket.finish_writing();
    // The receive loop ends with the stream, or earlier at a picture that it can no longer acknowledge.
    if (session.state->status.wait([](const PeerStatus& status) { return !status.connected; }, deadline)) {
        close_gracefully(session.socket, deadline - Clock::now());
    }
}

void refuse_host(SessionHandle& session) {
    session.state->trust.update([](PeerTrust& trust) {
        if (trust == PeerTrust::Undecided) trust = PeerTrust::Refused;
    });
}

void close_session(SessionHandle& session) {
    refuse_host(session);
    session.state->voice.store(std::nullopt);
    session.session_end.request_stop();
    session.socket.shutdown();
}

}  // namespace tulm
