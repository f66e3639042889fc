// Starting to share this PC's screen. There is no stopping: the listener and the registration last as long as the
// process.
#pragma once

#include "base/error.h"
#include "base/time.h"
#include "host/host_state.h"

namespace tulm {

/// Takes viewers from the local network and through the server. With `ask_first`, those who use the temporary password
/// wait for the local user's answer. A port that is taken is tried again for `port_patience`, meanwhile and after the
/// return, before the host goes on without local-network connections.
[[nodiscard]] Result<SharedHost> start_lan_host(bool ask_first, Duration port_patience = {});

/// A state that no viewer reaches, for the home window to mirror the service's agent in.
[[nodiscard]] SharedHost start_host_without_lan(DeviceId pc_id);

/// Shares the screen and prints what a viewer needs to know. Returns only if the host cannot start.
[[nodiscard]] Result<> run_console_host();

}  // namespace tulm
