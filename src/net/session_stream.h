// Turns a paired server connection into the stream of a session, over a direct path if there is one.
#pragma once

#include "net/relay_socket.h"
#include "net/requests.h"
#include "net/server_lines.h"

namespace tulm {

/// The path is settled here, before the session's first byte, and never changes. The talk about the direct path ends
/// by the deadline, and then fails.
Task<Result<SessionStream>> open_session_stream(RelaySocket socket, PairingMode mode, Instant deadline = NEVER);

}  // namespace tulm
