// The life of one admitted session: one thread streams the screen while another acts on what the viewer sends.
#pragma once

#include <optional>
#include <stop_token>

#include "base/error.h"
#include "base/time.h"
#include "core/secure.h"
#include "host/host_state.h"
#include "platform/socket.h"

namespace tulm {

struct AdmittedViewer {
    platform::TcpStream stream;
    SecureChannel channel;
    /// The viewer knows the newer messages.
    bool viewer_v2 = false;
    PermissionBits perms;
};

/// How long a send may wait for a viewer to take its next 64 KiB (or the rest, if less) before the session is ended, as
/// a disconnect ends it: such a viewer holds up every thread that sends to it.
inline constexpr Duration STALLED_VIEWER_LIMIT = 1min;

/// When to look again whether a viewer has stalled; none if it has: a send has been waiting since `waiting_since`, and
/// that is `limit` ago.
[[nodiscard]] std::optional<Instant> next_stall_check(std::optional<Instant> waiting_since, Instant now,
                                                      Duration limit);

/// Returns when the viewer has left or `disconnect` has fired, or with the error that stopped the capture or the viewer
/// that stopped taking what was sent. The last session to end lifts the blank screen and the input lock, and clears the
/// drawing.
[[nodiscard]] Result<> run_host_session(HostState& host, AdmittedViewer viewer, const std::stop_token& disconnect,
                                        Duration stall_limit = STALLED_VIEWER_LIMIT);

}  // namespace tulm
