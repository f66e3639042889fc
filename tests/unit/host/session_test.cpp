#include "host/session.h"

#include <future>
#include <thread>

#include <gmock/gmock.h>

#include "fakes/screen.h"
#include "support/connections.h"
#include "support/fresh_pc.h"

namespace tulm {
namespace {

using namespace test;

/// Too large for the buffers of both ends of a connection: its send waits for the viewer to read.
constexpr size_t FLOOD_SIZE = 32 * 1024 * 1024;

TEST(StallCheck, LooksAgainWhenTheWaitingSendCouldFirstHaveStalled) {
    const Instant now = Clock::now();
    EXPECT_EQ(next_stall_check(std::nullopt, now, 1min), now + 1min);
    EXPECT_EQ(next_stall_check(now - 20s, now, 1min), now + 40s);
    EXPECT_EQ(next_stall_check(now - 1min, now, 1min), std::nullopt);
    EXPECT_EQ(next_stall_check(now - 2min, now, 1min), std::nullopt);
}

/// One session whose viewer reads only when the test says so.
class HostSessionTest : public FreshPc {
protected:
    HostSessionTest() { fakes::screen().store({}); }

    ~HostSessionTest() override {
        disconnect_all(host);
        pair.streams.viewer.shutdown();
    }

    void start(Duration stall_limit) {
        ended = std::async(std::launch::async, [this, stall_limit] {
            const std::stop_token disconnect = host.disconnect_epoch.lock()->get_token();
            return run_host_session(host, {pair.streams.host, std::move(pair.host), true, {}}, disconnect, stall_limit);
        });
        (void)next_message<Tiles>(pair.viewer.reader);
        ASSERT_TRUE(eventually([&] { return !host.sessions.lock()->empty(); }));
        sender = host.sessions.lock()->at(0).sender;
    }

    /// On a thread of its own, since it waits until the viewer has read nearly all of it.
    void flood() {
        flooding = std::async(std::launch::async, send_message, sender, SessionMessage(Wallpaper{Bytes(FLOOD_SIZE)}));
    }

    [[nodiscard]] bool has_ended() const { return ended.wait_for(0s) == std::future_status::ready; }

    /// Reads a little at a time, and pauses now and then, until `size` bytes have come. False if the stream ended
    /// first.
    [[nodiscard]] bool read_slowly(size_t size, Duration pause) const {
        Bytes piece(16 * 1024);
        for (size_t received = 0, pieces = 0; received < size; ++pieces) {
            if (pieces % 512 == 0) std::this_thread::sleep_for(pause);
            const size_t count = must(pair.streams.viewer.read_some(piece, patiently()));
            if (count == 0) return false;
            received += count;
        }
        return true;
    }

    HostState host;
    ChannelPair pair;
    std::future<Result<>> ended;
    SharedSender sender;
    /// Destroyed once the session has been ended, which frees it.
    std::future<bool> flooding;
};

TEST_F(HostSessionTest, AWindowsSendDoesNotWaitForAViewerThatHasStoppedReading) {
    start(STALLED_VIEWER_LIMIT);
    flood();
    ASSERT_TRUE(eventually([&] { return sender->waiting->since().has_value(); }));

    // The window's thread: it must not need the writer, which the flood holds until the viewer reads.
    auto chat = std::async(std::launch::async, [&] { send_chat_to_viewers(host, "hello"); });
    EXPECT_EQ(chat.wait_for(PATIENCE), std::future_status::ready);
    EXPECT_EQ(flooding.wait_for(0s), std::future_status::timeout);
    EXPECT_THAT(host.feed->lock()->chat, testing::ElementsAre(ChatLine{true, "hello"}));

    // Once the viewer reads again, the line follows the flood.
    EXPECT_EQ(next_message<Chat>(pair.viewer.reader).text, "hello");
    EXPECT_TRUE(flooding.get());
    EXPECT_FALSE(has_ended());
}

TEST_F(HostSessionTest, AViewerThatTakesNothingOfWhatThereIsToSendIsDisconnected) {
    start(200ms);
    flood();
    ASSERT_EQ(ended.wait_for(PATIENCE), std::future_status::ready);
    EXPECT_EQ(error_text(ended.get()), "the viewer took nothing for 0.2 s");
    EXPECT_FALSE(flooding.get());
    EXPECT_TRUE(host.sessions.lock()->empty());
    EXPECT_EQ(host.session_count, 0U);
}

TEST_F(HostSessionTest, AViewerThatIsIdleWhileThereIsNothingToSendStays) {
    start(100ms);
    std::this_thread::sleep_for(500ms);
    EXPECT_FALSE(has_ended());
    send_chat_to_viewers(host, "still there?");
    EXPECT_EQ(next_message<Chat>(pair.viewer.reader).text, "still there?");
}

TEST_F(HostSessionTest, AViewerThatReadsSlowlyOrPausesStays) {
    constexpr Duration LIMIT = 1s;
    start(LIMIT);
    flood();
    EXPECT_TRUE(read_slowly(FLOOD_SIZE, LIMIT * 6 / 10));
    EXPECT_EQ(flooding.wait_for(PATIENCE), std::future_status::ready);
    EXPECT_TRUE(flooding.get());
    EXPECT_FALSE(has_ended());
}

}  // namespace
}  // namespace tulm
