#include "host/round_pacing.h"

#include <gtest/gtest.h>

namespace tulm {
namespace {

TEST(RoundPacing, InputBringsTheNextRoundForwardAfterADelayButNeverCloserThanTheGap) {
    const Instant start = Instant{} + 1h;
    const struct {
        Duration length;
        std::optional<Duration> input;  // from the start of the round
        Duration next;
    } cases[] = {
        {50ms, std::nullopt, 50ms},  // the period
        {50ms, -101ms, 50ms},        // too long ago to wait for its answer
        {50ms, -100ms, 16ms},        // before the round, which had no new picture
        {50ms, -5ms, 16ms},          // the gap
        {50ms, 0ms, 16ms},           // the gap
        {50ms, 10ms, 18ms},          // the delay
        {50ms, 30ms, 38ms},          // the delay
        {50ms, 45ms, 50ms},          // the period
        {0ms, 30ms, 0ms},            // the round waited for the screen already
        {200ms, 30ms, 38ms},         // the screen could not be read
    };
    for (const auto& [length, input, next] : cases) {
        const auto unanswered = input ? std::optional(start + *input) : std::nullopt;
        EXPECT_EQ(next_round_start(start, length, unanswered) - start, next)
            << to_milliseconds(length) << " ms, input at " << (input ? to_milliseconds(*input) : -1);
    }
}

}  // namespace
}  // namespace tulm
