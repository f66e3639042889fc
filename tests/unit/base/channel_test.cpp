#include "base/channel.h"

#include <thread>

#include "base/thread.h"
#include "support/expect.h"

namespace tulm {
namespace {

TEST(Channel, DeliversEverythingInOrderThroughASmallQueue) {
    constexpr int COUNT = 1000;
    Channel<int> channel(2);
    const std::jthread producer([&] {
        for (int i = 0; i < COUNT; ++i) channel.send(i);
        channel.close();
    });
    int expected = 0;
    while (const auto item = channel.receive()) EXPECT_EQ(*item, expected++);
    EXPECT_EQ(expected, COUNT);
    EXPECT_TRUE(channel.finished());
}

TEST(Channel, ClosingWakesABlockedSenderAndKeepsWhatIsQueued) {
    Channel<int> channel(1);
    EXPECT_EQ(channel.receive(Clock::now() + 1ms), std::nullopt);
    EXPECT_TRUE(channel.try_send(1));
    EXPECT_FALSE(channel.try_send(2));
    std::jthread blocked([&] { EXPECT_FALSE(channel.send(3)); });
    channel.close();
    blocked.join();
    EXPECT_EQ(channel.receive(), 1);
    EXPECT_EQ(channel.receive(), std::nullopt);
}

TEST(Thread, AStopEndsASleep) {
    EXPECT_TRUE(sleep_unless_stopped(std::stop_source().get_token(), 1ms));
    const std::jthread sleeper([](const std::stop_token& stop) { EXPECT_FALSE(sleep_unless_stopped(stop, 1h)); });
}

}  // namespace
}  // namespace tulm
