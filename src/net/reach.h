// From what the user typed, an ID or an address, to a stream that is connected to that PC.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/error.h"
#include "platform/socket.h"

namespace tulm {

/// Where a sharing PC listens for viewers from the local network, unless it is told otherwise.
inline constexpr uint16_t DEFAULT_LAN_PORT = 47800;

struct ReachResult {
    platform::TcpStream stream;
    /// False when the server relays the bytes.
    bool direct = false;
};

/// An ID is tried on the local network first and then through the server; anything else is a host with an optional
/// port. Blocks, and prints its progress. The errors are meant for the user.
[[nodiscard]] Result<ReachResult> reach_pc(std::string_view target);

}  // namespace tulm
