#include "platform/pipe.h"

#include <future>

#include "support/expect.h"

namespace tulm::platform {
namespace {

using namespace test;

constexpr std::string_view NAME = R"(\\.\pipe\OskaTulmTest)";

TEST(Pipe, OutlivesClientsThatLeaveEarly) {
    auto listener = must(PipeListener::create(NAME));
    must(PipeConnection::connect(NAME));

    // This client finds the only instance taken by the one before it.
    auto reply = std::async(std::launch::async, [] {
        auto client = must(PipeConnection::connect(NAME));
        must(client.write_all(as_bytes("?")));
        ByteArray<8> answer{};
        const size_t size = must(client.read_some(answer));
        EXPECT_EQ(must(client.read_some(answer)), 0U);
        return std::string(as_text(answer).substr(0, size));
    });
    for (ByteArray<1> request{}; request[0] != '?';) {
        auto connection = must(listener.accept());
        if (connection.read_some(request) == 1U) {
            EXPECT_TRUE(connection.client_is_administrator());
            must(connection.write_all(as_bytes("yes")));
        }
    }
    EXPECT_EQ(reply.get(), "yes");
}

}  // namespace
}  // namespace tulm::platform
