#include "server/web_socket.h"

#include <netinet/tcp.h>

#include <type_traits>

#include <boost/asio/ssl.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <boost/beast/websocket/stream.hpp>

namespace tulm::server {
namespace {

namespace beast = boost::beast;
using TlsStream = asio::ssl::stream<tcp::socket>;

/// Keeps the system from queueing megabytes for a slow reader.
constexpr int MAX_UNSENT_BYTES = 256 * 1024;

template <typename Transport>
class BeastWebSocket final : public WebSocket {
public:
    BeastWebSocket(Transport transport, const Limits& limits) : stream_(std::move(transport)) {
        stream_.set_option(beast::websocket::stream_base::timeout{
            .handshake_timeout = limits.request_wait, .idle_timeout = limits.silence, .keep_alive_pings = true});
        stream_.read_message_max(MAX_MESSAGE_SIZE);
        stream_.auto_fragment(false);
        tune(TCP_NODELAY, 1);
        tune(TCP_NOTSENT_LOWAT, MAX_UNSENT_BYTES);
    }

    Task<bool> accept() override {
        if constexpr (std::is_same_v<Transport, TlsStream>) {
            const auto [error] = co_await stream_.next_layer().async_handshake(TlsStream::server, AWAIT);
            if (error) co_return false;
        }
        const auto [error] = co_await stream_.async_accept(AWAIT);
        co_return !error;
    }

    Task<std::optional<Piece>> read(ByteSpan buffer) override {
        const auto [error, size] = co_await stream_.async_read_some(asio::buffer(buffer.data(), buffer.size()), AWAIT);
        if (error) co_return std::nullopt;
        // A client holds back a small message until its last is acknowledged, which would otherwise take 40 ms.
        if (size < buffer.size()) tune(TCP_QUICKACK, 1);
        co_return Piece{buffer.first(size), stream_.got_text(), stream_.is_message_done()};
    }

    Task<bool> write(Piece piece) override {
        stream_.text(piece.is_text);
        const asio::const_buffer bytes(piece.bytes.data(), piece.bytes.size());
        const auto [error, size] = co_await stream_.async_write_some(piece.ends_message, bytes, AWAIT);
        co_return !error;
    }

    // No close message: Beast's closing deadlocks for good with a read that meets a malformed frame at that moment.
    void finish_writing() override {
        ErrorCode ignored;
        tcp_socket().shutdown(tcp::socket::shutdown_send, ignored);
    }

    void abort() override { beast::close_socket(tcp_socket()); }

private:
    tcp::socket& tcp_socket() { return beast::get_lowest_layer(stream_); }

    /// The connection works without these options, so a failure is of no interest.
    void tune(int option, int value) {
        setsockopt(tcp_socket().native_handle(), IPPROTO_TCP, option, &value, sizeof value);
    }

    static constexpr bool COMPRESSION = false;
    beast::websocket::stream<Transport, COMPRESSION> stream_;
};

}  // namespace

Result<TlsContext> load_certificate(const CertificateFiles& files) {
    auto tls = std::make_shared<asio::ssl::context>(asio::ssl::context::tlsv13_server);
    ErrorCode error;
    tls->use_certificate_chain_file(files.chain, error);
    if (error) return fail("could not load the certificate {}: {}", files.chain, error.message());
    tls->use_private_key_file(files.key, asio::ssl::context::pem, error);
    if (error) return fail("could not load the key {}: {}", files.key, error.message());
    if (SSL_CTX_check_private_key(tls->native_handle()) != 1) {
        return fail("{} is not the key of {}", files.key, files.chain);
    }
    SSL_CTX_set_num_tickets(tls->native_handle(), 0);  // Clients never resume a TLS session.
    return tls;
}

std::unique_ptr<WebSocket> make_web_socket(tcp::socket socket, const TlsContext& tls, const Limits& limits) {
    if (tls) return std::make_unique<BeastWebSocket<TlsStream>>(TlsStream(std::move(socket), *tls), limits);
    return std::make_unique<BeastWebSocket<tcp::socket>>(std::move(socket), limits);
}

}  // namespace tulm::server
