#include "server/options.h"

#include <gtest/gtest.h>

#include "base/text.h"

namespace tulm::server {
namespace {

TEST(Options, AreReadInAnyOrder) {
    const auto options =
        parse_options(split_words("--key k.pem --data d.db --listen [::1]:443 --cert c.pem --udp-port 3478")).value();
    EXPECT_EQ(options.address, "::1");
    EXPECT_EQ(options.port, 443);
    EXPECT_EQ(options.udp_port, 3478);
    EXPECT_EQ(options.data_file, "d.db");
    EXPECT_EQ(options.certificate.value().chain, "c.pem");
    EXPECT_EQ(options.certificate.value().key, "k.pem");
}

TEST(Options, MistakesAreNamed) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"", "--listen is missing"},
        {"--listen", "--listen needs a value"},
        {"--port 1", "unknown option --port"},
        {"--data a --data b", "--data is given twice"},
        {"--listen 443", "--listen needs an address and a port"},
        {"--listen 0.0.0.0:65536", "\"65536\" is not a port"},
        // Half a certificate must not quietly give a server without TLS.
        {"--listen 0.0.0.0:1 --udp-port 1 --data d --cert c", "--key is missing"},
        {"--listen 0.0.0.0:1 --udp-port 1 --data d --key k", "--cert is missing"},
    };
    for (const auto& [arguments, message] : cases) {
        const auto options = parse_options(split_words(arguments));
        ASSERT_FALSE(options) << arguments;
        EXPECT_EQ(options.error().message(), message);
    }
}

}  // namespace
}  // namespace tulm::server
