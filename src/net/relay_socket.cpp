#include "net/relay_socket.h"

#include <boost/asio/post.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket/stream.hpp>

#include "net/web_stream.h"

namespace tulm {

namespace beast = boost::beast;
namespace websocket = beast::websocket;

// Beast finds these two by their names.

void beast_close_socket(WebStream& stream) {
    stream.close();
}

/// Nothing follows the close messages, so there is no reason to wait for the server to hang up first.
template <typename Handler>
void async_teardown(beast::role_type, WebStream& stream, Handler&& handler) {
    asio::post(stream.get_executor(), beast::bind_front_handler(std::forward<Handler>(handler), IoError()));
}

namespace {

/// Outgoing payloads are masked, and then written, in pieces of this size.
constexpr size_t WRITE_BUFFER_SIZE = 64 * 1024;
constexpr bool WITH_COMPRESSION = false;

}  // namespace

struct RelaySocket::State {
    explicit State(const Strand& strand) : stream(strand) {
        stream.auto_fragment(false);
        stream.write_buffer_bytes(WRITE_BUFFER_SIZE);
        stream.read_message_max(MAX_RELAY_MESSAGE_SIZE);
    }

    Task<Result<>> connect(const WebUrl& url, const std::optional<platform::Endpoint>& address, Instant deadline) {
        Result<> connected;
        if (address) {
            connected = co_await transport().connect(*address);
        } else {
            connected = co_await transport().connect(url.server, deadline);
        }
        if (!connected) co_return fail(ErrorKind::NotFound, "{}", connected.error());
        if (address) co_return transport().send_without_delay();
        co_return connected;
    }

    Task<Result<>> shake_hands(const WebUrl& url) {
        if (url.uses_tls()) {
            const Result<> secured = co_await transport().start_tls(url.server.host, TlsTrust::built_in());
            if (!secured) co_return secured;
        }
        IoError error;
        co_await stream.async_handshake(url.authority, url.target, noting(error));
        co_return to_result(error);
    }

    Task<Result<>> send(ByteView payload, bool as_text) {
        stream.text(as_text);
        IoError error;
        co_await stream.async_write(as_buffer(payload), noting(error));
        co_return to_result(error);
    }

    /// Cancelling a read would spoil the connection, so it runs on its own and outlasts a `receive` that gives up.
    static Task<> read_message(std::shared_ptr<State> self) {
        self->payload.clear();
        IoError error;
        co_await self->stream.async_read(self->payload, noting(error));
        self->read_outcome.supply(error);
    }

    [[nodiscard]] Result<RelayMessage> message_after(const IoError& error) const {
        using enum RelayMessage::Kind;
        if (error == websocket::error::closed || WebStream::is_end_of_stream(error)) return RelayMessage{Closed};
        if (error) return fail(error);
        const ByteView bytes(static_cast<const uint8_t*>(payload.data().data()), payload.size());
        return RelayMessage{stream.got_text() ? Text : Binary, bytes};
    }

    WebStream& transport() { return stream.next_layer(); }

    websocket::stream<WebStream, WITH_COMPRESSION> stream;
    beast::flat_buffer payload;
    bool reading = false;
    Awaited<IoError> read_outcome;
    Instant next_ping = Instant::min();
};

Task<Result<RelaySocket>> RelaySocket::open(const WebUrl& url, std::optional<platform::Endpoint> address,
                                            Instant deadline) {
    if (!url.scheme.starts_with("ws")) co_return fail("unsupported URL scheme");
    const Strand strand = co_await asio::this_coro::executor;
    const auto state = std::make_shared<State>(strand);
    const Watchdog watchdog(strand, deadline, [&state] { state->transport().close(); });
    Result<> opened = co_await state->connect(url, address, deadline);
    if (opened) opened = co_await state->shake_hands(url);
    if (!opened) co_return fail(opened.error());
    co_return RelaySocket(state);
}

RelaySocket::~RelaySocket() {
    if (state_) close();
}

Task<Result<RelayMessage>> RelaySocket::receive(Instant deadline) {
    if (!std::exchange(state_->reading, true)) spawn_task(state_->stream.get_executor(), State::read_message(state_));
    const std::optional<IoError> outcome = co_await state_->read_outcome.take(deadline);
    if (!outcome) co_return RelayMessage();
    state_->reading = false;
    co_return state_->message_after(*outcome);
}

Task<Result<RelayMessage>> RelaySocket::receive_pinging(Duration period) {
    for (;;) {
        if (Clock::now() >= state_->next_ping) {
            const websocket::ping_data empty;
            IoError error;
            co_await state_->stream.async_ping(empty, noting(error));
            if (error) co_return fail(error);
            state_->next_ping = Clock::now() + period;
        }
        const Result<RelayMessage> message = co_await receive(state_->next_ping);
        if (!message || message->kind != RelayMessage::Kind::Nothing) co_return message;
    }
}

Task<Result<>> RelaySocket::send_text(std::string_view text) {
    return state_->send(as_bytes(text), true);
}

Task<Result<>> RelaySocket::send_binary(ByteView bytes) {
    return state_->send(bytes, false);
}

Task<> RelaySocket::say_goodbye(Instant deadline) {
    if (!state_->stream.is_open()) co_return;
    const Watchdog watchdog(state_->stream.get_executor(), deadline, [this] { close(); });
    const websocket::close_reason no_reason;
    IoError ignored;
    co_await state_->stream.async_close(no_reason, noting(ignored));
}

void RelaySocket::close() {
    state_->transport().close();
}

}  // namespace tulm
