#include "platform/socket.h"

#include <future>

#include "core/handshake.h"
#include "support/connections.h"

namespace tulm {
namespace {

using namespace test;
using platform::TcpListener;
using platform::TcpStream;

TEST(Socket, BothEndsOfTheHandshakeAgreeAndCarryALargeMessage) {
    const StreamPair streams = stream_pair();
    Bytes data(5'000'000);
    fill_random(data);
    auto viewer = std::async(std::launch::async, [&] {
        return must(viewer_handshake(streams.viewer, "123456", "viewer")).channel.writer.send(FileData{1, data});
    });
    auto greeted = must(host_handshake(streams.host, [](PasswordKind) { return "123456"; }, patiently()));
    auto channel = must(answer_viewer(std::move(greeted.value()), true));
    EXPECT_TRUE(next_message<FileData>(channel.value().reader).data == data);
    must(viewer.get());
}

TEST(Socket, AShutdownEndsABlockedReadAndWrite) {
    const StreamPair streams = stream_pair();
    ByteArray<1> byte{};
    auto read = std::async(std::launch::async, [&] { return streams.host.read_some(byte); });
    auto write = std::async(std::launch::async, [&] { return streams.host.write_all(Bytes(64'000'000)); });
    ASSERT_EQ(write.wait_for(300ms), std::future_status::timeout);
    streams.host.shutdown();
    EXPECT_EQ(must(read.get()), 0U);
    EXPECT_FALSE(write.get());
}

TEST(Socket, TimeoutsLoseNoBytes) {
    constexpr size_t COUNT = 200;
    const StreamPair streams = stream_pair();
    ByteArray<COUNT> buffer{};
    EXPECT_TRUE(failed_with(streams.host.read_some(buffer, Clock::now() + 10ms), ErrorKind::TimedOut));

    const std::jthread dripping([&] {
        for (size_t i = 0; i < COUNT; ++i, std::this_thread::sleep_for(1ms))
            EXPECT_TRUE(streams.viewer.write_all(as_bytes("x")));
        streams.viewer.finish_writing();
    });
    size_t received = 0;
    for (Result<size_t> read = 1; read != 0U; received += read.value_or(0)) {
        read = streams.host.read_some(buffer, Clock::now() + 1ms);
        ASSERT_TRUE(read || failed_with(read, ErrorKind::TimedOut));
    }
    EXPECT_EQ(received, COUNT);
}

TEST(Socket, APortBelongsToOneListenerUntilItCloses) {
    platform::Endpoint taken{"127.0.0.1", 0};
    {
        const auto listener = must(TcpListener::bind(taken));
        taken.port = listener.port();
        EXPECT_FALSE(TcpListener::bind(taken));
        EXPECT_EQ(must(TcpStream::connect(taken)).peer_endpoint(), taken);
    }
    EXPECT_FALSE(TcpStream::connect(taken, patiently()));
}

}  // namespace
}  // namespace tulm
