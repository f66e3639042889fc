#include "platform/pipe.h"

#include <future>

#include "platform/windows/tokens.h"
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

TEST(Pipe, GivesUpOnAClientThatSendsNothing) {
    auto listener = must(PipeListener::create(NAME));
    auto client = must(PipeConnection::connect(NAME));
    auto connection = must(listener.accept());
    ByteArray<1> request{};
    EXPECT_TRUE(failed_with(connection.read_some(request, Clock::now() + 50ms), ErrorKind::TimedOut));

    // The instance is still of use after that.
    must(client.write_all(as_bytes("?")));
    EXPECT_EQ(must(connection.read_some(request, patiently())), 1U);
    must(connection.write_all(as_bytes("!"), patiently()));
    EXPECT_EQ(must(client.read_some(request)), 1U);
    EXPECT_EQ(request[0], '!');
}

TEST(Pipe, KeepsTheReplyForAClientThatReadsItLate) {
    auto listener = must(PipeListener::create(NAME));
    auto client = must(PipeConnection::connect(NAME));
    must(must(listener.accept()).write_all(as_bytes("late"), patiently()));
    ByteArray<8> reply{};
    EXPECT_EQ(must(client.read_some(reply)), 4U);
    EXPECT_EQ(must(client.read_some(reply)), 0U);
}

TEST(Pipe, TrustsAServerOfItsOwnUser) {
    auto listener = must(PipeListener::create(NAME));
    EXPECT_TRUE(must(PipeConnection::connect(NAME)).server_is_trusted());
}

/// Wine runs every process as one user, so only the rule itself can be tried with other accounts.
TEST(Pipe, TellsSecretsOnlyToTheSystemOrToWhoCouldTakeThemAnyway) {
    constexpr DWORD MEDIUM = SECURITY_MANDATORY_MEDIUM_RID;
    constexpr DWORD HIGH = SECURITY_MANDATORY_HIGH_RID;
    const win::Account client{.user = {1, 2, 3}, .integrity = MEDIUM};
    const struct {
        win::Account server;
        bool trusted;
    } cases[] = {
        {{.is_system = true, .user = {9}}, true},
        {{.user = {1, 2, 3}, .integrity = MEDIUM}, true},
        {{.user = {1, 2, 3}, .integrity = HIGH}, true},
        {{.user = {1, 2, 4}, .integrity = HIGH}, false},
        {{.user = {1, 2, 3}, .integrity = SECURITY_MANDATORY_LOW_RID}, false},
        {{.user = {1, 2, 3}, .integrity = MEDIUM, .is_sandboxed = true}, false},
    };
    for (const auto& [server, trusted] : cases) EXPECT_EQ(win::may_be_told_secrets_of(server, client), trusted);
}

}  // namespace
}  // namespace tulm::platform
