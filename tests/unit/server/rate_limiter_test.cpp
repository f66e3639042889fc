#include "server/rate_limiter.h"

#include <vector>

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
    EXPECT_FALSE(limiter.allows(1, start + 750ms, 1, 2));
    EXPECT_TRUE(limiter.allows(1, start + 750ms, 2));
}

TEST(RateLimiter, AKeyThatKeepsOnTryingRestsABurstAfterItStops) {
    RateLimiter<int> limiter(FOUR_A_SECOND);
    const Instant start{};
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

/// How many uses the key has left of its burst.
int uses_left(const RateLimiter<int>& limiter, int key, Instant now) {
    int left = 0;
    while (left < FOUR_A_SECOND.burst && limiter.allows(key, now, left + 1)) ++left;
    return left;
}

struct Use {
    int key = 0;
    Duration at{};
    int count = 1;
};

struct FullMemory {
    const char* forgets;
    /// Of the keys 1, 2 and 3, which fill the memory.
    std::vector<Use> uses;
    /// When a fourth key arrives, and which of the three is forgotten to make room for it.
    Duration newcomer_at{};
    int forgotten = 0;
};

TEST(RateLimiter, AFullMemoryCountsANewcomerAsAnEmptyOneWouldAndForgetsTheKeyNearestToItsWholeBurst) {
    constexpr size_t HELD = 3;
    constexpr int NEWCOMER = 4;
    const std::vector<FullMemory> cases{
        {"the key that used least", {{1, 0ms, 1}, {2, 0ms, 3}, {3, 0ms, 2}}, 0ms, 1},
        {"the key that used most, longest ago", {{1, 0ms, 4}, {2, 900ms, 1}, {3, 700ms, 2}}, 950ms, 1},
        {"a key that has rested and is not forgotten yet", {{1, 0ms, 1}, {2, 0ms, 4}, {3, 100ms, 4}}, 500ms, 1},
        {"the next, when the first has used more since",
         {{1, 0ms, 1}, {2, 0ms, 2}, {3, 0ms, 3}, {1, 100ms, 3}},
         100ms,
         2},
        {"the lower of two that rest as long", {{2, 0ms, 2}, {1, 0ms, 2}, {3, 0ms, 3}}, 0ms, 1},
    };
    const Instant start{};
    for (const FullMemory& full : cases) {
        SCOPED_TRACE(full.forgets);
        RateLimiter<int> limiter(FOUR_A_SECOND, HELD);
        RateLimiter<int> unbounded(FOUR_A_SECOND);
        for (const Use& use : full.uses) {
            limiter.use(use.key, start + use.at, use.count);
            unbounded.use(use.key, start + use.at, use.count);
        }
        ASSERT_EQ(limiter.size(), HELD);
        const Instant now = start + full.newcomer_at;
        EXPECT_EQ(uses_left(limiter, NEWCOMER, now), uses_left(unbounded, NEWCOMER, now));
        EXPECT_TRUE(limiter.allow(NEWCOMER, now));
        unbounded.use(NEWCOMER, now);
        EXPECT_EQ(limiter.size(), HELD);
        // The forgotten key has its whole burst, as a key never seen has; the others are counted as before.
        for (int key = 1; key <= NEWCOMER; ++key) {
            const int left = key == full.forgotten ? uses_left(RateLimiter<int>(FOUR_A_SECOND), key, now)
                                                   : uses_left(unbounded, key, now);
            EXPECT_EQ(uses_left(limiter, key, now), left) << "key " << key;
        }
    }
}

}  // namespace
}  // namespace tulm::server
