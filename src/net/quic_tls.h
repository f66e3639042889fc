// The TLS 1.3 settings of the direct path. They encrypt, but vouch for nobody: the server shows a throw-away
// certificate, and the client only checks that the server holds its key.
#pragma once

#include <memory>
#include <utility>

#include <openssl/ssl.h>

#include "base/error.h"
#include "base/utility.h"

namespace tulm {

using QuicTlsSession = std::unique_ptr<SSL, FreeWith<SSL_free>>;

[[nodiscard]] Result<QuicTlsSession> quic_client_session();
/// Makes a new key and certificate.
[[nodiscard]] Result<QuicTlsSession> quic_server_session();

}  // namespace tulm
