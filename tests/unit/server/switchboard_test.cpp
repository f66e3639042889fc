#include "server/switchboard.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include <sqlite3.h>

#include <gmock/gmock.h>

#include "base/text.h"
#include "base/utility.h"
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

/// The `number`th /64 of one /48, or of another.
Network ipv6_network(int number, int site = 1) {
    return fmt::format("2001:db8:{:x}:{:x}::/64", site, number);
}

/// Where a client of the network comes from.
Origin origin(const Network& network) {
    const bool ipv6 = network.ends_with("/64");
    return origin_of(asio::ip::make_address(ipv6 ? network.substr(0, network.size() - 3) + "1" : network));
}

std::string online_line(size_t id_count) {
    std::string line = "ONLINE";
    for (size_t i = 0; i < id_count; ++i) line += fmt::format(" {}", DESK + i);
    return line;
}

class SwitchboardTest : public testing::Test {
protected:
    explicit SwitchboardTest(const Limits& limits = {}) : limits(limits) {}

    /// A connection that takes no other's place.
    ClientId arrive(const Network& network) {
        Admission admission = board.admit(origin(network), now);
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

    /// Whether the network may claim the ID. Its PC goes offline at once.
    bool claims(const Network& network, PcId id) {
        const ClientId pc = arrive(network);
        const Actions actions = say(pc, register_line(id));
        (void)board.leave(pc);
        return std::get<Tell>(actions.at(0)).line == "OK";
    }

    ClientId go_online(const Network& network, PcId id, std::string_view details = "") {
        const ClientId client = arrive(network);
        EXPECT_EQ(say(client, register_line(id, details)), (Actions{Tell{client, "OK"}}));
        return client;
    }

    /// Whether the network's `CONNECT` brings the PC an `INCOMING` notice. The viewer hangs up at once.
    bool reaches(const Network& network, PcId id) {
        const ClientId viewer = arrive(network);
        const Actions actions = say(viewer, fmt::format("CONNECT {}", id));
        const bool incoming = std::get<Tell>(actions.at(0)).line.starts_with("INCOMING ");
        (void)board.leave(viewer);
        return incoming;
    }

    /// Returns the line with which `host` would join.
    std::string call(ClientId viewer, PcId id, ClientId host) {
        const Actions actions = say(viewer, fmt::format("CONNECT {}", id));
        const Tell notice = std::get<Tell>(actions.at(0));
        EXPECT_EQ(actions, (Actions{Tell{host, notice.line}}));
        return replace_all(notice.line, "INCOMING ", "JOIN ");
    }

    /// For a test that plays several rounds, each with a server of its own.
    void start_afresh() {
        std::destroy_at(&board);
        std::construct_at(&board, Store::open(":memory:").value(), limits);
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

TEST_F(SwitchboardTest, ARequestThatThePcsLimitRefusesUsesNoneOfTheNetworksAllowance) {
    struct Case {
        const char* request;
        const char* busy;
    };
    const Case cases[] = {{"CONNECT 111111111", "ERR busy"}, {"WAKE 111111111", "WAKE ERR busy"}};
    for (const Case& test : cases) {
        start_afresh();
        // Online to be called, or asleep with a neighbour online to wake it.
        const ClientId desk = go_online(HOME, DESK, "mac=001A2B3C4D5E");
        if (std::string_view(test.request).starts_with("WAKE")) {
            (void)board.leave(desk);
            go_online(HOME, LAPTOP);
        }
        for (int i = 0; i < limits.attempts_per_pc.burst; ++i) {
            const ClientId caller = arrive(fmt::format("192.0.2.{}", i));
            (void)say(caller, test.request);
            (void)board.leave(caller);
        }
        for (int i = 1; i < limits.attempts_per_network.burst; ++i) ASSERT_EQ(ask(AWAY, "CONNECT 5"), "ERR offline");
        EXPECT_EQ(ask(AWAY, test.request), test.busy);
        EXPECT_EQ(ask(AWAY, "CONNECT 5"), "ERR offline") << test.request;
        EXPECT_EQ(ask(AWAY, "CONNECT 5"), "ERR blocked");
    }
}

TEST_F(SwitchboardTest, ACrowdOfNetworksCannotKeepAPcBusyForOneThatCallsSeldom) {
    struct Crowd {
        int networks;
        /// Otherwise each has an IPv4 address.
        bool ipv6_networks_of_one_site;
        /// They take turns, spread over this.
        Duration turns;
        Duration each_calls_every;
    };
    const Crowd crowds[] = {
        // Each calls four times a second, more often than it is allowed to.
        {2, false, 2s, 250ms},
        {3, false, 2s, 250ms},
        {4, false, 2s, 250ms},
        {10, false, 2s, 250ms},
        {40, false, 2s, 250ms},
        // Each calls as seldom as a newcomer, but together they call twice as often as the PC may be called.
        {40, true, 20s, 20s},
    };
    constexpr Duration NEWCOMER_CALLS_EVERY = 25s;
    constexpr Duration EXPIRY_EVERY = 250ms;
    constexpr int TRIES = 10;
    for (const Crowd& crowd : crowds) {
        start_afresh();
        go_online(HOME, DESK);

        std::vector<Instant> crowd_calls;
        for (int network = 0; network < crowd.networks; ++network) {
            crowd_calls.push_back(Instant{} + network * crowd.turns / crowd.networks);
        }
        // The first when the crowd has used up its bursts.
        Instant next_try = Instant{} + 40s;
        Instant next_expiry{};
        int tries = 0;
        int reached = 0;
        while (tries < TRIES) {
            now = std::min({std::ranges::min(crowd_calls), next_try, next_expiry});
            for (size_t network = 0; network < crowd_calls.size(); ++network) {
                if (crowd_calls[network] != now) continue;
                (void)reaches(crowd.ipv6_networks_of_one_site ? ipv6_network(static_cast<int>(network) + 1)
                                                              : fmt::format("192.0.2.{}", network),
                              DESK);
                crowd_calls[network] += crowd.each_calls_every;
            }
            if (next_try == now) {
                ++tries;
                reached += reaches(AWAY, DESK) ? 1 : 0;
                next_try += NEWCOMER_CALLS_EVERY;
            }
            if (next_expiry == now) {
                (void)board.expire(now);
                next_expiry += EXPIRY_EVERY;
            }
        }
        EXPECT_GE(reached, 9) << "of 10 tries, among " << crowd.networks
                              << (crowd.ipv6_networks_of_one_site ? " IPv6 networks of one site" : " IPv4 networks")
                              << " that each call every "
                              << std::chrono::duration_cast<std::chrono::milliseconds>(crowd.each_calls_every).count()
                              << " ms";
    }
}

TEST_F(SwitchboardTest, OneNetworkCannotTakeAllConnectionsOrIds) {
    for (int i = 0; i < limits.new_ids_per_network.burst; ++i) (void)board.leave(go_online(AWAY, DESK + i));
    EXPECT_EQ(ask(AWAY, register_line(LAPTOP)), "ERR blocked");
    // Coming back, even many times and from elsewhere, is no new claim.
    for (int i = 0; i < limits.new_ids_per_network.burst; ++i) (void)board.leave(go_online(AWAY, DESK + i));
    for (int i = 0; i < limits.new_ids_per_network.burst; ++i) (void)board.leave(go_online(HOME, DESK));
    (void)board.leave(go_online(HOME, LAPTOP));
    EXPECT_EQ(ask(AWAY, register_line(LAPTOP + 1)), "ERR blocked");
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

TEST_F(SwitchboardTest, AnOfficeOfAddressBooksIsAlwaysAnswered) {
    // 80 home windows with full books, half of which start together, and then each asks every 20 s.
    constexpr int HOME_WINDOWS = 80;
    const std::string book = online_line(100);
    go_online(HOME, DESK);
    for (int round = 0; round < 10; ++round) {
        for (int window = 0; window < HOME_WINDOWS; ++window) {
            const Instant asks = Instant{} + round * 20s + (window < HOME_WINDOWS / 2 ? 0s : window * 250ms);
            if (now < asks) (void)board.expire(now = asks);
            ASSERT_TRUE(ask(HOME, book).starts_with("ONLINE 1 0 ")) << round << " " << window;
        }
        ASSERT_EQ(ask(HOME, "LOOKUP 111111111"), "LAN ");
    }
}

TEST_F(SwitchboardTest, NoNetworkCanListTheOnlineIds) {
    // From one network, or from the many /64s of one /48, ten long lines a second, and a lookup after each.
    const std::vector<std::vector<Network>> askers{{AWAY}, {ipv6_network(1), ipv6_network(2), ipv6_network(3)}};
    constexpr int LINE = 1000;
    constexpr int SECONDS = 30;
    const std::string line = online_line(LINE);
    for (const std::vector<Network>& networks : askers) {
        start_afresh();
        int ids_answered = 0;
        for (int tenth = 0; tenth < SECONDS * 10; ++tenth) {
            (void)board.expire(now = Instant{} + tenth * 100ms);
            const Network& network = networks[tenth % networks.size()];
            const std::string online = ask(network, line);
            const std::string lan = ask(network, "LOOKUP 111111111");
            ids_answered += online.starts_with("ONLINE ") ? LINE : 0;
            ids_answered += lan.starts_with("LAN ") ? 1 : 0;
            ASSERT_TRUE(online.starts_with("ONLINE ") || online == "ERR blocked") << online;
            ASSERT_TRUE(lan.starts_with("LAN ") || lan == "ERR blocked") << lan;
        }
        // Some hundreds a second after a first burst, or a thousand for a whole site: not the 10,000 asked for.
        EXPECT_GT(ids_answered, 0);
        EXPECT_LE(ids_answered, 8000 + SECONDS * 1000) << networks.front();
        EXPECT_TRUE(ask(HOME, line).starts_with("ONLINE 0")) << "another network";
    }
}

TEST_F(SwitchboardTest, TheNetworksOfOneSiteShareItsNewIds) {
    // Through three of its /64s, as many as a network may claim, until the /48 has claimed as many as it may.
    int claimed = 0;
    for (int network = 1; network <= 3; ++network) {
        for (PcId id = DESK + network * 1000;; ++id) {
            const ClientId pc = arrive(ipv6_network(network));
            const Actions actions = say(pc, register_line(id));
            (void)board.leave(pc);
            if (std::get<Tell>(actions.at(0)).line != "OK") break;
            ++claimed;
        }
    }
    EXPECT_EQ(claimed, limits.new_ids_per_site.burst);
    (void)board.leave(go_online(ipv6_network(4, 2), LAPTOP));
    (void)board.leave(go_online(ipv6_network(4), DESK + 1000));
    now += limits.new_ids_per_site.interval;
    (void)board.leave(go_online(ipv6_network(4), LAPTOP + 1));
    EXPECT_EQ(ask(ipv6_network(5), register_line(LAPTOP + 2)), "ERR blocked");
}

TEST_F(SwitchboardTest, AnOfficeThatStartsItsNewPcsTogetherHasThemAllOnlineWithinFiveMinutes) {
    // 500 PCs behind each address, which try again 10 s after each failure, as the client does.
    constexpr size_t OFFICE = 500;
    constexpr Duration RETRY = 10s;
    const std::pair<const char*, std::vector<Network>> offices[] = {
        {"behind one IPv4 address", {AWAY}},
        {"in one IPv6 network", {ipv6_network(1)}},
        {"two of them in one IPv6 site", {ipv6_network(1), ipv6_network(2)}},
    };
    for (const auto& [where, networks] : offices) {
        SCOPED_TRACE(where);
        start_afresh();
        now = Instant{};
        const size_t pcs = OFFICE * networks.size();
        std::vector<std::optional<Instant>> tries_at(pcs, now);
        size_t online = 0;
        size_t cut_off = 0;
        while (online < pcs && now <= Instant{} + 5min) {
            // All that are due connect before any of them speaks, as if their handshakes took a while.
            std::map<ClientId, size_t> connecting;
            for (size_t pc = 0; pc < pcs; ++pc) {
                if (tries_at[pc] != now) continue;
                const Admission admission = board.admit(origin(networks[pc % networks.size()]), now);
                for (const Action& action : admission.actions) {
                    const ClientId gone = std::get<Drop>(action).client;
                    EXPECT_THAT(board.leave(gone), IsEmpty());
                    tries_at[connecting.extract(gone).mapped()] = now + RETRY;
                    ++cut_off;
                }
                connecting.emplace(admission.client, pc);
            }
            for (const auto& [client, pc] : connecting) {
                if (say(client, register_line(DESK + pc)) == Actions{Tell{client, "OK"}}) {
                    tries_at[pc].reset();
                    ++online;
                } else {
                    (void)board.leave(client);
                    tries_at[pc] = now + RETRY;
                }
            }
            (void)board.expire(now += 1s);
        }
        EXPECT_EQ(online, pcs);
        EXPECT_EQ(cut_off, 0U);
        EXPECT_EQ(std::ranges::count(ask(HOME, online_line(pcs)), '1'), pcs) << "PCs that the server says are online";
    }
}

TEST_F(SwitchboardTest, NoNetworkOrSiteClaimsMoreThanSomeThousandNewIdsADay) {
    struct Squatter {
        const char* what;
        std::vector<Network> networks;
        int most_in_a_day;
    };
    const Squatter squatters[] = {
        {"one network", {AWAY}, 500 + 24 * 120},
        {"the networks of one IPv6 site", {ipv6_network(1), ipv6_network(2), ipv6_network(3)}, 1000 + 24 * 240},
    };
    for (const Squatter& squatter : squatters) {
        SCOPED_TRACE(squatter.what);
        start_afresh();
        int claimed = 0;
        // From each of its networks, as many as it may every 15 s.
        for (now = Instant{}; now <= Instant{} + 24h; now += 15s) {
            (void)board.expire(now);
            for (const Network& network : squatter.networks) {
                while (claims(network, DESK + claimed)) ++claimed;
            }
        }
        EXPECT_EQ(claimed, squatter.most_in_a_day);
    }
}

TEST_F(SwitchboardTest, ProbesFromAsManyForgedSourcesAsItRemembersLeaveANewNetworkItsAnswers) {
    for (size_t source = 0; source < MAX_REMEMBERED; ++source) {
        ASSERT_TRUE(board.answers_probe(fmt::format("10.{}.{}.1", source / 256, source % 256), now));
    }
    int answered = 0;
    while (answered <= limits.probes_per_network.burst && board.answers_probe(HOME, now)) ++answered;
    EXPECT_EQ(answered, limits.probes_per_network.burst);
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

TEST_F(SwitchboardTest, AHelpRequestThatTheNetworkMayNotSendCountsForNoPc) {
    // Enough PCs for the network's whole allowance, and one more.
    const int pcs = limits.help_per_network.burst / limits.help_per_pc.burst + 1;
    for (int pc = 0; pc < pcs; ++pc) go_online(HOME, DESK + pc);
    const auto help_for = [](int pc) { return fmt::format("HELP {} Ann - printer -", DESK + pc); };
    for (int i = 0; i < limits.help_per_network.burst; ++i) {
        ASSERT_TRUE(ask(HOME, help_for(i / limits.help_per_pc.burst)).starts_with("HELP OK "));
    }
    for (int i = 0; i < limits.help_per_pc.burst; ++i) ASSERT_EQ(ask(HOME, help_for(pcs - 1)), "HELP ERR busy");
    now += limits.help_per_network.interval;
    EXPECT_TRUE(ask(HOME, help_for(pcs - 1)).starts_with("HELP OK "));
}

TEST_F(SwitchboardTest, HelpRequestsAreLimitedInAll) {
    // From networks and PCs that each keep within their own limits, and ask seldom.
    const int per_network =
        std::min({limits.help_per_pc.burst, limits.help_per_network.burst, limits.help_asked_seldom.burst});
    int accepted = 0;
    for (int network = 0; network * per_network <= limits.help_in_all.burst; ++network) {
        const Network here = fmt::format("192.0.2.{}", network);
        go_online(here, DESK + network);
        for (int i = 0; i < per_network; ++i) {
            accepted += ask(here, fmt::format("HELP {} Ann - printer -", DESK + network)).starts_with("HELP OK ");
        }
    }
    EXPECT_EQ(accepted, limits.help_in_all.burst);
}

TEST_F(SwitchboardTest, ANetworkThatAsksForHelpAllTheTimeLeavesRoomForOthers) {
    // One network's allowance is more than the total's: with enough PCs, it asks as often as it may.
    constexpr int PCS = 6;
    for (int pc = 0; pc < PCS; ++pc) go_online(HOME, DESK + pc);
    go_online(AWAY, LAPTOP);
    constexpr Duration AWAY_ASKS_EVERY = 5min;
    int tries = 0;
    int accepted = 0;
    for (int second = 0; second < 3 * 3600; ++second) {
        now += 1s;
        (void)ask(HOME, fmt::format("HELP {} Ann - printer -", DESK + second % PCS));
        if (second % (AWAY_ASKS_EVERY / 1s) == 0) {
            ++tries;
            accepted += ask(AWAY, "HELP 222222222 Bo - screen -").starts_with("HELP OK ") ? 1 : 0;
        }
        if (second % 10 == 0) (void)board.expire(now);
    }
    EXPECT_EQ(accepted, tries);
}

/// Small enough to fill: 4 places for connections that have said nothing yet, at most 2 of one network, and 16 for
/// the others, at most 6 of one network.
constexpr Limits CROWDED{.connections = 20, .unspoken = 4, .unspoken_per_network = 2, .connections_per_network = 6};

class CrowdedSwitchboardTest : public SwitchboardTest {
protected:
    explicit CrowdedSwitchboardTest(const Limits& limits = CROWDED) : SwitchboardTest(limits) {}

    /// Who had to make room for a connection of this network.
    std::vector<ClientId> crowded_out(const Network& network, ClientId* client = nullptr) {
        Admission admission = board.admit(origin(network), now);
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

/// 20 places for connections that have said nothing yet, and room for the others.
class RoomForSilence : public CrowdedSwitchboardTest {
protected:
    static constexpr size_t UNSPOKEN = 20;
    RoomForSilence()
        : CrowdedSwitchboardTest(
              {.connections = 100, .unspoken = UNSPOKEN, .unspoken_per_network = 4, .connections_per_network = 6}) {}
};

TEST_F(RoomForSilence, ACrowdThatHoldsOneConnectionPerNetworkMakesRoomFromItsOwnOldest) {
    struct Crowd {
        std::function<Network(int)> network;
        /// How many connections the newcomers' first network has open at once.
        size_t office = 1;
    };
    // Their addresses sort before the newcomers', and none holds more than a newcomer's network.
    const Crowd crowds[] = {
        {[](int i) { return fmt::format("10.0.{}.1", i); }},
        {[](int i) { return ipv6_network(1, i); }},
        // The networks of one IPv6 site count together, and so hold more than an office.
        {[](int i) { return ipv6_network(i, 1); }, 2},
    };
    for (const Crowd& crowd : crowds) {
        start_afresh();
        int member = 0;
        for (; member < static_cast<int>(UNSPOKEN); ++member)
            EXPECT_THAT(crowded_out(crowd.network(member)), IsEmpty());
        std::vector<ClientId> newcomers(crowd.office + 1);
        for (size_t i = 0; i < crowd.office; ++i) EXPECT_EQ(crowded_out(HOME, &newcomers[i]).size(), 1U);
        EXPECT_EQ(crowded_out(AWAY, &newcomers.back()).size(), 1U);

        // Each of those who came before them makes room before they do.
        for (const int last = member + static_cast<int>(UNSPOKEN - newcomers.size()); member < last; ++member) {
            for (const ClientId dropped : crowded_out(crowd.network(member))) {
                EXPECT_THAT(newcomers, Not(Contains(dropped))) << crowd.network(0);
            }
        }
        for (const ClientId newcomer : newcomers) {
            EXPECT_EQ(say(newcomer, "ONLINE 1"), (Actions{Tell{newcomer, "ONLINE 0"}, Dismiss{newcomer}}));
        }
    }
}

TEST_F(CrowdedSwitchboardTest, WhenAllPlacesAreTakenTheNetworkThatHoldsTheMostGivesWay) {
    std::vector<ClientId> oldest;
    for (int network = 1; network <= 4; ++network) {
        oldest.push_back(go_online(fmt::format("192.0.2.{}", network), DESK + 10 * network));
        for (int i = 1; i < (network == 4 ? 3 : 4); ++i)
            go_online(fmt::format("192.0.2.{}", network), DESK + 10 * network + i);
    }
    const ClientId lingering = arrive(HOME);
    (void)say(lingering, "ONLINE 1");  // and never hangs up: all 16 places are taken

    // Of networks that hold as many, the one whose oldest came last gives way.
    const ClientId first = arrive("192.0.2.9");
    EXPECT_EQ(say(first, register_line(LAPTOP)), (Actions{Tell{first, "OK"}, Drop{oldest[2]}}));
    EXPECT_THAT(board.leave(oldest[2]), IsEmpty());
    // A question takes no registration's place, and the answered one would leave its network with fewer than the
    // newcomer's.
    for (const Network& network : {Network("192.0.2.1"), Network("192.0.2.8")}) {
        const ClientId refused = arrive(network);
        EXPECT_EQ(say(refused, "ONLINE 1"), Actions{Drop{refused}}) << network;
        EXPECT_THAT(board.leave(refused), IsEmpty());
    }
    // Nor does a registration that is refused.
    const ClientId taken = arrive("192.0.2.8");
    EXPECT_EQ(say(taken, register_line(LAPTOP, "", 'b')), Actions{Drop{taken}});
    EXPECT_THAT(board.leave(taken), IsEmpty());
    const ClientId second = arrive(HOME);
    EXPECT_EQ(say(second, register_line(LAPTOP + 1)), (Actions{Tell{second, "OK"}, Drop{oldest[1]}}));
    EXPECT_THAT(board.leave(oldest[1]), IsEmpty());
}

/// Plays the clients of a full server as real ones would: each hangs up once it is sent away, unless it lingers, and
/// a PC joins every call that it is told of.
class FullSwitchboardTest : public SwitchboardTest {
protected:
    explicit FullSwitchboardTest(const Limits& limits = {}) : SwitchboardTest(limits) {}

    struct Sent {
        ClientId client = 0;
        Actions actions;
    };
    Sent send(const Network& network, const std::string& line, bool lingers = false) {
        Admission admission = board.admit(origin(network), now);
        settle(admission.actions);
        Sent sent{admission.client, board.handle(admission.client, line, now).value()};
        live.insert(sent.client);
        network_of_client.emplace(sent.client, network);
        if (lingers) lingering.insert(sent.client);
        settle(sent.actions);
        return sent;
    }

    /// The PC's registration, unless it was refused.
    std::optional<ClientId> register_pc(const Network& network, PcId id) {
        const Sent sent = send(network, register_line(id));
        if (sent.actions != Actions{Tell{sent.client, "OK"}} || !live.contains(sent.client)) return std::nullopt;
        return sent.client;
    }

    /// Calls the PC from one network, and joins from the PC's.
    bool pair(const Network& viewer_network, PcId id, ClientId registration, const Network& host_network) {
        const Sent call = send(viewer_network, fmt::format("CONNECT {}", id));
        const auto notice = std::ranges::find_if(call.actions, [&](const Action& action) {
            const auto* tell = std::get_if<Tell>(&action);
            return tell != nullptr && tell->client == registration && tell->line.starts_with("INCOMING ");
        });
        if (notice == call.actions.end()) return false;
        const Sent join = send(host_network, replace_all(std::get<Tell>(*notice).line, "INCOMING ", "JOIN "));
        return std::ranges::find(join.actions, Action{Pair{call.client, join.client}}) != join.actions.end() &&
               live.contains(call.client) && live.contains(join.client);
    }

    /// A network that registers PCs of its own, up to `pcs`, registers again those that are sent away, and then
    /// pairs with them as often as it may, and registers another PC whenever it may not.
    struct Crowd {
        Network network;
        PcId first_pc;
        int pcs;
        std::vector<std::optional<ClientId>> registrations{};
        int next_call = 0;
    };
    /// One step of the crowd: whether it gained a place.
    bool push(Crowd& crowd) {
        crowd.registrations.resize(crowd.pcs);
        for (int pc = 0; pc < crowd.pcs; ++pc) {
            auto& registration = crowd.registrations[pc];
            if (registration && live.contains(*registration)) continue;
            registration = register_pc(crowd.network, crowd.first_pc + pc);
            return registration.has_value();
        }
        const int pc = crowd.next_call++ % crowd.pcs;
        if (pair(crowd.network, crowd.first_pc + pc, *crowd.registrations[pc], crowd.network)) return true;
        crowd.registrations.push_back(register_pc(crowd.network, crowd.first_pc + crowd.pcs));
        if (!crowd.registrations.back()) {
            crowd.registrations.pop_back();
            return false;
        }
        ++crowd.pcs;
        return true;
    }
    /// Until no step of any gains a place.
    void fill(std::vector<Crowd>& crowds) {
        for (bool gained = true; gained;) {
            gained = false;
            for (Crowd& crowd : crowds) gained = push(crowd) || gained;
        }
    }

    [[nodiscard]] size_t held_by(const std::vector<Crowd>& crowds) const {
        std::set<Network> networks;
        for (const Crowd& crowd : crowds) networks.insert(crowd.network);
        return static_cast<size_t>(std::ranges::count_if(
            live, [&](ClientId client) { return networks.contains(network_of_client.at(client)); }));
    }

    std::set<ClientId> live;
    std::set<ClientId> lingering;
    std::map<ClientId, Network> network_of_client;

private:
    void settle(const Actions& actions) {
        for (const Action& action : actions) {
            const auto* drop = std::get_if<Drop>(&action);
            const auto* dismiss = std::get_if<Dismiss>(&action);
            const ClientId client = drop != nullptr ? drop->client : dismiss != nullptr ? dismiss->client : 0;
            if (client == 0 || (dismiss != nullptr && lingering.contains(client))) continue;
            if (live.erase(client) != 0) settle(board.leave(client));
        }
    }
};

TEST_F(FullSwitchboardTest, ACrowdThatPairsWithItselfTakesNoPlaceOfThoseWhoHoldLess) {
    struct Case {
        std::string crowd;
        std::function<Network(int)> network;
        int networks;
        int pcs_each;
        /// All that the others leave, or as many as one site may hold.
        size_t holds;
    };
    const Case cases[] = {
        {"30 IPv4 addresses", [](int i) { return fmt::format("192.0.2.{}", i + 1); }, 30, 100, 9000 - 400},
        {"230 networks of one /48", [](int i) { return ipv6_network(i + 1); }, 230, 1, 1000},
    };
    constexpr int OFFICE_PCS = 100;
    constexpr int HOME_PCS = 300;
    constexpr int CALLS = 10;
    const Network OFFICE = "198.51.100.7";
    const auto home = [](int i) { return fmt::format("10.1.{}.{}", i / 250, i % 250 + 1); };
    for (const Case& test : cases) {
        start_afresh();
        live.clear();
        network_of_client.clear();
        std::map<ClientId, Network> registered;
        for (int pc = 0; pc < OFFICE_PCS; ++pc) registered.emplace(register_pc(OFFICE, DESK + pc).value(), OFFICE);
        std::vector<ClientId> homes;
        for (int pc = 0; pc < HOME_PCS; ++pc) {
            homes.push_back(register_pc(home(pc), LAPTOP + pc).value());
            registered.emplace(homes.back(), home(pc));
        }
        std::vector<Crowd> crowds;
        for (int i = 0; i < test.networks; ++i) {
            crowds.push_back({test.network(i), 300'000'000 + static_cast<PcId>(i) * 1000, test.pcs_each});
        }
        fill(crowds);
        ASSERT_FALSE(push(crowds.front())) << test.crowd << " holds as much as the server lets it";
        EXPECT_EQ(held_by(crowds), test.holds) << test.crowd;

        int paired = 0;
        for (int call = 0; call < CALLS; ++call) {
            now += limits.attempts_per_network.interval;
            paired += pair(fmt::format("10.9.0.{}", call + 1), LAPTOP + call * 7, homes[call * 7], home(call * 7));
            // As fast as it is pushed out.
            for (Crowd& crowd : crowds) (void)push(crowd);
        }
        EXPECT_GE(paired, CALLS - 1) << test.crowd;
        for (const auto& [registration, network] : registered) {
            EXPECT_TRUE(live.contains(registration)) << "a PC of " << network << " among " << test.crowd;
        }
    }
}
/// 60 places for connections that have said nothing yet, and 180 for the others.
class SmallServer : public FullSwitchboardTest {
protected:
    SmallServer() : FullSwitchboardTest({.connections = 240}) {}
};

TEST_F(SmallServer, AnOfficeKeepsItsPcsWhileStrangersPairAndAsk) {
    const Network OFFICE = "198.51.100.7";
    std::vector<ClientId> office;
    for (int pc = 0; pc < 20; ++pc) office.push_back(register_pc(OFFICE, DESK + pc).value());
    std::vector<Crowd> strangers;
    for (int i = 0; i < 6; ++i) strangers.push_back({fmt::format("192.0.2.{}", i + 1), LAPTOP + i * 100, 5});
    fill(strangers);
    ASSERT_EQ(held_by(strangers), 180 - office.size());
    // Fresh networks that ask and never hang up.
    for (int i = 0; i < 30; ++i) (void)send(fmt::format("10.2.0.{}", i + 1), "ONLINE 111111111", true);
    for (Crowd& crowd : strangers) (void)push(crowd);

    EXPECT_TRUE(pair("10.9.0.1", DESK + 3, office[3], OFFICE));
    for (const ClientId pc : office) EXPECT_TRUE(live.contains(pc)) << pc;
}

using SavedRecords = test::FreshPc;

TEST_F(SavedRecords, WhatTheLastSavesCannotKeepIsSaid) {
    const std::string file = root / "data.db";
    for (const bool held_by_another : {false, true}) {
        std::filesystem::remove(file);
        std::unique_ptr<sqlite3, FreeWith<sqlite3_close>> other;
        {
            const Limits limits;
            Switchboard board(Store::open(file).value(), limits);
            for (const char* mac : {"mac=000000000001", "mac=000000000002"}) {
                const ClientId client = board.admit(origin(HOME), {}).client;
                EXPECT_EQ(board.handle(client, register_line(DESK, mac), {}).value(), (Actions{Tell{client, "OK"}}));
                (void)board.leave(client);
            }
            // Another connection that holds the file's lock keeps the last save from being made.
            sqlite3* opened = nullptr;
            ASSERT_EQ(sqlite3_open(file.c_str(), &opened), SQLITE_OK);
            other.reset(opened);
            if (held_by_another) {
                ASSERT_EQ(sqlite3_exec(opened, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
            }
            testing::internal::CaptureStderr();
        }
        const std::string said = testing::internal::GetCapturedStderr();
        other.reset();
        EXPECT_EQ(Store::open(file).value().find_pc(DESK).value().value().mac_addresses,
                  held_by_another ? "000000000001" : "000000000002");
        if (held_by_another) {
            EXPECT_THAT(said, testing::StartsWith("could not use the data file: "));
        } else {
            EXPECT_EQ(said, "");
        }
    }
}

TEST_F(SavedRecords, AKnownPcIsSavedAtMostOncePerIntervalWithoutLosingTheLatest) {
    const std::string file = root / "data.db";
    // Read through a connection of its own.
    const auto saved_macs = [&] { return Store::open(file).value().find_pc(DESK).value().value().mac_addresses; };
    const Limits limits;
    Instant now{};
    {
        Switchboard board(Store::open(file).value(), limits);
        const auto register_with = [&](int mac) {
            const ClientId client = board.admit(origin(HOME), now).client;
            EXPECT_EQ(board.handle(client, register_line(DESK, fmt::format("mac={:012X}", mac)), now).value(),
                      (Actions{Tell{client, "OK"}}));
            return client;
        };
        (void)board.leave(register_with(1));
        EXPECT_EQ(saved_macs(), "000000000001");
        for (int mac = 2; mac <= 50; ++mac) (void)board.leave(register_with(mac));
        EXPECT_EQ(saved_macs(), "000000000001");

        // A wake-up uses the latest at once.
        const ClientId helper = board.admit(origin(HOME), now).client;
        (void)board.handle(helper, register_line(LAPTOP), now);
        const ClientId asker = board.admit(origin(HOME), now).client;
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
