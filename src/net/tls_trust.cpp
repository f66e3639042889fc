#include "net/tls_trust.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

#include "base/build_settings.h"
#include "base/error.h"
#include "base/utility.h"
#include "embedded/root_certificates_pem.h"

namespace tulm {
namespace {

void add_roots(X509_STORE* store, std::string_view pem) {
    if (pem.empty()) return;
    const std::unique_ptr<BIO, FreeWith<BIO_free>> input(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    using Certificate = std::unique_ptr<X509, FreeWith<X509_free>>;
    while (const Certificate root{PEM_read_bio_X509(input.get(), nullptr, nullptr, nullptr)}) {
        X509_STORE_add_cert(store, root.get());
    }
    ERR_clear_error();  // The end of the text counts as one.
}

}  // namespace

TlsTrust::TlsTrust(std::string_view extra_roots_pem) : context_(SSL_CTX_new(TLS_client_method()), SSL_CTX_free) {
    if (!context_) fatal("could not set up TLS");
    SSL_CTX_set_min_proto_version(context_.get(), TLS1_2_VERSION);
    SSL_CTX_set_verify(context_.get(), SSL_VERIFY_PEER, nullptr);
    X509_STORE* const store = SSL_CTX_get_cert_store(context_.get());
    add_roots(store, embedded::root_certificates_pem());
    add_roots(store, extra_roots_pem);
}

const TlsTrust& TlsTrust::built_in() {
    // Never destroyed, like the runtime whose tasks use it.
    static const TlsTrust* const trust = new TlsTrust(build::EXTRA_ROOT_PEM);
    return *trust;
}

}  // namespace tulm
