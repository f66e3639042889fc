#include "host/admission_queue.h"

#include <gtest/gtest.h>

namespace tulm {
namespace {

constexpr Instant START{};

/// A connection from `source` whose password has arrived and waits for its turn.
AdmissionQueue::Ticket password_from(AdmissionQueue& queue, const std::string& source) {
    const auto entry = queue.enter(source, START, NEVER);
    EXPECT_TRUE(entry) << source;
    const AdmissionQueue::Ticket ticket = entry ? entry->ticket : 0;
    queue.ready(ticket);
    return ticket;
}

TEST(AdmissionQueue, BoundsTheWaitingOverallAndPerSource) {
    AdmissionQueue queue({.overall = 6, .per_address = 2, .through_server = 3});
    const std::string server(THROUGH_SERVER);
    const std::pair<std::string, bool> arrivals[] = {
        {"192.0.2.1", true}, {"192.0.2.1", true}, {"192.0.2.1", false}, {server, true},      {server, true},
        {server, true},      {server, false},     {"192.0.2.2", true},  {"192.0.2.3", true},
    };
    std::vector<AdmissionQueue::Ticket> tickets;
    for (const auto& [source, let_in] : arrivals) {
        const auto entry = queue.enter(source, START, NEVER);
        EXPECT_EQ(entry.has_value(), let_in) << source << " after " << tickets.size();
        if (entry) {
            tickets.push_back(entry->ticket);
            queue.ready(entry->ticket);
        }
    }
    // The last took the place of another.
    EXPECT_EQ(queue.waiting(), 6U);

    queue.leave(tickets[0]);
    queue.leave(tickets[0]);
    EXPECT_EQ(queue.waiting(), 5U);
    (void)password_from(queue, "192.0.2.1");
    EXPECT_FALSE(queue.enter("192.0.2.1", START, NEVER));
    // A checked password leaves its place too.
    (void)queue.checked(tickets[1], true, START, 2s);
    EXPECT_EQ(queue.waiting(), 5U);
}

TEST(AdmissionQueue, WhenEveryPlaceIsTakenTheMostCrowdedSourceGivesOneUp) {
    AdmissionQueue queue({.overall = 4, .per_address = 2});
    const auto alone = queue.enter("192.0.2.1", START, NEVER)->ticket;
    const auto waiting = password_from(queue, "192.0.2.2");
    const auto crowded = queue.enter("192.0.2.3", START, NEVER)->ticket;
    const auto crowded_later = queue.enter("192.0.2.3", START, NEVER)->ticket;

    // Of the most crowded source first, and of those alike the one that has waited longest.
    const auto first = queue.enter("192.0.2.4", START, NEVER).value();
    EXPECT_EQ(first.displaced, crowded);
    const auto second = queue.enter("192.0.2.4", START, NEVER).value();
    EXPECT_EQ(second.displaced, alone);
    EXPECT_FALSE(queue.holds(alone));
    EXPECT_FALSE(queue.holds(crowded));
    EXPECT_TRUE(queue.holds(crowded_later));
    EXPECT_TRUE(queue.holds(waiting));
    EXPECT_EQ(queue.waiting(), 4U);

    // Once every password of the most crowded source has arrived, the one that would be checked last.
    for (const auto ticket : {crowded_later, second.ticket, first.ticket}) queue.ready(ticket);
    const auto newcomer = queue.enter("192.0.2.5", START, NEVER);
    ASSERT_TRUE(newcomer);
    EXPECT_EQ(newcomer->displaced, first.ticket);
    EXPECT_EQ(queue.waiting(), 4U);

    // With no source more crowded than another, a silent one first, and then the password that would be checked last.
    const auto later = queue.enter("192.0.2.6", START, NEVER).value();
    EXPECT_EQ(later.displaced, newcomer->ticket);
    queue.ready(later.ticket);
    EXPECT_EQ(queue.enter("192.0.2.7", START, NEVER).value().displaced, later.ticket);
}

TEST(AdmissionQueue, AViewerAloneAtItsAddressOutlastsTheGuessesOfACrowdedOne) {
    AdmissionQueue queue({.overall = 3});
    (void)password_from(queue, "192.0.2.1");
    const auto later_guess = password_from(queue, "192.0.2.1");
    const auto viewer = queue.enter("192.0.2.2", START, NEVER)->ticket;
    EXPECT_EQ(queue.enter("192.0.2.3", START, NEVER).value().displaced, later_guess);
    EXPECT_TRUE(queue.holds(viewer));
}

TEST(AdmissionQueue, AWrongPasswordPutsOffTheNextCheckWhoeverItIs) {
    AdmissionQueue queue;
    const auto first = password_from(queue, "192.0.2.1");
    const auto second = password_from(queue, "192.0.2.2");
    EXPECT_TRUE(queue.is_turn(first, START));
    EXPECT_FALSE(queue.is_turn(second, START));
    EXPECT_EQ(queue.look_again_at(START), NEVER);

    EXPECT_EQ(queue.checked(first, false, START, 2s), 1U);
    EXPECT_FALSE(queue.is_turn(second, START + 1999ms));
    EXPECT_EQ(queue.look_again_at(START + 1s), START + 2s);
    EXPECT_TRUE(queue.is_turn(second, START + 2s));
    EXPECT_EQ(queue.checked(second, false, START + 2s, 2s), 2U);

    const auto third = password_from(queue, "192.0.2.1");
    EXPECT_FALSE(queue.is_turn(third, START + 4999ms));
    EXPECT_TRUE(queue.is_turn(third, START + 5s));
    EXPECT_EQ(queue.checked(third, true, START + 5s, 2s), 0U);
    EXPECT_EQ(queue.failures(), 0U);
    EXPECT_EQ(queue.waiting(), 0U);
}

TEST(AdmissionQueue, OnlyPasswordsThatHaveArrivedTakeTurns) {
    AdmissionQueue queue;
    const auto idle = queue.enter("192.0.2.1", START, NEVER)->ticket;
    const auto sent = queue.enter("192.0.2.2", START, NEVER)->ticket;
    EXPECT_FALSE(queue.is_turn(idle, START));
    EXPECT_FALSE(queue.is_turn(sent, START));
    queue.ready(sent);
    EXPECT_TRUE(queue.is_turn(sent, START));
    EXPECT_FALSE(queue.is_turn(idle, START));
    EXPECT_FALSE(queue.is_turn(idle + 100, START));
    queue.ready(idle + 100);
    EXPECT_FALSE(queue.holds(idle + 100));
}

TEST(AdmissionQueue, ASourceJustCheckedWaitsBehindTheOthers) {
    AdmissionQueue queue;
    const auto guess = password_from(queue, "192.0.2.1");
    const auto next_guess = password_from(queue, "192.0.2.1");
    (void)queue.checked(guess, false, START, 2s);

    const auto viewer = password_from(queue, "192.0.2.2");
    EXPECT_TRUE(queue.is_turn(viewer, START + 2s));
    EXPECT_FALSE(queue.is_turn(next_guess, START + 2s));
    (void)queue.checked(viewer, true, START + 2s, 2s);
    EXPECT_TRUE(queue.is_turn(next_guess, START + 2s));
}

TEST(AdmissionQueue, AStrangerWhoReconnectsStaysBehindANewcomer) {
    AdmissionQueue queue;
    Instant now = START;
    for (uint32_t guess = 1; guess <= 4; ++guess) {
        const auto stranger = password_from(queue, "192.0.2.1");
        ASSERT_TRUE(queue.is_turn(stranger, now)) << guess;
        EXPECT_EQ(queue.checked(stranger, false, now, 2s), guess);
        if (guess < 4) now += wrong_password_delay(guess, 2s);
    }
    // Its only connection has gone; its next guess arrives during the delay, before the viewer's password.
    EXPECT_EQ(queue.waiting(), 0U);
    const auto fifth_guess = password_from(queue, "192.0.2.1");
    const auto viewer = password_from(queue, "192.0.2.2");
    const Instant delay_over = queue.look_again_at(now);
    EXPECT_EQ(delay_over, now + wrong_password_delay(4, 2s));
    EXPECT_FALSE(queue.is_turn(viewer, delay_over - 1ms));
    EXPECT_TRUE(queue.is_turn(viewer, delay_over));
    EXPECT_FALSE(queue.is_turn(fifth_guess, delay_over));
}

TEST(AdmissionQueue, RemembersTheSourcesCheckedLastAndNoMore) {
    AdmissionQueue queue({.remembered = 2});
    for (const char* source : {"192.0.2.1", "192.0.2.2", "192.0.2.3"}) {
        (void)queue.checked(password_from(queue, source), true, START, 2s);
    }
    EXPECT_EQ(queue.sources(), 2U);
    // Sources never checked are not remembered at all.
    queue.leave(queue.enter("192.0.2.4", START, NEVER)->ticket);
    EXPECT_EQ(queue.sources(), 2U);

    // The one checked longest ago is forgotten, and counts as never checked; the others keep their order.
    const auto second = password_from(queue, "192.0.2.2");
    const auto third = password_from(queue, "192.0.2.3");
    const auto first = password_from(queue, "192.0.2.1");
    EXPECT_TRUE(queue.is_turn(first, START));
    (void)queue.checked(first, true, START, 2s);
    EXPECT_TRUE(queue.is_turn(second, START));
    EXPECT_FALSE(queue.is_turn(third, START));
}

TEST(AdmissionQueue, ASourceAtItsLimitMakesRoomFromItsOwnConnectionThatHasWaitedLongestWithoutAPassword) {
    AdmissionQueue queue({.overall = 10, .per_address = 2, .through_server = 3});
    const std::string server(THROUGH_SERVER);
    const auto elsewhere = queue.enter("192.0.2.1", START, NEVER)->ticket;
    const auto oldest = queue.enter(server, START, NEVER)->ticket;
    const auto viewer = password_from(queue, server);
    const auto younger = queue.enter(server, START, NEVER)->ticket;

    // Not the connection of another source that has waited longer, nor the password that waits.
    const auto newcomer = queue.enter(server, START, NEVER).value();
    EXPECT_EQ(newcomer.displaced, oldest);
    EXPECT_EQ(queue.enter(server, START, NEVER).value().displaced, younger);
    EXPECT_EQ(queue.enter(server, START, NEVER).value().displaced, newcomer.ticket);
    EXPECT_TRUE(queue.holds(elsewhere));
    EXPECT_TRUE(queue.holds(viewer));
    EXPECT_EQ(queue.waiting(), 4U);

    // The same for an address.
    const auto first_from_address = queue.enter("192.0.2.2", START, NEVER)->ticket;
    (void)queue.enter("192.0.2.2", START, NEVER);
    EXPECT_EQ(queue.enter("192.0.2.2", START, NEVER).value().displaced, first_from_address);
}

TEST(AdmissionQueue, AWaitingPasswordDoesNotGiveWayToSilentOnes) {
    AdmissionQueue queue({.through_server = 3});
    const std::string server(THROUGH_SERVER);
    const auto viewer = password_from(queue, server);
    // A crowd through the server that calls again as soon as it is pushed out, many times over.
    std::vector<AdmissionQueue::Ticket> crowd;
    for (int call = 0; call < 100; ++call) {
        const auto entry = queue.enter(server, START, NEVER);
        ASSERT_TRUE(entry) << call;
        EXPECT_NE(entry->displaced, viewer) << call;
        crowd.push_back(entry->ticket);
    }
    EXPECT_TRUE(queue.holds(viewer));
    EXPECT_TRUE(queue.is_turn(viewer, START));

    // Once every connection of the source has its password waiting, a newcomer from it finds no place.
    for (const auto ticket : crowd) queue.ready(ticket);
    EXPECT_FALSE(queue.enter(server, START, NEVER));
    EXPECT_TRUE(queue.holds(viewer));
    EXPECT_TRUE(queue.holds(crowd.back()));
    EXPECT_EQ(queue.waiting(), 3U);
}

TEST(AdmissionQueue, APlaceWithoutItsPasswordIsGivenBackAtItsDueTime) {
    // Through the server the due time counts from the notice, and the place is held through the pairing and the
    // talk about the direct path, during which the connection's own thread cannot give it back.
    constexpr Duration LIMIT = 20s;
    const std::string server(THROUGH_SERVER);
    struct Case {
        Instant newcomer_at;
        bool first_held;
    };
    for (const auto& [newcomer_at, first_held] : {Case{START + LIMIT - 1ms, true}, Case{START + LIMIT, false}}) {
        AdmissionQueue queue({.through_server = 2});
        const auto first = queue.enter(server, START, START + LIMIT)->ticket;
        const auto second = queue.enter(server, START + 1s, START + 1s + LIMIT)->ticket;
        const auto entry = queue.enter(server, newcomer_at, newcomer_at + LIMIT);
        ASSERT_TRUE(entry);
        // Before its due time the first is pushed out, as the one that has waited longest; at it, it is gone already.
        EXPECT_EQ(entry->displaced, first_held ? std::optional(first) : std::nullopt);
        EXPECT_FALSE(queue.holds(first));
        EXPECT_TRUE(queue.holds(second));
        EXPECT_EQ(queue.waiting(), 2U);
    }

    // A password that has arrived waits for its turn beyond the due time.
    AdmissionQueue queue;
    const auto arrived = queue.enter("192.0.2.1", START, START + 8s)->ticket;
    const auto silent = queue.enter("192.0.2.2", START, START + 8s)->ticket;
    queue.ready(arrived);
    (void)queue.enter("192.0.2.3", START + 8s, NEVER);
    EXPECT_TRUE(queue.holds(arrived));
    EXPECT_FALSE(queue.holds(silent));
    EXPECT_TRUE(queue.is_turn(arrived, START + 8s));
}
}  // namespace
}  // namespace tulm
