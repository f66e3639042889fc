// The exchange with which every connection to the server begins: one request line, and the first text that comes back.
#pragma once

#include <string>

#include "net/relay_socket.h"

namespace tulm {

struct ServerReply {
    RelaySocket socket;
    /// Exactly as it was received.
    std::string text;
};

/// Opens a connection of its own. The limit covers all of it; connecting may take 10 s at most.
Task<Result<ServerReply>> relay_request(std::string line, Duration limit);

}  // namespace tulm
