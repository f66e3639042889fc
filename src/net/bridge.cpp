#include "net/bridge.h"

#include <boost/asio/write.hpp>

#include "base/guarded.h"
#include "net/requests.h"

namespace tulm {
namespace {

constexpr size_t COPY_BUFFER_SIZE = 256 * 1024;
constexpr Duration BRIDGE_LIMIT = 10s;
/// How long the last bytes may take, in either direction, once one side has ended.
constexpr Duration LAST_BYTES_LIMIT = 30s;

/// How many pumps still have a path. Never destroyed, like the runtime whose tasks use it.
Watched<size_t>& open_paths() {
    static auto* const count = new Watched<size_t>();
    return *count;
}

class Pump {
public:
    Pump(Tcp::socket local, std::shared_ptr<SessionCarrier> carrier)
        : local_(std::move(local)), carrier_(std::move(carrier)) {
        open_paths().update([](size_t& count) { ++count; });
    }

    /// Reads to the session's end even when the path is gone. The session never blocks in a write that way, and no
    /// unread bytes are left whose reset would take with it what the session has yet to read.
    static Task<> carry_outward(std::shared_ptr<Pump> self) {
        Bytes buffer(COPY_BUFFER_SIZE);
        bool sending = true;
        for (;;) {
            IoError error;
            const size_t size = co_await self->local_.async_read_some(asio::buffer(buffer), noting(error));
            if (error) break;
            if (sending) sending = co_await self->carrier_->send(ByteView(buffer).first(size));
        }
        if (sending) co_await self->carrier_->finish(Clock::now() + LAST_BYTES_LIMIT);
        self->close_path();
        self->outward_done_ = true;
        self->changed_.notify_all();
    }

    /// A session that has stopped reading does not end the path: its own last bytes may still be on their way.
    static Task<> carry_inward(std::shared_ptr<Pump> self) {
        IoError error;
        for (;;) {
            const std::optional<ByteView> bytes = co_await self->carrier_->receive();
            if (!bytes) break;
            if (!error) co_await asio::async_write(self->local_, as_buffer(*bytes), noting(error));
        }
        self->close_path();
        self->local_.shutdown(Tcp::socket::shutdown_send, error);
        co_await self->wait_for_outward(Clock::now() + LAST_BYTES_LIMIT);
        close_socket(self->local_);
    }

private:
    Task<bool> wait_for_outward(Instant deadline) {
        return changed_.wait([this] { return outward_done_; }, deadline);
    }

    void close_path() {
        if (std::exchange(path_closed_, true)) return;
        carrier_->close();
        open_paths().update([](size_t& count) { --count; });
    }

    Tcp::socket local_;
    std::shared_ptr<SessionCarrier> carrier_;
    bool path_closed_ = false;
    bool outward_done_ = false;
    TaskCondition changed_;
};

}  // namespace

Result<Tcp::acceptor> listen_on_loopback(const Strand& strand) {
    Tcp::acceptor listener(strand);
    IoError error;
    listener.open(Tcp::v4(), error);
    if (!error) listener.bind(Tcp::endpoint(asio::ip::address_v4::loopback(), 0), error);
    if (!error) listener.listen(Tcp::acceptor::max_listen_connections, error);
    if (error) return fail(error);
    return listener;
}

Task<Result<LoopbackBridge>> connect_loopback_pair(Tcp::acceptor listener) {
    IoError error;
    const Tcp::endpoint address = listener.local_endpoint(error);
    if (error) co_return fail(error);
    const Instant deadline = Clock::now() + BRIDGE_LIMIT;
    // The system completes a connection to a listener without waiting for the accept, so this does not block.
    const auto session_end = platform::TcpStream::connect(to_endpoint(address), deadline);
    if (!session_end) co_return fail(session_end.error());

    const Watchdog watchdog(listener.get_executor(), deadline, [&listener] { close_socket(listener); });
    for (;;) {
        Tcp::socket accepted(listener.get_executor());
        Tcp::endpoint caller;
        co_await listener.async_accept(accepted, caller, noting(error));
        if (error) co_return fail(error);
        if (to_endpoint(caller) != session_end->local_endpoint()) continue;
        accepted.set_option(Tcp::no_delay(true), error);
        if (error) co_return fail(error);
        co_return LoopbackBridge{*session_end, std::move(accepted)};
    }
}

Task<Result<LoopbackBridge>> open_loopback_bridge() {
    const Strand strand = co_await asio::this_coro::executor;
    Result<Tcp::acceptor> listener = listen_on_loopback(strand);
    if (!listener) co_return fail(listener.error());
    co_return co_await connect_loopback_pair(std::move(*listener));
}

void start_pump(Tcp::socket pump_end, std::shared_ptr<SessionCarrier> carrier) {
    const Strand strand = pump_end.get_executor();
    const auto pump = std::make_shared<Pump>(std::move(pump_end), std::move(carrier));
    spawn_task(strand, Pump::carry_outward(pump));
    spawn_task(strand, Pump::carry_inward(pump));
}

void wait_for_closing_sessions(Duration limit) {
    open_paths().wait([](size_t count) { return count == 0; }, Clock::now() + limit);
}

}  // namespace tulm
