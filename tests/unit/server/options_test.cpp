#include "server/options.h"

#include <tuple>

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
    EXPECT_EQ(options.connections, DEFAULT_CONNECTIONS);
    EXPECT_EQ(parse_options(split_words("--listen 0.0.0.0:1 --udp-port 1 --data d --connections 500"))->connections,
              500U);
}

TEST(Options, ConnectionsLeaveDescriptorsForTheServersOwnUse) {
    const std::tuple<size_t, uint64_t, size_t> cases[] = {
        {10'000, 1'048'576, 10'000},
        {10'000, 1024, 992},
        {10'000, 40, 20},
        {100, 1024, 100},
    };
    for (const auto& [wanted, descriptors, connections] : cases) {
        EXPECT_EQ(connections_within(wanted, descriptors), connections) << wanted << " " << descriptors;
    }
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
        {"--listen 0.0.0.0:1 --udp-port 1 --data d --connections 0", "\"0\" is not a number of connections"},
        {"--listen 0.0.0.0:1 --udp-port 1 --data d --connections many", "\"many\" is not a number of connections"},
    };
    for (const auto& [arguments, message] : cases) {
        const auto options = parse_options(split_words(arguments));
        ASSERT_FALSE(options) << arguments;
        EXPECT_EQ(options.error().message(), message);
    }
}

}  // namespace
}  // namespace tulm::server
