// Starting to share this PC's screen. There is no stopping: the listener and the registration last as long as the
// process.
#pragma once

#include <optional>

#include "base/error.h"
#include "base/time.h"
#include "host/host_state.h"

namespace tulm {

/// How the service's agent waits for a port that a home window still holds: it hands over once the installation that
/// started the agent has ended, or whenever its user closes it.
struct PortRetry {
    /// The server hears of the listener once it is there, but no later than this; until then the host does not
    /// register.
    Duration patience = 60s;
    /// Between tries, doubled after each one up to `longest_pause`, for as long as the process runs.
    Duration first_pause = 250ms;
    Duration longest_pause = 4s;
};

/// Takes viewers from the local network and through the server. With `ask_first`, those who use the temporary password
/// wait for the local user's answer. Without `retry`, a port that is taken leaves the host without local-network
/// connections; with it, the port is tried again, meanwhile and after the return, and the server learns of the
/// listener at the next registration after it is bound.
[[nodiscard]] Result<SharedHost> start_lan_host(bool ask_first, std::optional<PortRetry> retry = std::nullopt);

/// A state that no viewer reaches, for the home window to mirror the service's agent in.
[[nodiscard]] SharedHost start_host_without_lan(DeviceId pc_id);

/// Shares the screen and prints what a viewer needs to know. Returns only if the host cannot start.
[[nodiscard]] Result<> run_console_host();

}  // namespace tulm
