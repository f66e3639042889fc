// What a PC asks of the rendezvous and relay server. Each call opens a connection of its own and blocks until the reply
// or its time limit, so none belongs on a window's thread or in a callback of the registration.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/time.h"
#include "core/identity.h"
#include "platform/socket.h"

namespace tulm {

inline constexpr Duration PAIRING_LIMIT = 60s;

enum class SessionPath { Relay, Direct };

/// Whatever the path, a session sees one TCP stream.
struct SessionStream {
    platform::TcpStream stream;
    SessionPath path = SessionPath::Relay;
};

/// The viewer's half of a pairing.
[[nodiscard]] Result<SessionStream> relay_connect_request(DeviceId id, Duration limit = PAIRING_LIMIT);
/// The sharing PC's half, with the token of an `IncomingNotice`. Unlike the viewer's, its limit covers the talk about
/// the direct path too, which the caller can draw out.
[[nodiscard]] Result<platform::TcpStream> relay_join_request(uint64_t token, Duration limit = PAIRING_LIMIT);

/// The last bytes of a closed session stream are still on their way through this process. Call this before ending the
/// process: it returns once every session stream is closed and has delivered them, or at the limit.
void wait_for_closing_sessions(Duration limit = 3s);

struct HelpRequest {
    DeviceId id = 0;
    std::string name;
    std::string contact;
    std::string problem;
};

/// The request's number. A refusal is the error "busy" or "offline".
[[nodiscard]] Result<uint32_t> send_help_request(const HelpRequest& request);

/// How many PCs were asked to send the wake-up packet. A refusal is an error whose message is the server's one word for
/// it, such as "online", "unknown" or "no-helper".
[[nodiscard]] Result<uint32_t> send_wake_request(DeviceId id);

/// Where the PC listens on its own network. Empty when the server does not tell.
[[nodiscard]] std::vector<platform::Endpoint> query_lan_addresses(DeviceId id);

/// One flag for each ID, in the same order. None without a usable answer.
[[nodiscard]] std::optional<std::vector<bool>> query_online(std::span<const DeviceId> ids);

}  // namespace tulm
