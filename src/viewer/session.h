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

/// Lets through what the host sent to be kept, and starts the clipboard sync. Until then no text is sent and none is
/// set, so this waits until the host is trusted.
void trust_host(SessionHandle& session);

/// Drops what the host sent to be kept, and all that it sends of that from now on, unless it was trusted.
void refuse_host(SessionHandle& session);

/// Lets the host read all that was sent, and waits until it has closed its side or the deadline has come.
void finish_session(const SessionHandle& session, Instant deadline);
/// Refuses the host unless it was trusted, and ends the call, the clipboard sync and the connection. The session's
/// threads then end by themselves.
void close_session(SessionHandle& session);

}  // namespace tulm
