#include "viewer/held_messages.h"

#include <thread>

#include <gmock/gmock.h>

namespace tulm {
namespace {

/// A kept message that costs exactly `size` to hold, counted as the loop counts it: its bytes and its own size.
SessionMessage costing(size_t size) {
    return Wallpaper{Bytes(size - sizeof(SessionMessage))};
}

TEST(HeldMessages, TheTotalHeldStaysWithinTheBoundTheFirstMessageIncluded) {
    const Watched<PeerTrust> trust(PeerTrust::Undecided);
    HeldMessages held(trust);
    EXPECT_FALSE(held.has_room_for(costing(HELD_BYTES_LIMIT + 1)));
    EXPECT_TRUE(held.has_room_for(Key{65, true}));
    EXPECT_TRUE(held.has_room_for(costing(HELD_BYTES_LIMIT)));

    EXPECT_TRUE(held.hold(costing(HELD_BYTES_LIMIT / 2)));
    EXPECT_TRUE(held.has_room_for(costing(HELD_BYTES_LIMIT / 2)));
    EXPECT_FALSE(held.has_room_for(costing(HELD_BYTES_LIMIT / 2 + 1)));
}

TEST(HeldMessages, AMessageThatDoesNotFitWaitsForTheAnswer) {
    Watched<PeerTrust> trust(PeerTrust::Undecided);
    const HeldMessages held(trust);
    const SessionMessage large = costing(HELD_BYTES_LIMIT + 1);
    const std::jthread answer([&] {
        std::this_thread::sleep_for(50ms);
        trust.store(PeerTrust::Trusted);
    });
    held.make_room(large);
    EXPECT_EQ(trust.load(), PeerTrust::Trusted);
}

}  // namespace
}  // namespace tulm
