#include "net/server_link.h"

#include <algorithm>

#include "net/server_address.h"

namespace tulm {
namespace {

constexpr Duration CONNECT_LIMIT = 10s;

Failure no_answer() {
    return fail(ErrorKind::TimedOut, "the OSKATULM server did not answer");
}

Task<Result<RelaySocket>> relay_connect(const std::string& url_text, Instant deadline) {
    const Result<WebUrl> url = parse_url(url_text);
    if (!url) co_return fail(url.error());
    Result<RelaySocket> by_name = co_await RelaySocket::open(*url, std::nullopt, deadline);
    const std::optional<platform::Endpoint> fallback = fallback_address_for(url_text);
    if (by_name || !fallback) co_return by_name;

    Result<RelaySocket> by_address = co_await RelaySocket::open(*url, fallback, deadline);
    if (failed_with(by_address, ErrorKind::NotFound)) co_return by_name;
    co_return by_address;
}

Task<Result<std::string>> send_and_hear(RelaySocket& socket, const std::string& line) {
    const Result<> sent = co_await socket.send_text(line);
    if (!sent) co_return fail(sent.error());
    for (;;) {
        const Result<RelayMessage> message = co_await socket.receive();
        if (!message) co_return fail(message.error());
        if (message->kind == RelayMessage::Kind::Text) co_return std::string(as_text(message->payload));
        if (message->kind == RelayMessage::Kind::Closed) co_return fail("the OSKATULM server closed the connection");
    }
}

}  // namespace

Task<Result<ServerReply>> relay_request(std::string line, Duration limit) {
    const Instant start = Clock::now();
    const Instant connect_deadline = start + std::min(limit, CONNECT_LIMIT);
    const std::string url = relay_server_url();
    Result<RelaySocket> socket = co_await relay_connect(url, connect_deadline);
    if (!socket && Clock::now() >= connect_deadline) co_return no_answer();
    if (!socket) co_return fail(socket.error().wrapped(fmt::format("could not reach the OSKATULM server ({})", url)));

    const Instant deadline = start + limit;
    const Strand strand = co_await asio::this_coro::executor;
    const Watchdog watchdog(strand, deadline, [&socket] { socket->close(); });
    Result<std::string> text = co_await send_and_hear(*socket, line);
    if (Clock::now() >= deadline) co_return no_answer();
    if (!text) co_return fail(text.error());
    co_return ServerReply{std::move(*socket), std::move(*text)};
}

}  // namespace tulm
