#include "net/quic_tls.h"

#include <chrono>

#include <ngtcp2/ngtcp2_crypto_ossl.h>
#include <openssl/x509v3.h>

#include "base/bytes.h"
#include "base/time.h"

namespace tulm {
namespace {

using Key = std::unique_ptr<EVP_PKEY, FreeWith<EVP_PKEY_free>>;
using Certificate = std::unique_ptr<X509, FreeWith<X509_free>>;
using Extension = std::unique_ptr<X509_EXTENSION, FreeWith<X509_EXTENSION_free>>;

constexpr const char* SERVER_NAME = "oskatulm";
/// The application protocols on offer, each after its length.
constexpr std::string_view PROTOCOLS = "\x08oskatulm";
constexpr std::chrono::seconds CERTIFICATE_LIFE = 24h;

Failure setup_failure() {
    return fail("could not set up TLS for the direct path");
}

Result<TlsContext> new_context(const SSL_METHOD* method) {
    static const bool library_ready = ngtcp2_crypto_ossl_init() == 0;
    TlsContext context(SSL_CTX_new(method));
    if (!library_ready || !context || !SSL_CTX_set_min_proto_version(context.get(), TLS1_3_VERSION)) {
        return setup_failure();
    }
    return context;
}

Result<Certificate> self_signed_certificate(EVP_PKEY* key, const std::string& host) {
    Certificate certificate(X509_new());
    const std::string dns_name = "DNS:" + host;
    const Extension names(X509V3_EXT_conf_nid(nullptr, nullptr, NID_subject_alt_name, dns_name.c_str()));
    if (!certificate || !names) return setup_failure();

    X509* const made = certificate.get();
    X509_NAME* const subject = X509_get_subject_name(made);
    const bool signed_well =
        X509_set_version(made, X509_VERSION_3) && ASN1_INTEGER_set(X509_get_serialNumber(made), 1) &&
        X509_gmtime_adj(X509_getm_notBefore(made), 0) &&
        X509_gmtime_adj(X509_getm_notAfter(made), static_cast<long>(CERTIFICATE_LIFE.count())) &&
        X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_ASC, as_bytes(host).data(), -1, -1, 0) &&
        X509_set_issuer_name(made, subject) && X509_add_ext(made, names.get(), -1) && X509_set_pubkey(made, key) &&
        X509_sign(made, key, EVP_sha384()) > 0;
    if (!signed_well) return setup_failure();
    return certificate;
}

int choose_protocol(SSL*, const uint8_t** chosen, uint8_t* chosen_size, const uint8_t* offered, unsigned offered_size,
                    void*) {
    const int outcome = SSL_select_next_proto(const_cast<uint8_t**>(chosen), chosen_size, as_bytes(PROTOCOLS).data(),
                                              PROTOCOLS.size(), offered, offered_size);
    return outcome == OPENSSL_NPN_NEGOTIATED ? SSL_TLSEXT_ERR_OK : SSL_TLSEXT_ERR_ALERT_FATAL;
}

}  // namespace

Result<TlsContext> self_signed_context(const std::string& host) {
    TlsContext context = TRY(new_context(TLS_server_method()));
    const Key key(EVP_EC_gen("P-384"));
    if (!key) return setup_failure();
    const Certificate certificate = TRY(self_signed_certificate(key.get(), host));
    if (!SSL_CTX_use_cert_and_key(context.get(), certificate.get(), key.get(), nullptr, 1)) return setup_failure();
    return context;
}

Result<QuicTlsSession> quic_client_session() {
    const TlsContext context = TRY(new_context(TLS_client_method()));
    SSL_CTX_set_verify(context.get(), SSL_VERIFY_NONE, nullptr);

    QuicTlsSession session(SSL_new(context.get()));
    const bool ready = session && ngtcp2_crypto_ossl_configure_client_session(session.get()) == 0 &&
                       SSL_set_alpn_protos(session.get(), as_bytes(PROTOCOLS).data(), PROTOCOLS.size()) == 0 &&
                       SSL_set_tlsext_host_name(session.get(), SERVER_NAME);
    if (!ready) return setup_failure();
    SSL_set_connect_state(session.get());
    return session;
}

Result<QuicTlsSession> quic_server_session() {
    const TlsContext context = TRY(self_signed_context(SERVER_NAME));
    SSL_CTX_set_alpn_select_cb(context.get(), choose_protocol, nullptr);
    SSL_CTX_set_num_tickets(context.get(), 0);

    QuicTlsSession session(SSL_new(context.get()));
    if (!session || ngtcp2_crypto_ossl_configure_server_session(session.get()) != 0) return setup_failure();
    SSL_set_accept_state(session.get());
    return session;
}

}  // namespace tulm
