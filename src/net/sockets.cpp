#include "net/sockets.h"

namespace tulm {
namespace {

/// How Windows reports that an earlier datagram found no listener. The socket is none the worse for it.
bool is_bounce(const IoError& error) {
    return error == asio::error::connection_refused || error == asio::error::connection_reset;
}

}  // namespace

Result<Udp::socket> open_udp_socket(const Strand& strand) {
    Udp::socket socket(strand);
    IoError error;
    socket.open(Udp::v4(), error);
    if (!error) socket.bind(Udp::endpoint(Udp::v4(), 0), error);
    if (!error) socket.non_blocking(true, error);
    if (error) return fail(error);
    return socket;
}

void send_datagram(Udp::socket& socket, ByteView payload, const Udp::endpoint& receiver) {
    IoError ignored;
    socket.send_to(as_buffer(payload), receiver, 0, ignored);
}

Task<std::optional<ReceivedDatagram>> receive_datagram(Udp::socket& socket, Instant deadline) {
    const Watchdog watchdog(socket.get_executor(), deadline, [&socket] {
        IoError ignored;
        socket.cancel(ignored);
    });
    ReceivedDatagram datagram;
    datagram.payload.resize(MAX_DATAGRAM_SIZE);
    while (Clock::now() < deadline) {
        IoError error;
        const size_t size =
            co_await socket.async_receive_from(asio::buffer(datagram.payload), datagram.sender, noting(error));
        if (is_bounce(error)) continue;
        if (error) break;
        datagram.payload.resize(size);
        co_return datagram;
    }
    co_return std::nullopt;
}

}  // namespace tulm
