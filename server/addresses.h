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

/// The /48 of an IPv6 network, which one site often has whole. None for an IPv4 network.
[[nodiscard]] std::optional<Network> site_of(const Network& network);

/// "192.0.2.1:443" or "[2001:db8::1]:443"
[[nodiscard]] std::string endpoint_text(const asio::ip::address& address, uint16_t port);

/// The datagram that tells the sender of a probe its public address. None if this is no probe.
[[nodiscard]] std::optional<Bytes> answer_probe(ByteView datagram, const udp::endpoint& sender);

}  // namespace tulm::server
