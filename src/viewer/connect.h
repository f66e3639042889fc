// From an ID or address and a password to a session that the other PC has admitted. No window is involved.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "core/secure.h"
#include "platform/socket.h"

namespace tulm {

struct ViewerSession {
    SecureChannel channel;
    /// None if the host proved no identity.
    std::optional<std::string> fingerprint;
    /// The host knows the newer messages: clipboard, files, chat, annotations and commands.
    bool extras = false;
    /// The connection under the channel. Shutting it down ends the session.
    platform::TcpStream socket;
    /// False if the server relays the bytes.
    bool direct = false;
};

/// One whole attempt: reaches the PC, runs the handshake, and waits for as long as that PC's user takes to decide.
[[nodiscard]] Result<ViewerSession> connect_viewer_session(std::string_view target, std::string_view password);

/// What the other PC's user is shown of this one: its ID in digit groups, or "?" if that cannot be loaded.
[[nodiscard]] std::string own_device_name();

}  // namespace tulm
