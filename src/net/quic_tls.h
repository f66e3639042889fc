// The TLS 1.3 settings of the direct path. They encrypt, but vouch for nobody: the server shows a throw-away
// certificate, and the client only checks that the server holds its key.
#pragma once

#include <memory>
#include <string>

#include <openssl/ssl.h>

#include "base/error.h"
#include "base/utility.h"

namespace tulm {

using TlsContext = std::unique_ptr<SSL_CTX, FreeWith<SSL_CTX_free>>;
using QuicTlsSession = std::unique_ptr<SSL, FreeWith<SSL_free>>;

/// A server's settings, with a new key and a certificate that it has signed itself.
[[nodiscard]] Result<TlsContext> self_signed_context(const std::string& host);

[[nodiscard]] Result<QuicTlsSession> quic_client_session();
[[nodiscard]] Result<QuicTlsSession> quic_server_session();

}  // namespace tulm
