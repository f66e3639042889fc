#include "server/reserve.h"

#include <gtest/gtest.h>

namespace tulm::server {
namespace {

/// 10 in all and one a second again, of which the last 3 are kept; asking twice in 10 s is seldom.
constexpr Rate IN_ALL{10, 1s};
constexpr int KEPT = 3;
constexpr Rate SELDOM{2, 10s};

Origin from(std::string_view address) {
    return origin_of(asio::ip::make_address(address));
}

struct Ask {
    const char* from;
    Duration at;
    bool seldom;
    bool allowed;
    int key = 1;
};

struct Case {
    const char* what;
    std::vector<Ask> asks;
};

/// Each one that is allowed is used.
TEST(Reserve, TheKeptPartIsForThoseWhoAskSeldom) {
    const Ask often{"192.0.2.1", 0s, false, true};
    const Case cases[] = {
        {"one who asks often leaves the kept part to newcomers",
         {{"192.0.2.1", 0s, true, true},
          {"192.0.2.1", 0s, true, true},
          often,
          often,
          often,
          often,
          often,
          {"192.0.2.1", 0s, false, false},
          {"192.0.2.2", 0s, true, true},
          {"192.0.2.3", 0s, true, true},
          {"2001:db8:1:1::1", 0s, true, true},
          {"192.0.2.4", 0s, true, false}}},
        {"the networks of a /48 ask together",
         {{"192.0.2.1", 0s, true, true},
          {"192.0.2.1", 0s, true, true},
          often,
          often,
          often,
          often,
          often,
          {"2001:db8:1:1::1", 0s, true, true},
          {"2001:db8:1:2::1", 0s, true, true},
          {"2001:db8:1:3::1", 0s, false, false},
          {"2001:db8:2:3::1", 0s, true, true}}},
        {"each key has an allowance and askers of its own",
         {{"192.0.2.1", 0s, true, true}, {"192.0.2.1", 0s, true, true}, often, {"192.0.2.1", 0s, true, true, 2}}},
        {"a refused asking counts too, so one who keeps asking counts as asking often",
         {{"192.0.2.10", 0s, true, true},
          {"192.0.2.11", 0s, true, true},
          {"192.0.2.12", 0s, true, true},
          {"192.0.2.13", 0s, true, true},
          {"192.0.2.14", 0s, true, true},
          {"192.0.2.15", 0s, true, true},
          {"192.0.2.16", 0s, true, true},
          {"192.0.2.17", 0s, true, true},
          {"192.0.2.18", 0s, true, true},
          {"192.0.2.19", 0s, true, true},
          {"192.0.2.1", 0s, true, false},
          {"192.0.2.1", 0s, true, false},
          {"192.0.2.1", 0s, false, false},
          {"192.0.2.1", 2s, false, false},
          {"192.0.2.2", 2s, true, true},
          {"192.0.2.1", 25s, true, true}}},
    };
    for (const Case& test : cases) {
        Reserve<int> reserve(IN_ALL, KEPT, SELDOM);
        int step = 0;
        for (const Ask& ask : test.asks) {
            const Instant now = Instant{} + ask.at;
            const bool seldom = reserve.count_asking(ask.key, from(ask.from), now);
            const bool allowed = reserve.allows(ask.key, seldom, now);
            if (allowed) reserve.use(ask.key, now);
            EXPECT_EQ(seldom, ask.seldom) << test.what << ", step " << step;
            EXPECT_EQ(allowed, ask.allowed) << test.what << ", step " << step;
            ++step;
        }
    }
}

}  // namespace
}  // namespace tulm::server
