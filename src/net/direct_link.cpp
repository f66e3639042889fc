#include "net/direct_link.h"

#include <bit>

#include "net/quic_connection.h"

namespace tulm {
namespace {

/// The server learns of a stream only from its first byte, so the client sends one that the session never sees.
constexpr std::string_view MARKER = "A";

/// Enough to keep the path busy between two writes; more would only delay what comes after it.
constexpr size_t MAX_UNSENT_SIZE = 128 * 1024;
/// The usual buffers overflow on a fast path whenever the runtime is busy for a few milliseconds.
constexpr int SOCKET_BUFFER_SIZE = 4 * 1024 * 1024;
/// How many datagrams are taken in before the sending side gets its turn to acknowledge them.
constexpr int RECEIVE_BATCH = 32;

Failure no_direct_path() {
    return fail(ErrorKind::TimedOut, "no direct path");
}

}  // namespace

/// Moves datagrams between the socket and the connection, and outlives its link for as long as closing takes.
class DirectLink::Driver {
public:
    Driver(Udp::socket socket, asio::ip::address peer, std::unique_ptr<QuicConnection> connection)
        : socket_(std::move(socket)), peer_(std::move(peer)), connection_(std::move(connection)) {
        IoError ignored;
        socket_.set_option(Udp::socket::receive_buffer_size(SOCKET_BUFFER_SIZE), ignored);
        socket_.set_option(Udp::socket::send_buffer_size(SOCKET_BUFFER_SIZE), ignored);
    }

    static void start(const std::shared_ptr<Driver>& self) {
        spawn_task(self->socket_.get_executor(), receive_until_closed(self));
        spawn_task(self->socket_.get_executor(), send_until_closed(self));
    }

    Task<Result<>> send_marker(Instant deadline) {
        co_await progress_.wait([this] { return connection_->stream_open() || connection_->end(); }, deadline);
        if (connection_->end()) co_return fail(*connection_->end());
        if (!connection_->stream_open()) co_return no_direct_path();
        co_await write(as_bytes(MARKER));
        co_return Result<>();
    }

    Task<Result<>> skip_marker(Instant deadline) {
        const bool in_time = co_await wait_readable(deadline);
        if (!in_time) co_return no_direct_path();
        if (!connection_->has_received()) co_return fail(connection_->end().value_or(Error("closed")));
        unread_ = take_received().subspan(MARKER.size());
        co_return Result<>();
    }

    Task<bool> write(ByteView bytes) {
        co_await progress_.wait([this] { return connection_->unsent_size() < MAX_UNSENT_SIZE || connection_->end(); });
        if (connection_->end()) co_return false;
        connection_->write(bytes);
        wake_sender();
        co_return true;
    }

    Task<std::optional<ByteView>> read() {
        if (!unread_.empty()) co_return std::exchange(unread_, {});
        co_await wait_readable(NEVER);
        if (!connection_->has_received()) co_return std::nullopt;
        co_return take_received();
    }

    Task<> finish(Instant deadline) {
        connection_->finish_writing();
        wake_sender();
        co_await progress_.wait([this] { return connection_->delivered() || connection_->end(); }, deadline);
    }

    void close() {
        if (connection_->end()) return;
        connection_->close(Clock::now());
        send_farewell();  // Now, because the process may be about to end.
        wake_sender();
    }

private:
    static Task<> receive_until_closed(std::shared_ptr<Driver> self) {
        Bytes buffer(MAX_DATAGRAM_SIZE);
        Udp::endpoint sender;
        while (self->socket_.is_open()) {
            // Errors here are about single datagrams. A path that stays broken runs into the idle timeout.
            IoError error;
            size_t size = co_await self->socket_.async_receive_from(asio::buffer(buffer), sender, noting(error));
            for (int count = 1; !error; ++count) {
                self->take_in(ByteView(buffer).first(size), sender);
                if (count == RECEIVE_BATCH) break;
                size = self->socket_.receive_from(asio::buffer(buffer), sender, 0, error);
            }
            self->wake_sender();
        }
    }

