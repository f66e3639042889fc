#include "server/connection.h"

#include "server/request.h"

namespace tulm::server {
namespace {

/// Most connections never carry a session, so a buffer starts small and grows when it is filled.
constexpr size_t SMALLEST_BUFFER = 512;
constexpr size_t LARGEST_BUFFER = 128 * 1024;
/// Beyond what the system's own buffer holds. A client that is this far behind is not reading.
constexpr size_t MAX_WAITING_LINES = 256;

}  // namespace

Connection::Connection(const asio::any_io_executor& executor, std::unique_ptr<WebSocket> socket)
    : socket_(std::move(socket)), change_(executor, NEVER) {}

Task<std::optional<std::string>> Connection::read_request() {
    const bool accepted = co_await socket_->accept();
    if (!accepted) co_return std::nullopt;
    std::string line;
    Bytes buffer(SMALLEST_BUFFER);
    while (true) {
        const auto piece = co_await socket_->read(buffer);
        if (!piece || !piece->is_text || line.size() + piece->bytes.size() > MAX_LINE_SIZE) co_return std::nullopt;
        line += as_text(piece->bytes);
        if (piece->ends_message) co_return line;
    }
}

Task<> Connection::relay() {
    Bytes buffer(SMALLEST_BUFFER);
    while (true) {
        const auto piece = co_await socket_->read(buffer);
        if (!piece || !peer_) co_return;
        // Text is the server's own voice, so a client cannot pass any on. What comes after the peer has gone is still
        // read, because unread bytes would reset this connection before the client has the peer's last ones.
        const auto peer = peer_->lock();
        if (peer && !piece->is_text) co_await peer->pass_on(*piece);
        if (piece->bytes.size() == buffer.size() && buffer.size() < LARGEST_BUFFER) buffer.resize(2 * buffer.size());
    }
}

Task<> Connection::deliver(Duration closing_wait) {
    co_await write_until_dismissed();
    delivering_ = false;
    notify();

    socket_->finish_writing();
    change_.expires_after(closing_wait);
    while (!dropped_ && Clock::now() < change_.expiry()) co_await next_change();
    drop();
}

void Connection::tell(std::string line) {
    if (lines_.size() >= MAX_WAITING_LINES) return drop();
    lines_.push_back(std::move(line));
    notify();
}

void Connection::dismiss() {
    dismissed_ = true;
    notify();
}

void Connection::drop() {
    socket_->abort();
    dropped_ = true;
    dismiss();
}

Task<> Connection::pass_on(Piece piece) {
    if (dismissed_) co_return;
    relayed_ = piece;
    notify();
    while (relayed_ && delivering_) co_await next_change();
}

Task<> Connection::write_until_dismissed() {
    while (true) {
        if (!lines_.empty() || relayed_) {
            const bool written = co_await write_next();
            if (!written) co_return drop();
        } else if (dismissed_) {
            co_return;
        } else {
            co_await next_change();
        }
    }
}

Task<bool> Connection::write_next() {
    // Lines go first: the peer may answer its "PAIRED" before this client has been sent its own.
    if (!lines_.empty()) {
        const Piece line{.bytes = as_bytes(lines_.front()), .is_text = true};
        const bool written = co_await socket_->write(line);
        lines_.pop_front();
        co_return written;
    }
    const bool written = co_await socket_->write(*relayed_);
    relayed_.reset();
    notify();
    co_return written;
}

Task<> Connection::next_change() {
    co_await change_.async_wait(AWAIT);
}

}  // namespace tulm::server
