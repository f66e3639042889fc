#include "server/switchboard.h"

#include <gmock/gmock.h>

#include "base/text.h"
#include "support/fresh_pc.h"

namespace tulm::server {

void PrintTo(const Tell& tell, std::ostream* out) {
    *out << "tell " << tell.client << " \"" << tell.line << '"';
}

namespace {

using testing::Contains;
using testing::IsEmpty;
using testing::Not;

const Network HOME = "198.51.100.1";
const Network AWAY = "203.0.113.1";
constexpr PcId DESK = 111'111'111;
constexpr PcId LAPTOP = 222'222'222;

std::string register_line(PcId id, std::string_view details = "", char key = 'a') {
    return fmt::format("REGISTER {} {} v=1 {}", id, std::string(64, key), details);
}

class SwitchboardTest : public testing::Test {
protected:
    explicit SwitchboardTest(const Limits& limits = {}) : limits(limits) {}

    /// A connection that takes no other's place.
    ClientId arrive(const Network& network) {
        Admission admission = board.admit(network, now);
        EXPECT_THAT(admission.actions, IsEmpty());
        return admission.client;
    }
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

    // Answered clients that do not hang up.
    for (size_t i = 1; i < limits.connections_per_network; ++i) (void)say(arrive(AWAY), "ONLINE 1");
    const ClientId refused = arrive(AWAY);
    EXPECT_EQ(say(refused, "ONLINE 1"), Actions{Drop{refused}});
    go_online(HOME, LAPTOP);
    (void)board.leave(known);
    (void)board.leave(refused);
    EXPECT_EQ(ask(AWAY, "ONLINE 1"), "ONLINE 0");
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

/// Small enough to fill: 4 places for connections that have said nothing yet, at most 2 of one network, and 16 for
/// the others, at most 6 of one network.
constexpr Limits CROWDED{.connections = 20, .unspoken = 4, .unspoken_per_network = 2, .connections_per_network = 6};

class CrowdedSwitchboardTest : public SwitchboardTest {
protected:
    CrowdedSwitchboardTest() : SwitchboardTest(CROWDED) {}

