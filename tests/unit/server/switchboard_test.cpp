#include "server/switchboard.h"

#include <gmock/gmock.h>

#include "base/text.h"

namespace tulm::server {

void PrintTo(const Tell& tell, std::ostream* out) {
    *out << "tell " << tell.client << " \"" << tell.line << '"';
}

namespace {

using testing::IsEmpty;

const Network HOME = "198.51.100.1";
const Network AWAY = "203.0.113.1";
constexpr PcId DESK = 111'111'111;
constexpr PcId LAPTOP = 222'222'222;

std::string register_line(PcId id, std::string_view details = "", char key = 'a') {
    return fmt::format("REGISTER {} {} v=1 {}", id, std::string(64, key), details);
}

class SwitchboardTest : public testing::Test {
protected:
    ClientId arrive(const Network& network) { return board.admit(network, now).value(); }
    Actions say(ClientId client, const std::string& line) { return board.handle(client, line, now).value(); }

    /// The reply to a request after which the client is sent away.
    std::string ask(const Network& network, const std::string& line) {
        const ClientId client = arrive(network);
        const Actions actions = say(client, line);
        const std::string reply = std::get<Tell>(actions.at(0)).line;
        EXPECT_EQ(actions, (Actions{Tell{client, reply}, Dismiss{client}}));
        EXPECT_THAT(board.leave(client), IsEmpty());
        return reply;
    }

    ClientId go_online(const Network& network, PcId id, std::string_view details = "") {
        const ClientId client = arrive(network);
        EXPECT_EQ(say(client, register_line(id, details)), (Actions{Tell{client, "OK"}}));
        return client;
    }

    /// Returns the line with which `host` would join.
    std::string call(ClientId viewer, PcId id, ClientId host) {
        const Actions actions = say(viewer, fmt::format("CONNECT {}", id));
        const Tell notice = std::get<Tell>(actions.at(0));
        EXPECT_EQ(actions, (Actions{Tell{host, notice.line}}));
        return replace_all(notice.line, "INCOMING ", "JOIN ");
    }

