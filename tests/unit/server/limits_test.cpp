/*
 * Tests the rate limiter on instants that it makes up itself, so that no test has to sleep.
 */
#include "server/limits.h"

#include <gtest/gtest.h>

namespace tulm::server {
namespace {

constexpr Rate FOUR_A_SECOND{4, 250ms};

TEST(RateLimiter, CountsSeveralUsesAtOnceAndKeepsAPartOfTheBurst) {
    RateLimiter<int> limiter(FOUR_A_SECOND);
    const Instant start{};
    EXPECT_FALSE(limiter.allow(1, start, 5));
    EXPECT_FALSE(limiter.allow(1, start, 3, 2));
    EXPECT_TRUE(limiter.allow(1, start, 2, 2));
    EXPECT_TRUE(limiter.allow(1, start, 2));
    EXPECT_FALSE(limiter.allows(1, start));
    EXPECT_TRUE(limiter.allows(2, start, 4));
    EXPECT_FALSE(limiter.allows(1, start + 249ms));
    EXPECT_TRUE(limiter.allow(1, start + 250ms));
    // The use at 250 ms took the one that had come back, so 2 are there at 750 ms: enough for two
    // uses, but not for one that must leave 2.
    EXPECT_FALSE(limiter.allows(1, start + 750ms, 1, 2));
    EXPECT_TRUE(limiter.allows(1, start + 750ms, 2));
}

TEST(RateLimiter, AKeyThatKeepsOnTryingRestsABurstAfterItStops) {
    RateLimiter<int> limiter(FOUR_A_SECOND);
    const Instant start{};
    // Uses beyond the burst add no debt: 250 ms after the last one a use is free again, and after
    // 1 s all four are.
    for (int i = 0; i < 100; ++i) limiter.use(1, start + i * 10ms);
    const Instant stopped = start + 99 * 10ms;
    EXPECT_FALSE(limiter.allows(1, stopped + 249ms));
    EXPECT_TRUE(limiter.allows(1, stopped + 250ms));
    EXPECT_FALSE(limiter.allows(1, stopped + 999ms, 4));
    limiter.forget_rested(stopped + 999ms);
    EXPECT_EQ(limiter.size(), 1);
    limiter.forget_rested(stopped + 1s);
    EXPECT_EQ(limiter.size(), 0);
}

TEST(RateLimiter, RemembersAtMostSoManyKeys) {
    RateLimiter<int> limiter(FOUR_A_SECOND, 2);
    const Instant start{};
    EXPECT_TRUE(limiter.allow(1, start));
    EXPECT_TRUE(limiter.allow(2, start + 500ms));
    EXPECT_FALSE(limiter.allow(3, start + 500ms));
    limiter.use(3, start + 500ms);
    EXPECT_EQ(limiter.size(), 2);
    EXPECT_TRUE(limiter.allow(2, start + 500ms));
    // Key 1 was whole again at 250 ms and makes room; key 2, used just now, stays.
    limiter.forget_rested(start + 500ms);
    EXPECT_TRUE(limiter.allow(3, start + 500ms));
    EXPECT_EQ(limiter.size(), 2);
}

}  // namespace
}  // namespace tulm::server
