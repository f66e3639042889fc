// Blocking TCP. Every wait has a deadline and can be ended from another thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "base/bytes.h"
#include "base/error.h"
#include "base/time.h"

namespace tulm::platform {

struct Endpoint {
    /// A numeric IPv4 or IPv6 address, without brackets.
    std::string address;
    uint16_t port = 0;

    /// "192.0.2.1:80" or "[2001:db8::1]:80".
    [[nodiscard]] std::string text() const {
        return address.contains(':') ? fmt::format("[{}]:{}", address, port) : fmt::format("{}:{}", address, port);
    }

    bool operator==(const Endpoint&) const = default;
};

/// A handle to a connection, which is closed with its last handle. Nagle's algorithm is off. One thread may read while
/// another writes, and any thread may shut the connection down.
class TcpStream {
public:
    [[nodiscard]] static Result<TcpStream> connect(const Endpoint& peer, Instant deadline = NEVER);

    /// How many bytes were read; 0 at the end of the stream. After `ErrorKind::TimedOut` the stream is still sound.
    [[nodiscard]] Result<size_t> read_some(ByteSpan buffer, Instant deadline = NEVER) const;
    Result<> write_all(ByteView bytes) const;

    /// Ends this side's sending: the peer reads what was written, and then the end of the stream.
    void finish_writing() const;
    /// Ends both directions. Reads and writes, also those that are blocked now, return at once.
    void shutdown() const;

    [[nodiscard]] std::optional<Endpoint> local_endpoint() const;
    [[nodiscard]] std::optional<Endpoint> peer_endpoint() const;

private:
    friend class TcpListener;
    struct State;
    explicit TcpStream(std::shared_ptr<State> state) : state_(std::move(state)) {}
    std::shared_ptr<State> state_;
};

class TcpListener {
public:
    /// Port 0 lets the system choose.
    [[nodiscard]] static Result<TcpListener> bind(const Endpoint& local);

    [[nodiscard]] Result<TcpStream> accept() const;
    [[nodiscard]] uint16_t port() const;

private:
    explicit TcpListener(TcpStream socket) : socket_(std::move(socket)) {}
    TcpStream socket_;
};

/// The addresses of a host name or of a numeric address, in the order in which to try them.
[[nodiscard]] Result<std::vector<Endpoint>> resolve(std::string_view host, uint16_t port);

}  // namespace tulm::platform
