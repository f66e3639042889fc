#include "server/origin_limiter.h"

#include <gtest/gtest.h>

namespace tulm::server {
namespace {

/// Two from a network and three from a site, and one a second again for each.
constexpr Rate PER_NETWORK{2, 500ms};
constexpr Rate PER_SITE{3, 333ms};

struct Use {
    const char* from;
    Duration at;
    bool allowed;
};

TEST(OriginLimiter, ANetworkIsHeldToItsRateAndToItsSites) {
    const struct {
        const char* what;
        std::vector<Use> uses;
    } cases[] = {
        {"an IPv4 network is a site of its own",
         {{"192.0.2.1", 0s, true}, {"192.0.2.1", 0s, true}, {"192.0.2.1", 0s, false}, {"192.0.2.2", 0s, true}}},
        {"the networks of one /48 share its rate",
         {{"2001:db8:1:1::1", 0s, true},
          {"2001:db8:1:1::2", 0s, true},
          {"2001:db8:1:1::3", 0s, false},
          {"2001:db8:1:2::1", 0s, true},
          {"2001:db8:1:3::1", 0s, false},
          {"2001:db8:2:3::1", 0s, true}}},
        {"what the site refuses uses up nothing of the network",
         {{"2001:db8:1:1::1", 0s, true},
          {"2001:db8:1:1::1", 0s, true},
          {"2001:db8:1:2::1", 0s, true},
          {"2001:db8:1:3::1", 0s, false},
          {"2001:db8:1:3::1", 0s, false},
          {"2001:db8:1:3::1", 333ms, true}}},
    };
    for (const auto& test : cases) {
        OriginLimiter<> limiter(PER_NETWORK, PER_SITE);
        int step = 0;
        for (const Use& use : test.uses) {
            const Origin origin = origin_of(asio::ip::make_address(use.from));
            EXPECT_EQ(limiter.allow(origin, Instant{} + use.at), use.allowed) << test.what << ", step " << step;
            ++step;
        }
    }
}

}  // namespace
}  // namespace tulm::server
