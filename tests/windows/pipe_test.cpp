#include "platform/pipe.h"

#include <future>
#include <thread>
#include <vector>

#include "platform/windows/access_list.h"
#include "platform/windows/tokens.h"
#include "support/expect.h"
#include "windows/accounts.h"

#include <aclapi.h>

namespace tulm::platform {
namespace {

using namespace test;

constexpr std::string_view NAME = R"(\\.\pipe\OskaTulmTest)";

win::Handle own_token() {
    HANDLE token = nullptr;
    EXPECT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    return win::Handle(token);
}

struct LabelEntry {
    bool inherit_only = false;
    DWORD level = 0;
    bool operator==(const LabelEntry&) const = default;
};

/// The labels of an object as the system keeps them, in their order, read without the code under test.
std::vector<LabelEntry> label_entries(HANDLE object) {
    PACL labels = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    EXPECT_EQ(GetSecurityInfo(object, SE_KERNEL_OBJECT, LABEL_SECURITY_INFORMATION, nullptr, nullptr, nullptr, &labels,
                              &descriptor),
              ERROR_SUCCESS);
    const win::LocalMemory<void> owned(descriptor);
    std::vector<LabelEntry> entries;
    for (DWORD i = 0; labels != nullptr && i < labels->AceCount; ++i) {
        void* ace = nullptr;
        EXPECT_TRUE(GetAce(labels, i, &ace));
        const auto* label = static_cast<const SYSTEM_MANDATORY_LABEL_ACE*>(ace);
        EXPECT_EQ(label->Header.AceType, SYSTEM_MANDATORY_LABEL_ACE_TYPE);
        const PSID sid = const_cast<DWORD*>(&label->SidStart);
        entries.push_back({(label->Header.AceFlags & INHERIT_ONLY_ACE) != 0,
                           *GetSidSubAuthority(sid, *GetSidSubAuthorityCount(sid) - 1U)});
    }
    return entries;
}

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

TEST(Pipe, EitherEndGivesUpOnAnotherThatSendsNothing) {
    auto listener = must(PipeListener::create(NAME));
    auto client = must(PipeConnection::connect(NAME));
    auto server = must(listener.accept());
    for (const auto& [waiting, sending] : {std::pair{&server, &client}, std::pair{&client, &server}}) {
        ByteArray<1> message{};
        EXPECT_TRUE(failed_with(waiting->read_some(message, Clock::now() + 50ms), ErrorKind::TimedOut));

        // The end is still of use after that, and wakes when the bytes come.
        auto sent = std::async(std::launch::async, [&, sending = sending] {
            std::this_thread::sleep_for(20ms);
            return sending->write_all(as_bytes("!"), patiently());
        });
        EXPECT_EQ(must(waiting->read_some(message, patiently())), 1U);
        EXPECT_EQ(message[0], '!');
        must(sent.get());
    }
}

TEST(Pipe, KeepsTheReplyForAClientThatReadsItLate) {
    auto listener = must(PipeListener::create(NAME));
    auto client = must(PipeConnection::connect(NAME));
    must(must(listener.accept()).write_all(as_bytes("late"), patiently()));
    ByteArray<8> reply{};
    EXPECT_EQ(must(client.read_some(reply)), 4U);
    EXPECT_EQ(must(client.read_some(reply)), 0U);
}

TEST(Pipe, ReadsTheUserOfAToken) {
    const win::Account account = must(win::account_of(own_token()));
    EXPECT_EQ(account.user, own_sid_by_name());
    EXPECT_NE(account.user, sid_from_text(L"S-1-5-18"));
    EXPECT_FALSE(account.is_system);
    EXPECT_EQ(must(win::account_of_process(GetCurrentProcessId())).user, own_sid_by_name());
}

TEST(Pipe, TrustsAServerOfItsOwnUser) {
    auto listener = must(PipeListener::create(NAME));
    EXPECT_TRUE(must(PipeConnection::connect(NAME)).server_is_trusted());
}

/// The serving process is of the client's own user, but the pipe was made by another account: as when the process that
/// made it has ended and its ID has gone to another.
TEST(Pipe, DistrustsAServerThatDidNotMakeThePipe) {
    const std::wstring own = L"O:" + sid_text(own_sid_by_name()) + L"D:(A;;GA;;;WD)";
    // Made by a low or sandboxed process of our own user, whose ID has passed to this one.
    const std::wstring low = own + L"S:(ML;;NW;;;LW)";
    const struct {
        std::wstring owner;
        bool trusted;
    } cases[] = {{own, true}, {L"O:BAD:(A;;GA;;;WD)", false}, {L"O:S-1-5-18D:(A;;GA;;;WD)", false}, {low, false}};
    for (const auto& [owner, trusted] : cases) {
        const auto access = must(win::AccessList::parse(owner.c_str()));
        SECURITY_ATTRIBUTES attributes = access.attributes();
        const auto pipe = win::own_handle(
            CreateNamedPipeW(win::widen(NAME).c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, 1, 0, 0, 0, &attributes));
        ASSERT_TRUE(pipe) << win::narrow(owner);
        EXPECT_EQ(must(PipeConnection::connect(NAME)).server_is_trusted(), trusted) << win::narrow(owner);
    }
}

/// A label that is only inherited does not apply to the object that carries it, nor does any after the first.
TEST(Pipe, ReadsTheLabelThatWindowsApplies) {
    constexpr DWORD MEDIUM = SECURITY_MANDATORY_MEDIUM_RID;
    constexpr DWORD LOW = SECURITY_MANDATORY_LOW_RID;
    const struct {
        const wchar_t* labels;
        std::vector<LabelEntry> kept;
        DWORD level;
    } cases[] = {
        {L"", {}, MEDIUM},
        {L"S:(ML;;NW;;;LW)", {{false, LOW}}, LOW},
        {L"S:(ML;OIIO;NW;;;LW)", {{true, LOW}}, MEDIUM},
        {L"S:(ML;OIIO;NW;;;ME)(ML;;NW;;;LW)", {{true, MEDIUM}, {false, LOW}}, LOW},
        {L"S:(ML;;NW;;;LW)(ML;OIIO;NW;;;ME)", {{false, LOW}, {true, MEDIUM}}, LOW},
        {L"S:(ML;;NW;;;LW)(ML;;NW;;;ME)", {{false, LOW}, {false, MEDIUM}}, LOW},
    };
    for (const auto& [labels, kept, level] : cases) {
        const auto access = must(win::AccessList::parse((L"D:(A;;GA;;;WD)" + std::wstring(labels)).c_str()));
        SECURITY_ATTRIBUTES attributes = access.attributes();
        const auto pipe = win::own_handle(
            CreateNamedPipeW(win::widen(NAME).c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, 1, 0, 0, 0, &attributes));
        ASSERT_TRUE(pipe) << win::narrow(labels);
        EXPECT_EQ(label_entries(pipe->get()), kept) << win::narrow(labels);
        EXPECT_EQ(must(win::integrity_label_of(pipe->get(), SE_KERNEL_OBJECT)), level) << win::narrow(labels);
    }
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