    const Limits limits;
    Switchboard board{Store::open(":memory:").value(), limits};
    Instant now{};
};

TEST_F(SwitchboardTest, AnIdBelongsToItsFirstKeyOnlineOrNot) {
    const ClientId desk = go_online(HOME, DESK);
    EXPECT_EQ(ask(HOME, register_line(DESK, "", 'b')), "ERR id-taken");
    EXPECT_EQ(ask(AWAY, "ONLINE 222222222 111111111 18446744073709551615 111111111"), "ONLINE 0 1 0 1");
    EXPECT_THAT(board.leave(desk), IsEmpty());
    EXPECT_EQ(ask(AWAY, "ONLINE 111111111"), "ONLINE 0");
    EXPECT_EQ(ask(HOME, register_line(DESK, "", 'b')), "ERR id-taken");
    go_online(AWAY, DESK);
}

TEST_F(SwitchboardTest, ANewRegistrationReplacesTheOldOne) {
    const ClientId stale = go_online(HOME, DESK);
    const ClientId fresh = arrive(AWAY);
    EXPECT_EQ(say(fresh, register_line(DESK)), (Actions{Dismiss{stale}, Tell{fresh, "OK"}}));
    EXPECT_THAT(board.leave(stale), IsEmpty());
    call(arrive(HOME), DESK, fresh);
}

TEST_F(SwitchboardTest, ATokenPairsItsOwnCallerOnce) {
    const ClientId desk = go_online(HOME, DESK);
    const ClientId first = arrive(AWAY);
    const ClientId second = arrive(AWAY);
    const std::string join_first = call(first, DESK, desk);
    const std::string join_second = call(second, DESK, desk);

    const ClientId host = arrive(HOME);
    EXPECT_EQ(say(host, join_second),
              (Actions{Tell{second, "PAIRED p2p"}, Tell{host, "PAIRED p2p"}, Pair{second, host}}));
    EXPECT_EQ(ask(HOME, join_second), "ERR unknown");
    EXPECT_THAT(board.leave(first), IsEmpty());
    EXPECT_EQ(ask(HOME, join_first), "ERR unknown");

    // The session outlives both its pairing's deadline and the registration.
    EXPECT_THAT(board.expire(now + 1h), IsEmpty());
    EXPECT_THAT(board.leave(desk), IsEmpty());
    EXPECT_EQ(board.leave(host), Actions{Dismiss{second}});
    EXPECT_THAT(board.leave(second), IsEmpty());
}

TEST_F(SwitchboardTest, WaitsEnd) {
    const ClientId desk = go_online(HOME, DESK);
    const ClientId silent = arrive(AWAY);
    const ClientId viewer = arrive(AWAY);
    const std::string join = call(viewer, DESK, desk);

    EXPECT_THAT(board.expire(now + limits.request_wait - 1ms), IsEmpty());
    EXPECT_EQ(board.expire(now + limits.request_wait), Actions{Drop{silent}});
    EXPECT_EQ(say(silent, register_line(LAPTOP)), Actions{Drop{silent}});
    EXPECT_EQ(board.expire(now + limits.join_wait), (Actions{Tell{viewer, "ERR timeout"}, Dismiss{viewer}}));
    EXPECT_EQ(ask(HOME, join), "ERR unknown");
    EXPECT_THAT(board.expire(now + 1h), IsEmpty());
}

TEST_F(SwitchboardTest, AttemptsAreLimitedPerPcAndPerNetwork) {
    const ClientId desk = go_online(HOME, DESK);
    const ClientId laptop = go_online(HOME, LAPTOP);
    for (int i = 0; i < limits.attempts_per_pc.burst; ++i) call(arrive(fmt::format("192.0.2.{}", i)), DESK, desk);
    EXPECT_EQ(ask(HOME, "CONNECT 111111111"), "ERR busy");

    for (int i = 0; i < limits.attempts_per_network.burst; ++i) ASSERT_EQ(ask(AWAY, "CONNECT 5"), "ERR offline");
    EXPECT_THAT(board.expire(now), IsEmpty());
    EXPECT_EQ(ask(AWAY, "CONNECT 222222222"), "ERR blocked");
    EXPECT_EQ(ask(AWAY, "WAKE 222222222"), "WAKE ERR blocked");
    call(arrive(HOME), LAPTOP, laptop);

    now += limits.attempts_per_network.interval;
    call(arrive(AWAY), DESK, desk);
    EXPECT_EQ(ask(AWAY, "CONNECT 111111111"), "ERR blocked");
}

TEST_F(SwitchboardTest, OneNetworkCannotTakeAllConnectionsOrIds) {
    for (int i = 0; i < limits.new_ids_per_network.burst; ++i) (void)board.leave(go_online(AWAY, DESK + i));
    EXPECT_EQ(ask(AWAY, register_line(LAPTOP)), "ERR blocked");
    const ClientId known = go_online(AWAY, DESK);

    for (size_t i = 1; i < limits.connections_per_network; ++i) arrive(AWAY);
    EXPECT_FALSE(board.admit(AWAY, now));
    go_online(HOME, LAPTOP);
    (void)board.leave(known);
    EXPECT_TRUE(board.admit(AWAY, now));
}

TEST_F(SwitchboardTest, LanAddressesAreForNeighboursOnly) {
    const ClientId desk = go_online(HOME, DESK, "lan=10.0.0.5:47800,10.1.0.5:47800");
    EXPECT_EQ(ask(HOME, "LOOKUP 111111111"), "LAN 10.0.0.5:47800,10.1.0.5:47800");
    EXPECT_EQ(ask(AWAY, "LOOKUP 111111111"), "LAN ");
    (void)board.leave(desk);
    EXPECT_EQ(ask(HOME, "LOOKUP 111111111"), "LAN ");
}

TEST_F(SwitchboardTest, WakeUpsGoToTheSleepersLastNetwork) {
    EXPECT_EQ(ask(AWAY, "WAKE 111111111"), "WAKE ERR unknown");
    (void)board.leave(go_online(AWAY, DESK));
    EXPECT_EQ(ask(AWAY, "WAKE 111111111"), "WAKE ERR unknown");
    (void)board.leave(go_online(AWAY, DESK, "mac=001A2B3C4D5E,001A2B3C4D5F"));
    const ClientId desk = go_online(HOME, DESK);
    EXPECT_EQ(ask(AWAY, "WAKE 111111111"), "WAKE ERR online");
    (void)board.leave(desk);

    go_online(AWAY, LAPTOP + 1);
    arrive(HOME);
    EXPECT_EQ(ask(AWAY, "WAKE 111111111"), "WAKE ERR no-helper");

    const ClientId helper = go_online(HOME, LAPTOP);
    const ClientId asker = arrive(AWAY);
    EXPECT_EQ(say(asker, "WAKE 111111111"),
              (Actions{Tell{asker, "WAKE OK 1"}, Dismiss{asker}, Tell{helper, "WAKE 001A2B3C4D5E,001A2B3C4D5F"}}));
}

TEST_F(SwitchboardTest, HelpRequestsAreNumberedAndLimited) {
    const std::string help = "HELP 111111111 Ann - printer -";
    EXPECT_EQ(ask(HOME, help), "HELP ERR offline");
    go_online(HOME, DESK);
    EXPECT_EQ(ask(AWAY, help), "HELP ERR offline");
    for (int i = 1; i <= limits.help_per_pc.burst; ++i) EXPECT_EQ(ask(HOME, help), fmt::format("HELP OK {}", i));
    EXPECT_EQ(ask(HOME, help), "HELP ERR busy");
    now += 1min;
    EXPECT_EQ(ask(HOME, help), fmt::format("HELP OK {}", limits.help_per_pc.burst + 1));
}

}  // namespace
}  // namespace tulm::server