    /// Who had to make room for a connection of this network.
    std::vector<ClientId> crowded_out(const Network& network, ClientId* client = nullptr) {
        Admission admission = board.admit(network, now);
        if (client != nullptr) *client = admission.client;
        std::vector<ClientId> dropped;
        for (const Action& action : admission.actions) dropped.push_back(std::get<Drop>(action).client);
        for (const ClientId id : dropped) EXPECT_THAT(board.leave(id), IsEmpty());
        return dropped;
    }
};

TEST_F(CrowdedSwitchboardTest, ConnectionsThatSayNothingMakeRoomForTheirOwnNetworksPcs) {
    const ClientId first = arrive(AWAY);
    const ClientId second = arrive(AWAY);
    EXPECT_EQ(crowded_out(AWAY), std::vector{first});
    EXPECT_EQ(crowded_out(AWAY), std::vector{second});

    // However many more the network opens, its registered PCs keep their places, and a new one still registers.
    const auto register_among_them = [&](PcId id) {
        ClientId pc = 0;
        EXPECT_EQ(crowded_out(AWAY, &pc).size(), 1U);
        EXPECT_EQ(say(pc, register_line(id)), (Actions{Tell{pc, "OK"}}));
        return pc;
    };
    const ClientId desk = register_among_them(DESK);
    EXPECT_THAT(crowded_out(AWAY), IsEmpty());
    for (int i = 0; i < 20; ++i) EXPECT_EQ(crowded_out(AWAY).size(), 1U);
    register_among_them(LAPTOP);
    EXPECT_EQ(ask(HOME, "ONLINE 111111111 222222222"), "ONLINE 1 1");
    call(arrive(HOME), DESK, desk);
}

TEST_F(CrowdedSwitchboardTest, TheNetworkThatSaysLeastMakesRoomFirst) {
    ClientId pc = 0;
    EXPECT_THAT(crowded_out(HOME, &pc), IsEmpty());
    // Two networks that open connections as fast as they can: each new one takes the place of the oldest of the
    // network that holds the most, never of the one that holds one.
    size_t turned_away = 0;
    for (int i = 0; i < 30; ++i) {
        const auto dropped = crowded_out(fmt::format("192.0.2.{}", i % 2));
        EXPECT_THAT(dropped, Not(Contains(pc)));
        turned_away += dropped.size();
    }
    EXPECT_EQ(turned_away, 30 - 3);  // Each once all four places are taken.
    EXPECT_EQ(say(pc, register_line(DESK)), (Actions{Tell{pc, "OK"}}));
}

TEST_F(CrowdedSwitchboardTest, WhenAllPlacesAreTakenTheAnsweredGiveWayAndThenTheNetworkWithTheMostRegistrations) {
    std::vector<ClientId> oldest;
    for (int network = 1; network <= 4; ++network) {
        oldest.push_back(go_online(fmt::format("192.0.2.{}", network), DESK + 10 * network));
        for (int i = 1; i < (network == 4 ? 3 : 4); ++i)
            go_online(fmt::format("192.0.2.{}", network), DESK + 10 * network + i);
    }
    const ClientId lingering = arrive(HOME);
    (void)say(lingering, "ONLINE 1");  // and never hangs up: all 16 places are taken

    const ClientId first = arrive("192.0.2.9");
    EXPECT_EQ(say(first, register_line(LAPTOP)), (Actions{Tell{first, "OK"}, Drop{lingering}}));
    EXPECT_THAT(board.leave(lingering), IsEmpty());
    // A network that holds as many registrations as any other finds no room.
    const ClientId refused = arrive("192.0.2.1");
    EXPECT_EQ(say(refused, "ONLINE 1"), Actions{Drop{refused}});
    EXPECT_THAT(board.leave(refused), IsEmpty());
    // One that holds fewer takes the place of the oldest of one that holds the most.
    const ClientId second = arrive(HOME);
    EXPECT_EQ(say(second, register_line(LAPTOP + 1)), (Actions{Tell{second, "OK"}, Drop{oldest[2]}}));
    EXPECT_THAT(board.leave(oldest[2]), IsEmpty());
}

using SavedRecords = test::FreshPc;

TEST_F(SavedRecords, AKnownPcIsSavedAtMostOncePerIntervalWithoutLosingTheLatest) {
    const std::string file = root / "data.db";
    // Read through a connection of its own.
    const auto saved_macs = [&] { return Store::open(file).value().find_pc(DESK).value().value().mac_addresses; };
    const Limits limits;
    Instant now{};
    {
        Switchboard board(Store::open(file).value(), limits);
        const auto register_with = [&](int mac) {
            const ClientId client = board.admit(HOME, now).client;
            EXPECT_EQ(board.handle(client, register_line(DESK, fmt::format("mac={:012X}", mac)), now).value(),
                      (Actions{Tell{client, "OK"}}));
            return client;
        };
        (void)board.leave(register_with(1));
        EXPECT_EQ(saved_macs(), "000000000001");
        for (int mac = 2; mac <= 50; ++mac) (void)board.leave(register_with(mac));
        EXPECT_EQ(saved_macs(), "000000000001");

        // A wake-up uses the latest at once.
        const ClientId helper = board.admit(HOME, now).client;
        (void)board.handle(helper, register_line(LAPTOP), now);
        const ClientId asker = board.admit(HOME, now).client;
        EXPECT_EQ(board.handle(asker, "WAKE 111111111", now).value().back(),
                  (Action{Tell{helper, "WAKE 000000000032"}}));

        EXPECT_TRUE(board.save_due(now + limits.save_interval - 1ms));
        EXPECT_EQ(saved_macs(), "000000000001");
        now += limits.save_interval;
        EXPECT_TRUE(board.save_due(now));
        EXPECT_EQ(saved_macs(), "000000000032");
        (void)board.leave(register_with(51));
        EXPECT_EQ(saved_macs(), "000000000032");
    }
    EXPECT_EQ(saved_macs(), "000000000033");
}

}  // namespace
}  // namespace tulm::server
