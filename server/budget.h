// How the server shares out its connections, so that neither a crowd that says nothing nor a few networks take them
// all.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

#include "server/addresses.h"
#include "server/limits.h"

namespace tulm::server {

/// Names one connection, and is never used for another. A later connection has a larger one.
using ClientId = uint64_t;

/// What a request line may take the place of when every place is taken. A registration is what a PC needs to be
/// reached at all, so only another one takes its place.
enum class Claim { Question, Registration };

/// A connection is unspoken until it sends its request line, spoken after that. Once spoken it may settle in a
/// registration, be paired, or be answered, when it has been told its last line and only waits for the client to hang
/// up.
///
/// Unspoken connections have places of their own, where those who have said least give way first: a new connection
/// takes the place of the oldest unspoken one of the network, or IPv6 site, that holds the most of them; of those
/// that hold as many, the one whose oldest is oldest gives way, so that a crowd of networks that hold one each makes
/// room from its own oldest, and not from the one that arrived last.
///
/// The spoken places go by fair share, between sites and, within a site, between its networks. When all are taken,
/// the site that holds the most gives way, and within it the network that holds the most; but never one that would
/// then hold fewer than the newcomer's, so that a crowd can take no place from those who hold less, and two that both
/// want more do not take turns for ever. Of networks that hold as many, the one whose oldest came last gives way, so
/// that those who were there first keep their places. What gives way is its oldest answered connection, then its
/// oldest pair whose two ends are both of its site, then its oldest other pair, and only for a registration its
/// oldest registration. A pair leaves with both ends.
class ConnectionBudget {
public:
    explicit ConnectionBudget(const Limits& limits);

    /// A connection was made. Returns those that have left to make room for it.
    [[nodiscard]] std::vector<ClientId> arrive(ClientId client, const Origin& origin);
    /// The client sent its request line. None if there is no room for it, and then it has left. Otherwise those that
    /// are to leave to make room, which still count until `leave` is called for them.
    [[nodiscard]] std::optional<std::vector<ClientId>> speak(ClientId client, Claim claim);
    /// The client holds a registration.
    void settle(ClientId client);
    /// The two are paired with each other.
    void pair(ClientId viewer, ClientId host);
    /// The client has been told all that it will be told.
    void answer(ClientId client);
    /// The connection has ended. A client that has left already is let be.
    void leave(ClientId client);

    [[nodiscard]] size_t unspoken_places() const { return unspoken_places_; }
    [[nodiscard]] size_t spoken_places() const { return limits_.connections - unspoken_places_; }

private:
    enum class Standing { Unspoken, Spoken, Settled, Paired, Answered };
    struct Place {
        Origin origin;
        Standing standing = Standing::Unspoken;
        /// Of a pair.
        ClientId peer = 0;
    };
    /// The spoken connections of one network or site, by age, and those of them that may give way, by kind.
    struct Holding {
        std::set<ClientId> spoken;
        std::set<ClientId> answered;
        /// Pairs whose other end is of the same site.
        std::set<ClientId> pairs_at_home;
        std::set<ClientId> pairs;
        std::set<ClientId> settled;
    };
    /// How many a network or site holds, when its oldest came, and its name: the last gives way first.
    using Rank = std::tuple<size_t, ClientId, Network>;
    /// Those that have something to give way for each claim, the last first.
    struct Rankings {
        std::set<Rank> for_question;
        std::set<Rank> for_registration;
    };
    using Ranking = std::set<Rank>;

    /// Changes the holdings of the client's network and site, keeping the rankings and dropping what is empty.
    template <typename Change>
    void change_holding(const Place& place, Change change);
    /// Adds the unspoken connection to its network and site, or takes it out, keeping the ranking.
    void change_unspoken(const Place& place, ClientId client, bool in);
    /// Who is to leave to make room for a newcomer of this origin, if anyone may.
    [[nodiscard]] std::optional<std::vector<ClientId>> make_room(const Origin& origin, Claim claim) const;
    /// The connection of the network that is to give way first for the claim, and whoever leaves with it.
    [[nodiscard]] std::vector<ClientId> giving_way(const Holding& holding, Claim claim) const;
    [[nodiscard]] size_t spoken_of(const std::map<Network, Holding>& holdings, const Network& name) const;

    Limits limits_;
    size_t unspoken_places_;
    std::map<ClientId, Place> places_;
    std::map<Network, std::set<ClientId>> unspoken_of_network_;
    std::map<Network, std::set<ClientId>> unspoken_of_site_;
    Ranking by_unspoken_;
    std::map<Network, Holding> networks_;
    std::map<Network, Holding> sites_;
    /// The networks of each site.
    std::map<Network, Rankings> within_site_;
    Rankings sites_ranked_;
    size_t unspoken_ = 0;
    size_t spoken_ = 0;
};

}  // namespace tulm::server
