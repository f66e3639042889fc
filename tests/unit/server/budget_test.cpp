/*
 * Fills a small budget from a table, lets one more connection speak, and compares who has to leave
 * for it. Each held connection arrives, speaks and takes on its kind before the next one arrives,
 * and pairs are joined once all of them are in. Client numbers rise in the order of arrival, so a
 * lower index in the table means an older connection. The answer to the newcomer's speak() is the
 * outcome under test.
 */
#include "server/budget.h"

#include <gmock/gmock.h>

namespace tulm::server {
namespace {

/// 10 places for connections that have spoken, at most 8 of one network or site.
constexpr Limits SMALL{.connections = 12, .unspoken = 2, .connections_per_network = 8};

// What a connection becomes after it has spoken: the loop below settles a registration, answers an
// answered one and pairs a pair, while a call stays as speak() left it.
enum class Kind { Registration, Answered, Call, Pair };

/// A connection that has spoken, from an IPv4 address or the /64 "2001:db8:1:{}::".
struct Held {
    const char* from;
    Kind kind;
    /// Of a pair: the index of the other end.
    int peer = -1;
};

Origin origin(std::string_view from) {
    // "/64 a" becomes 2001:db8:1:a::1. All addresses written this way share the site
    // 2001:db8:1::/48 and differ in their /64 network.
    const bool ipv6 = from.starts_with("/64 ");
    return origin_of(asio::ip::make_address(ipv6 ? fmt::format("2001:db8:1:{}::1", from.substr(4)) : from));
}

constexpr Kind R = Kind::Registration;
constexpr Kind A = Kind::Answered;
constexpr Kind C = Kind::Call;
constexpr Kind P = Kind::Pair;

// An empty `leaving` is not the same as none: with the first the newcomer gets a place and nobody
// goes, with the second it is refused.
struct Case {
    const char* what;
    std::vector<Held> held;
    const char* newcomer;
    Claim claim;
    /// The indices of those who leave to make room; none if the newcomer finds none.
    std::optional<std::vector<int>> leaving;
};

TEST(ConnectionBudget, WhenAllPlacesAreTakenTheSiteAndNetworkThatHoldTheMostGiveWay) {
    const Case cases[] = {
        {"a free place", {{"192.0.2.1", R}, {"192.0.2.1", R}}, "192.0.2.9", Claim::Question, std::vector<int>{}},
        {"first an answered one of the network that holds the most",
         {{"192.0.2.1", R},
          {"192.0.2.1", R},
          {"192.0.2.1", R},
          {"192.0.2.1", A},
          {"192.0.2.1", A},
          {"192.0.2.2", R},
          {"192.0.2.2", R},
          {"192.0.2.2", R},
          {"192.0.2.2", A},
          {"192.0.2.3", A}},
         "192.0.2.9",
         Claim::Question,
         std::vector{3}},
        {"then a pair whose ends are both its own, with both ends",
         {{"192.0.2.1", R},
          {"192.0.2.1", R},
          {"192.0.2.1", P, 6},
          {"192.0.2.1", P, 4},
          {"192.0.2.1", P, 3},
          {"192.0.2.2", R},
          {"192.0.2.2", P, 2},
          {"192.0.2.2", R},
          {"192.0.2.2", R},
          {"192.0.2.3", R}},
         "192.0.2.9",
         Claim::Question,
         std::vector{3, 4}},
        {"then another pair, whose other end leaves too",
         {{"192.0.2.1", R},
          {"192.0.2.1", R},
          {"192.0.2.1", P, 6},
          {"192.0.2.1", R},
          {"192.0.2.1", R},
          {"192.0.2.2", R},
          {"192.0.2.2", P, 2},
          {"192.0.2.2", R},
          {"192.0.2.2", R},
          {"192.0.2.3", R}},
         "192.0.2.9",
         Claim::Question,
         std::vector{2, 6}},
        {"a question takes no registration's place, nor a call's",
         {{"192.0.2.1", R},
          {"192.0.2.1", R},
          {"192.0.2.1", R},
          {"192.0.2.1", C},
          {"192.0.2.1", C},
          {"192.0.2.2", R},
          {"192.0.2.2", R},
          {"192.0.2.2", A},
          {"192.0.2.3", R},
          {"192.0.2.3", R}},
         "192.0.2.9",
         Claim::Question,
         std::vector{7}},
        {"a registration takes the oldest registration's",
         {{"192.0.2.1", R},
          {"192.0.2.1", R},
          {"192.0.2.1", R},
          {"192.0.2.1", R},
          {"192.0.2.1", R},
          {"192.0.2.2", R},
          {"192.0.2.2", R},
          {"192.0.2.2", R},
          {"192.0.2.2", R},
          {"192.0.2.3", R}},
         "192.0.2.9",
         Claim::Registration,
         std::vector{0}},
        {"none that would then hold fewer than the newcomer's",
         {{"192.0.2.1", R},
          {"192.0.2.1", R},
          {"192.0.2.1", R},
          {"192.0.2.1", R},
          {"192.0.2.1", A},
          {"192.0.2.2", R},
          {"192.0.2.2", R},
          {"192.0.2.2", R},
          {"192.0.2.2", R},
          {"192.0.2.3", R}},
         "192.0.2.2",
         Claim::Registration,
         std::nullopt},
        {"counting both ends of a pair of its own",
         {{"192.0.2.1", R},
          {"192.0.2.1", R},
          {"192.0.2.1", R},
          {"192.0.2.1", P, 4},
          {"192.0.2.1", P, 3},
          {"192.0.2.2", R},
          {"192.0.2.2", R},
          {"192.0.2.2", R},
          {"192.0.2.3", R},
          {"192.0.2.3", R}},
         "192.0.2.2",
         Claim::Question,
         std::nullopt},
        {"of networks that hold as many, the one whose oldest came last",
         {{"192.0.2.1", R},
          {"192.0.2.1", R},
          {"192.0.2.1", R},
          {"192.0.2.1", R},
          {"192.0.2.1", A},
          {"192.0.2.2", R},
          {"192.0.2.2", R},
          {"192.0.2.2", R},
          {"192.0.2.2", R},
          {"192.0.2.2", A}},
         "192.0.2.9",
         Claim::Question,
         std::vector{9}},
        {"the networks of one /48 count together",
         {{"192.0.2.1", R},
          {"192.0.2.1", R},
          {"192.0.2.1", R},
          {"192.0.2.1", A},
          {"/64 a", R},
          {"/64 a", A},
          {"/64 b", R},
          {"/64 b", A},
          {"/64 c", R},
          {"/64 c", A}},
         "192.0.2.9",
         Claim::Question,
         std::vector{9}},
        {"and within the newcomer's own site its networks are weighed",
         {{"192.0.2.1", R},
          {"192.0.2.1", R},
          {"192.0.2.1", R},
          {"192.0.2.1", R},
          {"192.0.2.1", R},
          {"/64 a", R},
          {"/64 a", R},
          {"/64 a", R},
          {"/64 a", A},
          {"/64 b", R}},
         "/64 c",
         Claim::Question,
         std::vector{8}},
        {"a network holds at most so many",
         {{"192.0.2.1", R},
          {"192.0.2.1", R},
          {"192.0.2.1", R},
          {"192.0.2.1", R},
          {"192.0.2.1", R},
          {"192.0.2.1", R},
          {"192.0.2.1", R},
          {"192.0.2.1", R}},
         "192.0.2.1",
         Claim::Question,
         std::nullopt},
        {"and so does a site",
         {{"/64 a", R},
          {"/64 a", R},
          {"/64 a", R},
          {"/64 a", R},
          {"/64 b", R},
          {"/64 b", R},
          {"/64 b", R},
          {"/64 b", R}},
         "/64 c",
         Claim::Question,
         std::nullopt},
    };
    for (const Case& test : cases) {
        ConnectionBudget budget(SMALL);
        ClientId next = 1;
        std::vector<ClientId> clients;
        for (const Held& held : test.held) {
            const ClientId client = next++;
            clients.push_back(client);
            ASSERT_THAT(budget.arrive(client, origin(held.from)), testing::IsEmpty());
            // Everyone speaks as a registration while the table is filled, whatever its kind. No
            // case holds more than 10 or more than 8 of one network or site, so nobody may have to
            // leave yet.
            ASSERT_THAT(budget.speak(client, Claim::Registration), testing::Optional(testing::IsEmpty())) << test.what;
            if (held.kind == R) budget.settle(client);
            if (held.kind == A) budget.answer(client);
        }
        for (size_t i = 0; i < test.held.size(); ++i) {
            const int peer = test.held[i].peer;
            // Both ends name each other, and the comparison joins them once, from the lower index:
            // 2 joins 6, but 6 does not join 2 again. The -1 of an unpaired one never passes.
            if (peer > static_cast<int>(i)) budget.pair(clients[i], clients[peer]);
        }
        // Arriving takes one of the 2 places for those who have not spoken, so it pushes nobody
        // out; only speaking needs one of the 10.
        ASSERT_THAT(budget.arrive(next, origin(test.newcomer)), testing::IsEmpty());
        std::optional<std::vector<ClientId>> expected;
        if (test.leaving) {
            expected.emplace();
            // Client numbers start at 1, so the indices {3, 4} stand for clients 4 and 5. The
            // comparison also covers the order in which they are named.
            for (const int index : *test.leaving) expected->push_back(clients.at(index));
        }
        EXPECT_EQ(budget.speak(next, test.claim), expected) << test.what;
    }
}

}  // namespace
}  // namespace tulm::server
