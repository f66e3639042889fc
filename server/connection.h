// One client's connection: its request line, the lines sent back to it, and the relay to its peer.
#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "server/asio.h"
#include "server/web_socket.h"

namespace tulm::server {

/// All connections live on one thread. Each is read by one task, `read_request` and then `relay`, and written by
/// another, `deliver`.
class Connection {
public:
    Connection(const asio::any_io_executor& executor, std::unique_ptr<WebSocket> socket);

    /// None unless the client opens a WebSocket and sends a text message of at most `MAX_LINE_SIZE`.
    Task<std::optional<std::string>> read_request();
    /// Passes binary messages to the peer, until the connection ends or the client sends one without having a peer.
    Task<> relay();
    /// Writes what is meant for the client until it is dismissed, and then gives it `closing_wait` to hang up.
    Task<> deliver(Duration closing_wait);

    void tell(std::string line);
    void relay_to(std::weak_ptr<Connection> peer) { peer_ = std::move(peer); }
    /// Closes the connection after all that is meant for the client.
    void dismiss();
    void drop();

private:
    /// Returns when the piece is written, or never will be. This wait is what slows a sender to its reader's pace.
    Task<> pass_on(Piece piece);
    Task<> write_until_dismissed();
    Task<bool> write_next();
    Task<> next_change();
    void notify() { change_.cancel(); }

    std::unique_ptr<WebSocket> socket_;
    /// Serves as a condition variable for the members below.
    asio::steady_timer change_;
    std::deque<std::string> lines_;
    /// Lies in the buffer of the peer, which waits for it to be cleared.
    std::optional<Piece> relayed_;
    std::optional<std::weak_ptr<Connection>> peer_;
    bool dismissed_ = false;
    bool dropped_ = false;
    bool delivering_ = true;
};

}  // namespace tulm::server
