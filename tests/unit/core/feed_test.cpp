/*
 * Overfills a session feed by two rounds and checks that its lists drop the oldest entries while
 * its counters keep the full total.
 */
#include "core/feed.h"

#include <fmt/core.h>
#include <gtest/gtest.h>

namespace tulm {
namespace {

TEST(SessionFeed, KeepsOnlyTheNewestEntriesButCountsThemAll) {
    SessionFeed feed;
    const size_t added = FEED_HISTORY + 2;
    for (size_t i = 0; i < added; ++i) {
        feed.add_peer_line(fmt::format("line {}", i));
        feed.add_event(fmt::format("file {}", i));
        feed.add_failure(fmt::format("failure {}", i));
    }
    ASSERT_EQ(feed.chat.size(), FEED_HISTORY);
    // Each round puts two lines in the chat, the peer's and the failure's, so a full chat spans
    // the last FEED_HISTORY / 2 rounds and starts with a peer line.
    EXPECT_EQ(feed.chat.front(), (ChatLine{false, fmt::format("line {}", added - FEED_HISTORY / 2)}));
    EXPECT_EQ(feed.chat.back(), (ChatLine{true, fmt::format("✗ failure {}", added - 1)}));
    EXPECT_EQ(feed.changes, added);

    ASSERT_EQ(feed.events.size(), FEED_HISTORY);
    EXPECT_EQ(feed.events.front(), Path("file 2"));
    EXPECT_EQ(feed.events_added, added);
    ASSERT_EQ(feed.failures.size(), FEED_HISTORY);
    EXPECT_EQ(feed.failures.back(), fmt::format("failure {}", added - 1));
    EXPECT_EQ(feed.failures_added, added);
}

}  // namespace
}  // namespace tulm
