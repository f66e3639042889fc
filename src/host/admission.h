// Who gets in: the password check with its growing delay, and the local user's approval.
#pragma once

#include <string>
#include <string_view>

#include "base/time.h"
#include "host/host_state.h"
#include "platform/socket.h"

namespace tulm {

struct AdmissionLimits {
    /// For the whole password exchange, from the moment that it is this connection's turn.
    Duration handshake = 8s;
    /// After one wrong password.
    Duration first_delay = 2s;
    Duration approval = 60s;
};

/// Half as long again with every wrong password in a row, up to ten minutes.
[[nodiscard]] Duration wrong_password_delay(uint32_t failures, Duration first_delay);

/// Lists a request in `pending_approvals` until it is answered. True only if it was accepted in time.
[[nodiscard]] bool wait_for_approval(HostState& host, std::string viewer_name, Duration limit);

/// Admits or refuses one connection, runs its session on this thread, and prints how it ended under `label`.
void handle_incoming_viewer(platform::TcpStream stream, HostState& host, std::string_view label, PermissionBits perms,
                            const AdmissionLimits& limits = {});

/// "192.0.2.1:50123", or nothing if it cannot be read.
[[nodiscard]] std::string peer_address_text(const platform::TcpStream& stream);

}  // namespace tulm
