// The life of one admitted session: one thread streams the screen while another acts on what the viewer sends.
#pragma once

#include <stop_token>

#include "base/error.h"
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

/// Returns when the viewer has left or `disconnect` has fired, or with the error that stopped the capture. The last
/// session to end lifts the blank screen and the input lock, and clears the drawing.
[[nodiscard]] Result<> run_host_session(HostState& host, AdmittedViewer viewer, const std::stop_token& disconnect);

}  // namespace tulm
