#include "net/direct_link.h"

#include "net/scripted_server.h"
#include "support/quic_ends.h"
#include "support/udp_proxy.h"

namespace tulm::test {
namespace {

class QuicLink : public testing::Test {
protected:
    void expect_intact_through(const UdpProxy& path, size_t size) {
        const std::string file = random_text(size);
        EXPECT_EQ(error_text(block_on(send_over_quic(as_bytes(file), path.endpoint()))), "no error");
        must(receiver.wait());
        EXPECT_TRUE(received == file) << received.size() << " bytes arrived";
    }

    std::string received;
    QuicReceiver receiver{[this](ByteView bytes) { received += as_text(bytes); }};
};

TEST_F(QuicLink, SurvivesLossAndReordering) {
    const UdpProxy path(receiver.port(), {.delay = 2ms, .jitter = 3ms, .loss = 0.02});
    expect_intact_through(path, 2 * 1024 * 1024);
    EXPECT_GT(path.dropped(), 20u);
}

TEST_F(QuicLink, GivesAStrangerNoAnswerAndGoesOnWaitingForThePeer) {
    const UdpProxy stranger(receiver.port(), {}, "127.0.0.2");
    EXPECT_EQ(error_text(block_on(send_over_quic(as_bytes("intrusion"), stranger.endpoint(), 500ms))),
              "no direct path");
    EXPECT_TRUE(eventually([&] { return stranger.from_client() > 0; }));

    expect_intact_through(UdpProxy(receiver.port(), {}), 1000);
    EXPECT_EQ(stranger.from_server(), 0u);
}

}  // namespace
}  // namespace tulm::test
