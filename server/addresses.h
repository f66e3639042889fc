// What the server makes of the address that a connection or a datagram came from.
#pragma once

#include <optional>
#include <string>

#include "base/bytes.h"
#include "server/asio.h"
#include "server/store.h"

namespace tulm::server {

/// An IPv6 network is a whole /64, since each PC in it has an address of its own, and can take any number more.
[[nodiscard]] Network network_of(const asio::ip::address& address);

/// Where a client is seen from the internet: its network, and the site that the network is part of, where the IPv6
/// networks of one /48 count together. An IPv4 network is a site of its own.
struct Origin {
    Network network;
    Network site;

    auto operator<=>(const Origin&) const = default;
};
[[nodiscard]] Origin origin_of(const asio::ip::address& address);

/// "192.0.2.1:443" or "[2001:db8::1]:443"
[[nodiscard]] std::string endpoint_text(const asio::ip::address& address, uint16_t port);

/// The datagram that tells the sender of a probe its public address. None if this is no probe.
[[nodiscard]] std::optional<Bytes> answer_probe(ByteView datagram, const udp::endpoint& sender);

}  // namespace tulm::server
