#include "net/session_stream.h"

#include "net/bridge.h"
#include "net/direct_path.h"

namespace tulm {
namespace {

constexpr Duration SERVER_PING_PERIOD = 20s;

/// The bytes travel through the server, as binary messages.
class RelayCarrier final : public SessionCarrier {
public:
    explicit RelayCarrier(RelaySocket socket) : socket_(std::move(socket)) {}

    Task<bool> send(ByteView bytes) override {
        const Result<> sent = co_await socket_.send_binary(bytes);
        co_return sent.has_value();
    }

    Task<std::optional<ByteView>> receive() override {
        for (;;) {
            const Result<RelayMessage> message = co_await socket_.receive();
            if (!message || message->kind == RelayMessage::Kind::Closed) co_return std::nullopt;
            if (message->kind == RelayMessage::Kind::Binary) co_return message->payload;
        }
    }

    Task<> finish(Instant deadline) override { return socket_.say_goodbye(deadline); }
    void close() override { socket_.close(); }

private:
    RelaySocket socket_;
};

/// The bytes travel over QUIC. The server connection carries none of them, but the session ends with it.
class DirectCarrier final : public SessionCarrier {
public:
    DirectCarrier(RelaySocket socket, DirectLink link) : socket_(std::move(socket)), link_(std::move(link)) {}

    static Task<> watch_server(std::shared_ptr<DirectCarrier> self) {
        for (;;) {
            const Result<RelayMessage> message = co_await self->socket_.receive_pinging(SERVER_PING_PERIOD);
            if (!message || message->kind == RelayMessage::Kind::Closed) break;
        }
        self->close();
    }

    Task<bool> send(ByteView bytes) override { return link_.write(bytes); }
    Task<std::optional<ByteView>> receive() override { return link_.read(); }
    Task<> finish(Instant deadline) override { return link_.finish(deadline); }

    void close() override {
        link_.close();
        socket_.close();
    }

private:
    RelaySocket socket_;
    DirectLink link_;
};

}  // namespace

Task<Result<SessionStream>> open_session_stream(RelaySocket socket, PairingMode mode, Instant deadline) {
    std::optional<DirectLink> link;
    if (mode.p2p_allowed) link = co_await try_direct_path(socket, mode.decider, {.deadline = deadline});
    if (Clock::now() >= deadline) co_return fail(ErrorKind::TimedOut, "the talk about the direct path took too long");
    Result<LoopbackBridge> bridge = co_await open_loopback_bridge();
    if (!bridge) co_return fail(bridge.error());

    if (!link) {
        start_pump(std::move(bridge->pump_end), std::make_shared<RelayCarrier>(std::move(socket)));
        co_return SessionStream{std::move(bridge->session_end), SessionPath::Relay};
    }
    const auto carrier = std::make_shared<DirectCarrier>(std::move(socket), std::move(*link));
    spawn_task(bridge->pump_end.get_executor(), DirectCarrier::watch_server(carrier));
    start_pump(std::move(bridge->pump_end), carrier);
    co_return SessionStream{std::move(bridge->session_end), SessionPath::Direct};
}

}  // namespace tulm
