#include "server/web_socket.h"

#include <netinet/tcp.h>

#include <type_traits>

#include <boost/asio/ssl.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <boost/beast/websocket/stream.hpp>

namespace tulm::server {
namespace {

namespace beast = boost::beast;
using PlainStream = beast::tcp_stream;
using TlsStream = asio::ssl::stream<PlainStream>;

/// Keeps the system from queueing megabytes for a slow reader.
constexpr int MAX_UNSENT_BYTES = 256 * 1024;

template <typename Transport>
class BeastWebSocket final : public WebSocket {
public:
    BeastWebSocket(tcp::socket socket, TlsContext tls, const Limits& limits)
        : waiting_(std::move(socket)), tls_(std::move(tls)), limits_(limits) {
        tune(TCP_NODELAY, 1);
        tune(TCP_NOTSENT_LOWAT, MAX_UNSENT_BYTES);
    }

    Task<bool> accept() override {
        // Nothing is set aside for TLS and WebSocket before the client sends something, so that a crowd that only
        // connects costs little. It has until the request's deadline.
        const auto [silence] = co_await waiting_.async_wait(tcp::socket::wait_read, AWAIT);
        if (silence || !waiting_.is_open()) co_return false;
        open_stream();
        if constexpr (std::is_same_v<Transport, TlsStream>) {
            beast::get_lowest_layer(*stream_).expires_after(limits_.handshake_wait);
            const auto [error] = co_await stream_->next_layer().async_handshake(TlsStream::server, AWAIT);
            beast::get_lowest_layer(*stream_).expires_never();
            if (error) co_return false;
        }
        const auto [error] = co_await stream_->async_accept(AWAIT);
        co_return !error;
    }

    Task<std::optional<Piece>> read(ByteSpan buffer) override {
        const auto [error, size] = co_await stream_->async_read_some(asio::buffer(buffer.data(), buffer.size()), AWAIT);
        if (error) co_return std::nullopt;
        // A client holds back a small message until its last is acknowledged, which would otherwise take 40 ms.
        if (size < buffer.size()) tune(TCP_QUICKACK, 1);
        co_return Piece{buffer.first(size), stream_->got_text(), stream_->is_message_done()};
    }

    Task<bool> write(Piece piece) override {
        stream_->text(piece.is_text);
        const asio::const_buffer bytes(piece.bytes.data(), piece.bytes.size());
        const auto [error, size] = co_await stream_->async_write_some(piece.ends_message, bytes, AWAIT);
        co_return !error;
    }

    // No close message: Beast's closing deadlocks for good with a read that meets a malformed frame at that moment.
    void finish_writing() override {
        ErrorCode ignored;
        tcp_socket().shutdown(tcp::socket::shutdown_send, ignored);
    }

    void abort() override {
        if (stream_) return beast::get_lowest_layer(*stream_).close();
        ErrorCode ignored;
        waiting_.close(ignored);
    }

private:
    static constexpr bool COMPRESSION = false;
    using Stream = beast::websocket::stream<Transport, COMPRESSION>;

    void open_stream() {
        if constexpr (std::is_same_v<Transport, TlsStream>) {
            stream_.emplace(PlainStream(std::move(waiting_)), *tls_);
        } else {
            stream_.emplace(std::move(waiting_));
        }
        stream_->set_option(beast::websocket::stream_base::timeout{
            .handshake_timeout = limits_.handshake_wait, .idle_timeout = limits_.silence, .keep_alive_pings = true});
        stream_->read_message_max(MAX_MESSAGE_SIZE);
        stream_->auto_fragment(false);
    }

    tcp::socket& tcp_socket() { return stream_ ? beast::get_lowest_layer(*stream_).socket() : waiting_; }

    /// The connection works without these options, so a failure is of no interest.
    void tune(int option, int value) {
        setsockopt(tcp_socket().native_handle(), IPPROTO_TCP, option, &value, sizeof value);
    }

    /// Until the client has sent its first byte.
    tcp::socket waiting_;
    TlsContext tls_;
    Limits limits_;
    std::optional<Stream> stream_;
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

uint64_t handshakes_begun(const TlsContext& tls) {
    return static_cast<uint64_t>(SSL_CTX_sess_accept(tls->native_handle()));
}

std::unique_ptr<WebSocket> make_web_socket(tcp::socket socket, const TlsContext& tls, const Limits& limits) {
    if (tls) return std::make_unique<BeastWebSocket<TlsStream>>(std::move(socket), tls, limits);
    return std::make_unique<BeastWebSocket<PlainStream>>(std::move(socket), nullptr, limits);
}

}  // namespace tulm::server
