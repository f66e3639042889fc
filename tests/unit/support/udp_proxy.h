// A stretch of network between a UDP client and its server, as slow, long and unreliable as a test likes.
#pragma once

#include <atomic>
#include <string>
#include <thread>

#include "base/time.h"
#include "fakes/posix.h"
#include "platform/socket.h"

namespace tulm::test {

/// The same in both directions.
struct PathShape {
    Duration delay{};
    /// Each datagram takes up to this much longer, so that they overtake each other.
    Duration jitter{};
    double loss = 0;
    /// Counts the IP and UDP headers too.
    double bits_per_second = 1e12;
    /// What would have to wait longer for its turn is dropped.
    Duration queue = 50ms;
};

/// The client is whoever last sent something without being the server.
class UdpProxy {
public:
    UdpProxy(uint16_t server_port, const PathShape& shape, const std::string& own_address = "127.0.0.1");

    [[nodiscard]] const platform::Endpoint& endpoint() const { return endpoint_; }
    [[nodiscard]] size_t from_client() const { return from_client_; }
    [[nodiscard]] size_t from_server() const { return from_server_; }
    [[nodiscard]] size_t dropped() const { return dropped_; }

private:
    void forward(const std::stop_token& stop, uint16_t server_port, const PathShape& shape);

    fakes::Descriptor socket_;
    platform::Endpoint endpoint_;
    std::atomic<size_t> from_client_ = 0;
    std::atomic<size_t> from_server_ = 0;
    std::atomic<size_t> dropped_ = 0;
    std::jthread thread_;
};

}  // namespace tulm::test
