// The direct path itself: a QUIC connection on the punched socket, and the one stream that it carries.
#pragma once

#include <memory>
#include <optional>

#include "net/sockets.h"

namespace tulm {

/// Belongs to its socket's strand, on which tasks of its own send, receive and keep it alive. One task may read while
/// another writes. Destroying it closes it.
class DirectLink {
public:
    class Driver;
    explicit DirectLink(std::shared_ptr<Driver> driver) : driver_(std::move(driver)) {}
    DirectLink(DirectLink&&) = default;
    DirectLink& operator=(DirectLink&& other) noexcept;
    ~DirectLink();

    /// Waits while the path cannot keep up. False once the connection has ended.
    Task<bool> write(ByteView bytes);
    /// Valid until the next call. None at the stream's or the connection's end, but not before all that has arrived.
    Task<std::optional<ByteView>> read();
    /// Ends the stream, and waits until the peer has acknowledged all of it.
    Task<> finish(Instant deadline);
    void close();

private:
    std::shared_ptr<Driver> driver_;
};

/// The client's role.
Task<Result<DirectLink>> connect_quic_link(Udp::socket socket, Udp::endpoint peer, Duration limit);
/// The server's role. The peer may come from another port, as its router pleases; other addresses get no answer.
Task<Result<DirectLink>> accept_quic_link(Udp::socket socket, Udp::endpoint peer, Duration limit);

}  // namespace tulm
