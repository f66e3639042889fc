// One live session as the viewer window sees it.
#pragma once

#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "viewer/connect.h"
#include "viewer/receive_loop.h"
#include "viewer/session_state.h"

namespace tulm {

struct SessionHandle {
    std::optional<std::string> fingerprint;
    bool direct = false;
    /// The host knows the newer messages.
    bool extras = false;
    platform::TcpStream socket;
    SharedSender sender;
    std::shared_ptr<SessionState> state = std::make_shared<SessionState>();
    std::stop_source session_end;
};

/// Asks the host what it offers and starts the receive loop.
[[nodiscard]] SessionHandle start_session_threads(ViewerSession session, SessionOwner owner);

/// Starts the clipboard sync. Until then no text is sent and none is set, so this waits until the host is trusted.
void share_clipboard(SessionHandle& session);

/// Lets the host read all that was sent, and waits until it has closed its side or the deadline has come.
void finish_session(const SessionHandle& session, Instant deadline);
/// Ends the call, the clipboard sync and the connection. The session's threads then end by themselves.
void close_session(SessionHandle& session);

}  // namespace tulm
