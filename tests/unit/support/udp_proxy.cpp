#include "support/udp_proxy.h"

#include <algorithm>
#include <map>
#include <optional>
#include <random>

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>

#include "support/expect.h"

namespace tulm::test {
namespace {

constexpr size_t HEADERS_SIZE = 28;
constexpr int SOCKET_BUFFER_SIZE = 4 * 1024 * 1024;
constexpr Duration LONGEST_NAP = 10ms;

sockaddr_in socket_address(const std::string& address, uint16_t port) {
    return {.sin_family = AF_INET, .sin_port = htons(port), .sin_addr = {inet_addr(address.c_str())}};
}

sockaddr* generic(sockaddr_in& address) {
    return reinterpret_cast<sockaddr*>(&address);
}

/// One direction of the path.
class Line {
public:
    explicit Line(const PathShape& shape) : shape_(shape) {}

    /// When a datagram that enters now comes out; none if it never does.
    std::optional<Instant> arrival(size_t size, Instant now) {
        if (chance() < shape_.loss || busy_until_ - now > shape_.queue) return std::nullopt;
        const std::chrono::duration<double> sending(8.0 * static_cast<double>(size + HEADERS_SIZE) /
                                                    shape_.bits_per_second);
        busy_until_ = std::max(busy_until_, now) + std::chrono::round<Duration>(sending);
        return busy_until_ + shape_.delay + std::chrono::round<Duration>(shape_.jitter * chance());
    }

private:
    double chance() { return std::uniform_real_distribution()(random_); }

    PathShape shape_;
    Instant busy_until_;
    std::mt19937 random_;
};

struct Travelling {
    Bytes payload;
    sockaddr_in receiver;
};

}  // namespace

UdpProxy::UdpProxy(uint16_t server_port, const PathShape& shape, const std::string& own_address)
    : socket_(must(fakes::own_descriptor(socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)))) {
    sockaddr_in own = socket_address(own_address, 0);
    socklen_t size = sizeof own;
    must(fakes::check(bind(socket_.get(), generic(own), size)));
    must(fakes::check(getsockname(socket_.get(), generic(own), &size)));
    setsockopt(socket_.get(), SOL_SOCKET, SO_RCVBUF, &SOCKET_BUFFER_SIZE, sizeof SOCKET_BUFFER_SIZE);
    endpoint_ = {own_address, ntohs(own.sin_port)};
    thread_ = std::jthread([=, this](const std::stop_token& stop) { forward(stop, server_port, shape); });
}

void UdpProxy::forward(const std::stop_token& stop, uint16_t server_port, const PathShape& shape) {
    const sockaddr_in server = socket_address("127.0.0.1", server_port);
    sockaddr_in client{};
    Line to_server(shape);
    Line to_client(shape);
    std::multimap<Instant, Travelling> under_way;
    ByteArray<2048> buffer;

    while (!stop.stop_requested()) {
        sockaddr_in sender{};
        socklen_t sender_size = sizeof sender;
        const ssize_t size = recvfrom(socket_.get(), buffer.data(), buffer.size(), 0, generic(sender), &sender_size);
        const Instant now = Clock::now();
        if (size >= 0) {
            const bool returning = sender.sin_port == server.sin_port;
            if (!returning) client = sender;
            ++(returning ? from_server_ : from_client_);
            const ByteView payload = ByteView(buffer).first(static_cast<size_t>(size));
            if (const auto arrival = (returning ? to_client : to_server).arrival(payload.size(), now)) {
                under_way.emplace(*arrival, Travelling{to_bytes(payload), returning ? client : server});
            } else {
                ++dropped_;
            }
        }

        const Instant next_due = under_way.empty() ? NEVER : under_way.begin()->first;
        if (next_due <= now) {
            auto [payload, receiver] = std::move(under_way.extract(under_way.begin()).mapped());
            sendto(socket_.get(), payload.data(), payload.size(), 0, generic(receiver), sizeof receiver);
        } else if (size < 0) {
            pollfd readable{.fd = socket_.get(), .events = POLLIN};
            const timespec nap{.tv_nsec = std::chrono::nanoseconds(std::min(next_due - now, LONGEST_NAP)).count()};
            ppoll(&readable, 1, &nap, nullptr);
        }
    }
}

}  // namespace tulm::test
