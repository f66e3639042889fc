// The running server: its listening sockets, the one thread that serves all clients, and the one that takes their
// connections.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/error.h"
#include "server/limits.h"
#include "server/options.h"

namespace tulm::server {

/// Serves from `start` until it is destroyed, which closes every connection.
class Server {
public:
    [[nodiscard]] static Result<std::unique_ptr<Server>> start(const Options& options, const Limits& limits = {});
    virtual ~Server() = default;

    [[nodiscard]] virtual uint16_t port() const = 0;
    [[nodiscard]] virtual uint16_t udp_port() const = 0;
    /// Such as "wss://0.0.0.0:443/".
    [[nodiscard]] virtual std::string url() const = 0;
    /// How many TLS handshakes it has begun, as its TLS library counts them. Any thread may ask.
    [[nodiscard]] virtual uint64_t tls_handshakes() const = 0;
};

}  // namespace tulm::server
