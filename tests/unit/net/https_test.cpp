#include "net/https.h"

#include <csignal>

#include <gmock/gmock.h>
#include <openssl/pem.h>

#include "base/text.h"
#include "net/quic_tls.h"
#include "net/scripted_server.h"
#include "support/expect.h"

namespace tulm::test {
namespace {

using testing::HasSubstr;
using testing::StartsWith;

constexpr size_t BODY_LIMIT = 10;

class Https : public testing::Test {
protected:
    Https() { std::signal(SIGPIPE, SIG_IGN); }

    /// The body that is fetched while the server gives these answers, one to each connection; or the error's text.
    std::string fetch(std::initializer_list<std::string> answers, std::string_view host = "localhost") {
        auto body = in_background([&] { return https_get(url(host), BODY_LIMIT, PATIENCE, trust); });
        for (const std::string& answer : answers) serve(answer);
        const Result<Bytes> outcome = body.get();
        return outcome ? std::string(as_text(*outcome)) : error_text(outcome);
    }

    [[nodiscard]] std::string url(std::string_view host) const {
        return fmt::format("https://{}:{}/updates/version.json", host, listener.port());
    }

    /// Hangs up without TLS's farewell, as a broken connection would.
    void serve(const std::string& answer) {
        const fakes::Descriptor socket(listener.accept());
        const std::unique_ptr<SSL, FreeWith<SSL_free>> session(SSL_new(context.get()));
        SSL_set_fd(session.get(), socket.get());
        if (SSL_accept(session.get()) != 1) return;
        request.resize(1000);
        request.resize(static_cast<size_t>(SSL_read(session.get(), request.data(), 1000)));
        SSL_write(session.get(), answer.data(), static_cast<int>(answer.size()));
    }

    [[nodiscard]] std::string certificate_pem() const {
        const std::unique_ptr<BIO, FreeWith<BIO_free>> output(BIO_new(BIO_s_mem()));
        PEM_write_bio_X509(output.get(), SSL_CTX_get0_certificate(context.get()));
        char* text = nullptr;
        const long size = BIO_get_mem_data(output.get(), &text);
        return {text, static_cast<size_t>(size)};
    }

    const TestListener listener;
    const TlsContext context = must(self_signed_context("localhost"));
    TlsTrust trust{certificate_pem()};
    std::string request;
};

const std::string OK = "HTTP/1.1 200 OK\r\n";
const std::string CHUNKED = OK + "Transfer-Encoding: chunked\r\n\r\n";

std::string redirect(const std::string& location) {
    return "HTTP/1.1 302 Found\r\nLocation: " + location + "\r\nContent-Length: 0\r\n\r\n";
}

TEST_F(Https, OnlyAWholeBodyWithinTheLimitIsASuccess) {
    const std::string cut_off = "the answer was cut off";
    const std::string too_large = "the answer is larger than 10 bytes";
    for (const auto& [answer, expected] : std::initializer_list<std::pair<std::string, std::string>>{
             {OK + "Content-Length: 10\r\n\r\n0123456789", "0123456789"},
             {CHUNKED + "2\r\nab\r\n1\r\nc\r\n0\r\n\r\n", "abc"},
             {OK + "Content-Length: 10\r\n\r\n01234", cut_off},
             {CHUNKED + "2\r\nab\r\n", cut_off},
             {OK + "\r\nno length", cut_off},
             {OK + "Content-Length: 11\r\n\r\n0123456789a", too_large},
             {CHUNKED + "6\r\n012345\r\n6\r\n012345\r\n0\r\n\r\n", too_large},
             {"HTTP/1.1 404 Not Found\r\nContent-Length: 12\r\n\r\nno such file", "http status: 404"}}) {
        EXPECT_EQ(fetch({answer}), expected) << answer;
    }
}

TEST_F(Https, FollowsRedirectsOnlyToHttps) {
    EXPECT_EQ(fetch({redirect("moved.json"), OK + "Content-Length: 2\r\n\r\nok"}), "ok");
    EXPECT_THAT(request, StartsWith("GET /updates/moved.json HTTP/1.1\r\nHost: localhost:"));
    EXPECT_EQ(fetch({redirect("http://localhost/")}), "http://localhost is not an HTTPS address");
    EXPECT_EQ(fetch({redirect("http://" + std::string(1000, 'h') + "/")}),
              "http://" + std::string(MAX_QUOTED_CHARS - 7, 'h') + "… is not an HTTPS address");
}

TEST_F(Https, InsistsOnATrustedCertificateForTheHost) {
    EXPECT_EQ(fetch({OK}, "127.0.0.1"), "invalid server certificate: IP address mismatch");
    trust = TlsTrust::built_in();
    EXPECT_THAT(fetch({OK}), HasSubstr("self-signed certificate"));
    EXPECT_GT(sk_X509_OBJECT_num(X509_STORE_get0_objects(SSL_CTX_get_cert_store(trust.client_context()))), 100);
}

TEST_F(Https, GivesUpOnASilentServer) {
    EXPECT_TRUE(failed_with(https_get(url("localhost"), BODY_LIMIT, 50ms, trust), ErrorKind::TimedOut));
}

}  // namespace
}  // namespace tulm::test
