#include "server/handshakes.h"

#include <gtest/gtest.h>

namespace tulm::server {
namespace {

TEST(HandshakeRate, HoldsEachNetworkAndEachSiteToItsRate) {
    HandshakeRate rate = handshake_rate({.handshakes_per_network = {2, 10s}, .handshakes_per_site = {3, 1s}});
    const Instant start{};
    struct Case {
        const char* address;
        Duration after;
        bool allowed;
    };
    const Case cases[] = {
        {"192.0.2.1", 0s, true},
        {"::ffff:192.0.2.1", 0s, true},
        {"192.0.2.1", 0s, false},  // its burst is spent
        {"192.0.2.2", 0s, true},   // an IPv4 network is a site of its own
        {"2001:db8:1:1::1", 0s, true},
        {"2001:db8:1:1::2", 0s, true},
        {"2001:db8:1:1::3", 0s, false},  // the same /64, whose refusal leaves its site's allowance as it was
        {"2001:db8:1:2::1", 0s, true},
        {"2001:db8:1:3::1", 0s, false},  // a fresh /64 of a site that has spent its burst, which leaves the /64's own
        {"2001:db8:2:1::1", 0s, true},
        {"2001:db8:1:3::1", 1s, true},
        {"2001:db8:1:3::1", 2s, true},
        {"2001:db8:1:4::1", 2s, false},
        {"192.0.2.1", 10s, true},
        {"192.0.2.1", 10s, false},
    };
    for (const auto& [address, after, allowed] : cases) {
        EXPECT_EQ(rate.allow(origin_of(asio::ip::make_address(address)), start + after), allowed)
            << address << " after " << after.count();
    }
}

TEST(HandshakeRate, LetsAnOfficeStartAllItsPcsAtOnceTwiceOver) {
    HandshakeRate rate = handshake_rate({});
    const Origin office = origin_of(asio::ip::make_address("198.51.100.7"));
    const Instant start{};
    // Each of 500 PCs registers, and its home window asks which PCs of its address book are online.
    int allowed = 0;
    while (allowed < 5000 && rate.allow(office, start)) ++allowed;
    EXPECT_EQ(allowed, 1000);
    EXPECT_FALSE(rate.allow(office, start + 24ms));
    EXPECT_TRUE(rate.allow(office, start + 25ms));
    EXPECT_TRUE(rate.allow(origin_of(asio::ip::make_address("198.51.100.8")), start));
}

}  // namespace
}  // namespace tulm::server
