/*
 * Checks under which network and site an address is counted, and which datagrams are answered as
 * probes for a public address.
 */
#include "server/addresses.h"

#include <gtest/gtest.h>

namespace tulm::server {
namespace {

using asio::ip::make_address;

TEST(Addresses, ANetworkIsAnIpv4AddressOrAnIpv6Prefix) {
    EXPECT_EQ(network_of(make_address("192.0.2.1")), "192.0.2.1");
    // An IPv4 peer shows up in this mapped form on an IPv6 socket that serves both families, so
    // the two forms must give the same key.
    EXPECT_EQ(network_of(make_address("::ffff:192.0.2.1")), "192.0.2.1");
    EXPECT_EQ(network_of(make_address("2001:db8:1:2:3:4:5:6")), "2001:db8:1:2::/64");
}

TEST(Addresses, ASiteIsTheSlash48OfAnIpv6NetworkOrAnIpv4NetworkItself) {
    const auto site_of = [](const char* address) { return origin_of(make_address(address)).site; };
    EXPECT_EQ(site_of("2001:db8:1:2:3:4:5:6"), "2001:db8:1::/48");
    EXPECT_EQ(site_of("2001:db8:1:ffff::1"), "2001:db8:1::/48");
    EXPECT_EQ(site_of("2001:db8:2::1"), "2001:db8:2::/48");
    EXPECT_EQ(site_of("192.0.2.1"), "192.0.2.1");
    EXPECT_EQ(site_of("::ffff:192.0.2.1"), "192.0.2.1");
    EXPECT_EQ(origin_of(make_address("2001:db8:1:2:3:4:5:6")).network, "2001:db8:1:2::/64");
}

TEST(Addresses, OnlyProbesAreAnswered) {
    const auto answer = [](std::string_view datagram, const char* sender) {
        return std::string(as_text(answer_probe(as_bytes(datagram), {make_address(sender), 4000}).value_or(Bytes{})));
    };
    EXPECT_EQ(answer("OSKA?12345678", "::ffff:192.0.2.1"), "OSKA!12345678192.0.2.1:4000");
    EXPECT_EQ(answer("OSKA?12345678", "2001:db8::1"), "OSKA!12345678[2001:db8::1]:4000");
    // A probe is "OSKA?" and exactly 8 bytes more. These have nothing at all, 7 bytes, 9 bytes, or
    // another mark in front; value_or() turns the missing answer into an empty text.
    for (const char* other : {"", "OSKA?1234567", "OSKA?123456789", "OSKA!12345678", "OSKA punch"}) {
        EXPECT_EQ(answer(other, "192.0.2.1"), "") << other;
    }
}

}  // namespace
}  // namespace tulm::server