    static Task<> send_until_closed(std::shared_ptr<Driver> self) {
        while (!self->connection_->end()) {
            self->burst_wanted_ = false;
            self->send_burst();
            self->progress_.notify_all();
            if (!self->connection_->end()) co_await self->wait_for_next_burst();
        }
        self->progress_.notify_all();
        if (self->farewells_due_ == 0) self->send_farewell();
        if (self->connection_->farewell()) co_await pause_until(Clock::now() + self->connection_->closing_period());
        close_socket(self->socket_);
    }

    void take_in(ByteView datagram, const Udp::endpoint& sender) {
        if (sender.address() != peer_) return;
        if (connection_->end()) {
            send_farewell();
        } else {
            connection_->receive(datagram, sender, Clock::now());
        }
    }

    void send_burst() {
        connection_->begin_burst(Clock::now());
        while (const auto packet = connection_->next_packet(Clock::now())) {
            send_datagram(socket_, packet->payload, packet->receiver);
        }
        connection_->end_burst(Clock::now());
    }

    /// A peer that goes on sending has missed it. Ever rarer answers keep two closing sides from a duel.
    void send_farewell() {
        const auto& farewell = connection_->farewell();
        if (farewell && std::has_single_bit(++farewells_due_)) {
            send_datagram(socket_, farewell->payload, farewell->receiver);
        }
    }

    void wake_sender() {
        burst_wanted_ = true;
        sender_.notify_all();
    }

    Task<bool> wait_for_next_burst() {
        return sender_.wait([this] { return burst_wanted_; }, connection_->next_burst_time());
    }

    Task<bool> wait_readable(Instant deadline) {
        const auto readable = [this] {
            return connection_->has_received() || connection_->peer_finished() || connection_->end();
        };
        return progress_.wait(readable, deadline);
    }

    ByteView take_received() {
        connection_->take_received(taken_);
        wake_sender();
        return taken_;
    }

    Udp::socket socket_;
    asio::ip::address peer_;
    std::unique_ptr<QuicConnection> connection_;

    bool burst_wanted_ = false;
    TaskCondition sender_;
    /// Notified after every burst, which follows every change to the connection.
    TaskCondition progress_;
    unsigned farewells_due_ = 0;

    Bytes taken_;
    /// What came with the marker.
    ByteView unread_;
};

DirectLink& DirectLink::operator=(DirectLink&& other) noexcept {
    driver_.swap(other.driver_);
    return *this;
}

DirectLink::~DirectLink() {
    if (driver_) close();
}

Task<bool> DirectLink::write(ByteView bytes) {
    return driver_->write(bytes);
}

Task<std::optional<ByteView>> DirectLink::read() {
    return driver_->read();
}

Task<> DirectLink::finish(Instant deadline) {
    return driver_->finish(deadline);
}

void DirectLink::close() {
    driver_->close();
}

Task<Result<DirectLink>> connect_quic_link(Udp::socket socket, Udp::endpoint peer, Duration limit) {
    const Instant deadline = Clock::now() + limit;
    auto connection = QuicConnection::connect(peer, Clock::now());
    if (!connection) co_return fail(connection.error());

    const auto driver = std::make_shared<DirectLink::Driver>(std::move(socket), peer.address(), std::move(*connection));
    DirectLink link(driver);
    DirectLink::Driver::start(driver);
    const Result<> opened = co_await driver->send_marker(deadline);
    if (!opened) co_return fail(opened.error());
    co_return link;
}

Task<Result<DirectLink>> accept_quic_link(Udp::socket socket, Udp::endpoint peer, Duration limit) {
    const Instant deadline = Clock::now() + limit;
    Result<std::unique_ptr<QuicConnection>> connection;
    while (connection && !*connection) {
        const auto datagram = co_await receive_datagram(socket, deadline);
        if (!datagram) co_return no_direct_path();
        if (datagram->sender.address() != peer.address()) continue;
        connection = QuicConnection::accept(datagram->payload, datagram->sender, Clock::now());
    }
    if (!connection) co_return fail(connection.error());

    const auto driver = std::make_shared<DirectLink::Driver>(std::move(socket), peer.address(), std::move(*connection));
    DirectLink link(driver);
    DirectLink::Driver::start(driver);
    const Result<> opened = co_await driver->skip_marker(deadline);
    if (!opened) co_return fail(opened.error());
    co_return link;
}

}  // namespace tulm
