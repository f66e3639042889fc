// The runtime's sockets: their addresses as the rest of the program writes them, and waiting for a datagram.
#pragma once

#include <utility>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/udp.hpp>

#include "base/bytes.h"
#include "net/runtime.h"
#include "platform/socket.h"

namespace tulm {

using Tcp = asio::ip::tcp;
using Udp = asio::ip::udp;

/// Holds any datagram, which matters because Windows fails the receive of one that does not fit.
inline constexpr size_t MAX_DATAGRAM_SIZE = 65536;

template <typename Protocol>
[[nodiscard]] Protocol::endpoint to_socket_address(const platform::Endpoint& endpoint) {
    IoError not_numeric;
    return {asio::ip::make_address(endpoint.address, not_numeric), endpoint.port};
}

template <typename Protocol>
[[nodiscard]] platform::Endpoint to_endpoint(const asio::ip::basic_endpoint<Protocol>& address) {
    return {address.address().to_string(), address.port()};
}

[[nodiscard]] inline asio::const_buffer as_buffer(ByteView bytes) {
    return {bytes.data(), bytes.size()};
}

/// Ends the operations that are waiting on the socket.
void close_socket(auto& socket) {
    IoError ignored;
    socket.close(ignored);
}

/// Non-blocking, on every IPv4 address and on a port that the system chooses.
[[nodiscard]] Result<Udp::socket> open_udp_socket(const Strand& strand);

/// A datagram that cannot be sent is as good as lost on the way.
void send_datagram(Udp::socket& socket, ByteView payload, const Udp::endpoint& receiver);

struct ReceivedDatagram {
    Bytes payload;
    Udp::endpoint sender;
};

/// None at the deadline, or when the socket fails.
Task<std::optional<ReceivedDatagram>> receive_datagram(Udp::socket& socket, Instant deadline);

}  // namespace tulm
