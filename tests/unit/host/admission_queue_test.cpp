#include "host/admission_queue.h"

#include <gtest/gtest.h>

namespace tulm {
namespace {

constexpr Instant START{};

/// A connection from `source` whose password has arrived and waits for its turn.
AdmissionQueue::Ticket password_from(AdmissionQueue& queue, const std::string& source) {
    const auto ticket = queue.enter(source);
    EXPECT_TRUE(ticket) << source;
    queue.ready(ticket.value_or(0));
    return ticket.value_or(0);
}

TEST(AdmissionQueue, BoundsTheWaitingOverallAndPerSource) {
    AdmissionQueue queue({.overall = 6, .per_address = 2, .through_server = 3});
    const std::string server(THROUGH_SERVER);
    const std::pair<std::string, bool> arrivals[] = {
        {"192.0.2.1", true}, {"192.0.2.1", true}, {"192.0.2.1", false}, {server, true},       {server, true},
        {server, true},      {server, false},     {"192.0.2.2", true},  {"192.0.2.3", false},
    };
    std::vector<AdmissionQueue::Ticket> tickets;
    for (const auto& [source, let_in] : arrivals) {
        const auto ticket = queue.enter(source);
        EXPECT_EQ(ticket.has_value(), let_in) << source << " after " << tickets.size();
        if (ticket) tickets.push_back(*ticket);
    }
    EXPECT_EQ(queue.waiting(), 6U);

    queue.leave(tickets[0]);
    queue.leave(tickets[0]);
    EXPECT_EQ(queue.waiting(), 5U);
    EXPECT_TRUE(queue.enter("192.0.2.1"));
    EXPECT_FALSE(queue.enter("192.0.2.3"));
    // A checked password leaves its place too.
    queue.ready(tickets[1]);
    (void)queue.checked(tickets[1], true, START, 2s);
    EXPECT_TRUE(queue.enter("192.0.2.3"));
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
    const auto idle = *queue.enter("192.0.2.1");
    const auto sent = *queue.enter("192.0.2.2");
    EXPECT_FALSE(queue.is_turn(idle, START));
    EXPECT_FALSE(queue.is_turn(sent, START));
    queue.ready(sent);
    EXPECT_TRUE(queue.is_turn(sent, START));
    EXPECT_FALSE(queue.is_turn(idle, START));
    EXPECT_FALSE(queue.is_turn(idle + 100, START));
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

}  // namespace
}  // namespace tulm
