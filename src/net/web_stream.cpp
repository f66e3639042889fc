#include "net/web_stream.h"

#include <openssl/x509v3.h>
#include <boost/asio/ssl/stream.hpp>
#include <boost/asio/write.hpp>

#include "base/utility.h"

namespace tulm {
namespace {

using TlsSession = std::unique_ptr<SSL, FreeWith<SSL_free>>;

Result<TlsSession> session_expecting(const std::string& host, const TlsTrust& trust) {
    TlsSession session(SSL_new(trust.client_context()));
    if (!session) return fail("could not start TLS");
    X509_VERIFY_PARAM* const checks = SSL_get0_param(session.get());
    if (X509_VERIFY_PARAM_set1_ip_asc(checks, host.c_str()) == 1) return session;

    X509_VERIFY_PARAM_set_hostflags(checks, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    // OpenSSL would take a name with a leading dot to mean any name below it.
    const bool named = !host.starts_with('.') && X509_VERIFY_PARAM_set1_host(checks, host.data(), host.size()) == 1 &&
                       SSL_set_tlsext_host_name(session.get(), host.c_str()) == 1;
    if (!named) return fail("invalid server name");
    return session;
}

}  // namespace

struct WebStream::Tls : asio::ssl::stream<Tcp::socket&> {
    using stream::stream;
};

WebStream::WebStream(const Strand& strand) : socket_(strand) {}

WebStream::~WebStream() = default;

Task<Result<>> WebStream::connect(const HostAndPort& server, Instant deadline) {
    const auto addresses = co_await resolve_in_background(server.host, server.port, deadline);
    if (!addresses) co_return fail(addresses.error());
    Result<> connected = fail("{} has no address", server.host);
    for (const platform::Endpoint& address : *addresses) {
        connected = co_await connect(address);
        if (connected) break;
    }
    co_return connected;
}

Task<Result<>> WebStream::connect(const platform::Endpoint& address) {
    if (closed_) co_return fail(IoError(asio::error::operation_aborted));
    close_socket(socket_);  // A socket whose connect has failed cannot try again.
    IoError error;
    co_await socket_.async_connect(to_socket_address<Tcp>(address), noting(error));
    co_return to_result(error);
}

Result<> WebStream::send_without_delay() {
    IoError error;
    socket_.set_option(Tcp::no_delay(true), error);
    return to_result(error);
}

Task<Result<>> WebStream::start_tls(const std::string& host, const TlsTrust& trust) {
    auto session = session_expecting(host, trust);
    if (!session) co_return fail(session.error());
    tls_ = std::make_unique<Tls>(socket_, session->release());

    IoError error;
    co_await tls_->async_handshake(Tls::client, noting(error));
    if (const long verdict = SSL_get_verify_result(tls_->native_handle()); verdict != X509_V_OK) {
        co_return fail("invalid server certificate: {}", X509_verify_cert_error_string(verdict));
    }
    co_return to_result(error);
}

void WebStream::close() {
    closed_ = true;
    close_socket(socket_);
}

bool WebStream::is_end_of_stream(const IoError& error) {
    return error == asio::error::eof || error == asio::ssl::error::stream_truncated;
}

void WebStream::read_some(asio::mutable_buffer buffer, Completion completion) {
    if (tls_) {
        tls_->async_read_some(buffer, std::move(completion));
    } else {
        socket_.async_read_some(buffer, std::move(completion));
    }
}

void WebStream::write_all(asio::const_buffer buffer, Completion completion) {
    if (tls_) {
        asio::async_write(*tls_, buffer, std::move(completion));
    } else {
        asio::async_write(socket_, buffer, std::move(completion));
    }
}

}  // namespace tulm
