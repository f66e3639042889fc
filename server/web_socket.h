// The server's end of a WebSocket, with or without TLS. Messages pass in pieces, so none is ever held whole.
#pragma once

#include <memory>
#include <optional>

#include "base/bytes.h"
#include "base/error.h"
#include "server/asio.h"
#include "server/limits.h"
#include "server/options.h"

namespace boost::asio::ssl {
class context;
}

namespace tulm::server {

/// Four times the largest that a client sends.
inline constexpr size_t MAX_MESSAGE_SIZE = 1024 * 1024;

struct Piece {
    ByteView bytes;
    bool is_text = false;
    bool ends_message = true;
};

/// One read and one write may be under way at a time. It answers pings, and pings a quiet client.
class WebSocket {
public:
    virtual ~WebSocket() = default;

    /// Runs the opening handshakes.
    virtual Task<bool> accept() = 0;
    /// Reads into `buffer`. None when the client has closed, broken the protocol, or been silent for too long.
    virtual Task<std::optional<Piece>> read(ByteSpan buffer) = 0;
    virtual Task<bool> write(Piece piece) = 0;
    /// The client reads what was written, and then the end of the stream.
    virtual void finish_writing() = 0;
    /// Closes the TCP connection, and so fails whatever is under way.
    virtual void abort() = 0;
};

using TlsContext = std::shared_ptr<asio::ssl::context>;

[[nodiscard]] Result<TlsContext> load_certificate(const CertificateFiles& files);

/// How many server handshakes have begun with the context, as the TLS library counts them. Any thread may ask.
[[nodiscard]] uint64_t handshakes_begun(const TlsContext& tls);

/// Plain `ws` when `tls` is null.
[[nodiscard]] std::unique_ptr<WebSocket> make_web_socket(tcp::socket socket, const TlsContext& tls,
                                                         const Limits& limits);

}  // namespace tulm::server
