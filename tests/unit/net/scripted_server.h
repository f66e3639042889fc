// A server that says what a test tells it to, on the test's own thread.
#pragma once

#include <future>
#include <memory>
#include <string>
#include <string_view>

#include "base/crypto.h"
#include "fakes/posix.h"
#include "platform/socket.h"
#include "support/connections.h"

namespace tulm::test {

/// Listens on 127.0.0.1.
class TestListener {
public:
    TestListener();

    [[nodiscard]] uint16_t port() const { return port_; }
    /// The caller owns the descriptor. Ends the test if nobody comes.
    [[nodiscard]] int accept() const;

private:
    fakes::Descriptor socket_;
    uint16_t port_ = 0;
};

/// The server's end of one WebSocket connection. Destroying it drops the connection.
class ScriptedConnection {
public:
    static constexpr std::string_view CLOSED = "(close message)";
    static constexpr std::string_view DROPPED = "(dropped)";

    explicit ScriptedConnection(int descriptor);
    ScriptedConnection(ScriptedConnection&&) noexcept;
    ~ScriptedConnection();

    /// The payload of the next text or binary message, or how the connection ended.
    [[nodiscard]] std::string receive();
    [[nodiscard]] bool last_was_text() const;
    /// Reads on until so many pings have come in all.
    void wait_for_pings(int count);

    void send_text(std::string_view text);
    void send_binary(std::string_view bytes);
    void ping();
    /// With a close message.
    void close();

private:
    struct State;
    std::unique_ptr<State> state_;
};

/// Points `OSKATULM_SERVER` at itself.
class ScriptedServer {
public:
    ScriptedServer();

    /// The next connection, which must begin with this request line.
    [[nodiscard]] ScriptedConnection expect(std::string_view line) const;
    ScriptedConnection answer(std::string_view line, std::string_view reply) const;

private:
    TestListener listener_;
};

[[nodiscard]] auto in_background(auto work) {
    return std::async(std::launch::async, std::move(work));
}

/// All that comes before the end of the stream. An error ends the test.
[[nodiscard]] std::string read_to_end(const platform::TcpStream& stream);

}  // namespace tulm::test
