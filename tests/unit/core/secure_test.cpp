#include "core/secure.h"

#include <thread>

#include "support/connections.h"

extern "C" size_t __sanitizer_get_current_allocated_bytes();  // NOLINT: GCC ships no header for it.

namespace tulm {
namespace {

using namespace test;

class Secure : public testing::Test, public ChannelPair {
protected:
    /// The bytes that the viewer would put on the wire for these messages.
    Bytes sealed(std::initializer_list<SessionMessage> messages) {
        const StreamPair tap = stream_pair();
        send_messages(share_sender(SecureWriter(tap.viewer, key, ChannelRole::Viewer)), messages);
        Bytes wire(4096);
        wire.resize(must(tap.host.read_some(wire)));
        return wire;
    }

    void inject(ByteView wire) { must(streams.viewer.write_all(wire)); }
};

TEST_F(Secure, MessagesOfManyThreadsAndSizesArriveWholeAndInOrder) {
    constexpr uint32_t THREADS = 4;
    constexpr std::array<size_t, 8> SIZES{0, 1, 70'000, 3, 1'048'576, 262'144, 3'000'000, 5};
    const SharedSender sender = share_sender(std::move(viewer.writer));
    std::vector<std::jthread> threads;
    for (uint32_t id = 0; id < THREADS; ++id) {
        threads.emplace_back([&, id] {
            for (const size_t size : SIZES) send_message(sender, FileData{id, Bytes(size, static_cast<uint8_t>(id))});
        });
    }
    std::array<size_t, THREADS> received{};
    for (size_t i = 0; i < THREADS * SIZES.size(); ++i) {
        const auto chunk = next_message<FileData>(host.reader);
        EXPECT_TRUE(chunk.data == Bytes(SIZES.at(received.at(chunk.id)++), static_cast<uint8_t>(chunk.id)));
    }
}

TEST_F(Secure, BadFramesHaveTheirTexts) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"00000000", "wrong code"},
        {"01000004", "record too large"},
        {"0f000000000102030405060708090a0b0c0d0e", "could not decrypt (wrong code?)"},
        {"2000000001", "failed to fill whole buffer"},
        {"20", "failed to fill whole buffer"},
    };
    for (const auto& [wire, text] : cases) {
        ChannelPair pair;
        must(pair.streams.viewer.write_all(must(from_hex(wire))));
        pair.streams.viewer.finish_writing();
        EXPECT_EQ(next_text(pair.host.reader), text);
    }
}

TEST_F(Secure, NothingOpensAfterAReplayedRecord) {
    const Bytes both = sealed({Ack{}, Ack{}});
    const ByteView first = ByteView(both).first(both.size() / 2);
    inject(first);
    inject(both);
    EXPECT_EQ(next_text(host.reader), "Ack");
    EXPECT_EQ(next_text(host.reader), "could not decrypt (wrong code?)");
    EXPECT_EQ(next_text(host.reader), "could not decrypt (wrong code?)");
}

TEST_F(Secure, ARecordSentBackToItsSenderDoesNotOpen) {
    must(streams.host.write_all(sealed({Ack{}})));
    EXPECT_EQ(next_text(viewer.reader), "could not decrypt (wrong code?)");
}

TEST_F(Secure, ReadingGoesOnAfterATimeoutInsideARecord) {
    const Bytes wire = sealed({Chat{"hello"}});
    inject(ByteView(wire).first(9));
    EXPECT_TRUE(failed_with(host.reader.read_message(Clock::now() + 20ms), ErrorKind::TimedOut));
    inject(ByteView(wire).subspan(9));
    EXPECT_EQ(next_text(host.reader), R"(Chat { text: "hello" })");
}

TEST_F(Secure, AnAnnouncedLengthTakesNoMemory) {
    const Bytes largest = must(from_hex("00000004aabb"));
    const size_t before = __sanitizer_get_current_allocated_bytes();
    const auto grown = [&] { return __sanitizer_get_current_allocated_bytes() > before + MAX_WIRE_LEN / 16; };

    inject(largest);
    EXPECT_FALSE(host.reader.read_message(Clock::now() + 20ms));
    EXPECT_FALSE(grown());

    inject(largest);
    std::atomic<bool> done = false;
    const std::jthread reader([&] { done = !read_record(streams.host, Clock::now() + 200ms); });
    while (!done) ASSERT_FALSE(grown());
}

TEST_F(Secure, SendingToAClosedConnectionIsFalse) {
    const SharedSender sender = share_sender(std::move(viewer.writer));
    streams.host.shutdown();
    EXPECT_TRUE(eventually([&] { return !send_message(sender, Ack{}); }));
}

}  // namespace
}  // namespace tulm
