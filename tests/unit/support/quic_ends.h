// The two ends of a one-way transfer over the direct path's QUIC link, for threads outside the runtime.
#pragma once

#include <functional>

#include "net/direct_link.h"
#include "support/expect.h"

namespace tulm::test {

/// Accepts one link from 127.0.0.1, and hands over what arrives until the link ends.
class QuicReceiver {
public:
    explicit QuicReceiver(std::function<void(ByteView)> on_bytes) {
        const Strand strand = new_strand();
        Udp::socket socket = must(open_udp_socket(strand));
        port_ = socket.local_endpoint().port();
        spawn_task(strand, detail::send_result(receive(std::move(socket), std::move(on_bytes)), outcome_));
    }

    [[nodiscard]] uint16_t port() const { return port_; }
    Result<> wait() { return *outcome_->receive(); }

private:
    static Task<Result<>> receive(Udp::socket socket, std::function<void(ByteView)> on_bytes) {
        const Udp::endpoint announced(asio::ip::address_v4::loopback(), 1);
        Result<DirectLink> link = co_await accept_quic_link(std::move(socket), announced, PATIENCE);
        if (!link) co_return fail(link.error());
        for (;;) {
            const std::optional<ByteView> bytes = co_await link->read();
            if (!bytes) co_return Result<>();
            on_bytes(*bytes);
        }
    }

    uint16_t port_ = 0;
    std::shared_ptr<Channel<Result<>>> outcome_ = std::make_shared<Channel<Result<>>>();
};

/// Connects, sends the bytes in pieces as a pump would, finishes, and closes at once.
inline Task<Result<>> send_over_quic(ByteView bytes, platform::Endpoint receiver, Duration connect_limit = PATIENCE) {
    constexpr size_t PIECE_SIZE = 256 * 1024;
    const Strand strand = co_await asio::this_coro::executor;
    Udp::socket socket = must(open_udp_socket(strand));
    const Udp::endpoint peer = to_socket_address<Udp>(receiver);
    Result<DirectLink> link = co_await connect_quic_link(std::move(socket), peer, connect_limit);
    if (!link) co_return fail(link.error());
    while (!bytes.empty()) {
        const ByteView piece = bytes.first(std::min(bytes.size(), PIECE_SIZE));
        const bool written = co_await link->write(piece);
        if (!written) co_return fail("the link ended early");
        bytes = bytes.subspan(piece.size());
    }
    co_await link->finish(patiently());
    co_return Result<>();
}

}  // namespace tulm::test
