// The server's connection layer: the bytes that anyone on the internet can send it before a request line exists (the
// HTTP upgrade, the WebSocket frames, a line in pieces, binary messages without a peer), and whether the server still
// serves the next client after them.
#include <boost/asio/read.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/websocket/stream.hpp>

#include "base/text.h"
#include "fuzz_support.h"
#include "server/asio.h"
#include "server/server.h"
#include "support/expect.h"

namespace tulm::fuzz {
namespace {

using namespace server;
namespace websocket = boost::beast::websocket;

/// Short, so that a client that stops in the middle costs an input a moment, not the fuzzer's timeout. The fuzzer asks
/// after IDs from one address far more often than an office would, and each input ends with a question that must be
/// answered.
constexpr Limits QUICK{.request_wait = 2s,
                       .join_wait = 2s,
                       .silence = 4s,
                       .closing_wait = 1s,
                       .ids_asked_per_network = {1'000'000'000, 1ns}};

const Server& running_server() {
    static const std::unique_ptr<Server> server =
        test::must(Server::start({.address = "127.0.0.1", .data_file = ":memory:"}, QUICK));
    return *server;
}

constexpr std::string_view ONLINE_QUESTION = "ONLINE 123456789";

tcp::endpoint server_endpoint() {
    return {asio::ip::address_v4::loopback(), running_server().port()};
}

/// Runs a client to its end. A blocking call would end early at the fuzzer's timer signal; Asio's loop goes on.
template <typename T>
T run(Task<T> client) {
    asio::io_context io;
    auto outcome = asio::co_spawn(io, std::move(client), asio::use_future);
    io.run();
    return outcome.get();
}

/// Sends the bytes, stops sending, and reads until the server ends the connection, which it must.
Task<> send_raw(ByteView bytes) {
    tcp::socket socket(co_await asio::this_coro::executor);
    auto [error] = co_await socket.async_connect(server_endpoint(), AWAIT);
    expect(!error, "the server takes connections");
    co_await asio::async_write(socket, asio::buffer(bytes.data(), bytes.size()), AWAIT);
    socket.shutdown(tcp::socket::shutdown_send, error);
    std::string ignored;
    co_await asio::async_read(socket, asio::dynamic_buffer(ignored), AWAIT);
}

/// A well-behaved client's question, and the server's answer; the empty text if there is none.
Task<std::string> ask_online() {
    websocket::stream<tcp::socket, false> stream(co_await asio::this_coro::executor);
    auto [error] = co_await stream.next_layer().async_connect(server_endpoint(), AWAIT);
    if (!error) std::tie(error) = co_await stream.async_handshake("localhost", "/", AWAIT);
    stream.text(true);
    if (!error) std::tie(error, std::ignore) = co_await stream.async_write(asio::buffer(ONLINE_QUESTION), AWAIT);
    std::string reply;
    auto buffer = asio::dynamic_buffer(reply);
    if (!error) std::tie(error, std::ignore) = co_await stream.async_read(buffer, AWAIT);
    if (error) fmt::print(stderr, "the well-behaved client failed: {}\n", error.message());
    co_return error ? std::string() : reply;
}

constexpr std::string_view UPGRADE =
    "GET / HTTP/1.1\r\nHost: localhost\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
    "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";

/// A client's frame, masked with zeros, which leaves the payload as it is.
Bytes frame(uint8_t first_byte, std::string_view payload) {
    Bytes bytes{first_byte};
    constexpr uint8_t MASKED = 0x80;
    if (payload.size() < 126) {
        bytes.push_back(MASKED | static_cast<uint8_t>(payload.size()));
    } else {
        bytes.push_back(MASKED | 126);
        bytes.push_back(static_cast<uint8_t>(payload.size() >> 8));
        bytes.push_back(static_cast<uint8_t>(payload.size()));
    }
    bytes.insert(bytes.end(), 4, 0);
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return bytes;
}

Bytes upgraded(std::initializer_list<Bytes> frames) {
    Bytes bytes = to_bytes(as_bytes(UPGRADE));
    for (const Bytes& f : frames) bytes.insert(bytes.end(), f.begin(), f.end());
    return bytes;
}

}  // namespace

std::vector<Bytes> seeds() {
    constexpr uint8_t TEXT = 0x81, FIRST_TEXT = 0x01, LAST_PIECE = 0x80, BINARY = 0x82, PING = 0x89, CLOSE = 0x88;
    const std::string registration = "REGISTER 123456789 " + std::string(64, 'a') + " v=0.11.4";
    return {
        joined({upgraded({frame(TEXT, "ONLINE 123456789 987654321")}),
                upgraded({frame(FIRST_TEXT, "ONL"), frame(PING, "p"), frame(LAST_PIECE, "INE 1")})}),
        joined({upgraded({frame(TEXT, registration), frame(BINARY, "bytes"), frame(CLOSE, "")}),
                upgraded({frame(BINARY, "no line"), frame(TEXT, std::string(200, 'x'))})}),
        joined({as_bytes("GET / HTTP/1.1\r\nHost: x\r\n\r\n"), as_bytes(UPGRADE),
                upgraded({Bytes{TEXT, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}})}),
    };
}

}  // namespace tulm::fuzz

/// The bytes of one connection a piece, each connection ended before the next.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tulm;
    for (const ByteView connection : fuzz::pieces({data, size})) fuzz::run(fuzz::send_raw(connection));
    fuzz::expect(fuzz::run(fuzz::ask_online()).starts_with("ONLINE "), "the server serves the next client");
    return 0;
}
