// How the server shares out its connections, so that neither a crowd that says nothing nor one network takes them all.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "server/limits.h"
#include "server/store.h"

namespace tulm::server {

/// Names one connection, and is never used for another. A later connection has a larger one.
using ClientId = uint64_t;

/// A connection is unspoken until it sends its request line, spoken after that, and settled once it holds a
/// registration, or answered once it has been told its last line and only waits for the client to hang up. Those that
/// have said least give way first, and of them, those of the network that holds the most: a new connection takes the
/// place of the oldest unspoken one of the network, or IPv6 site, that holds the most unspoken ones; a request line,
/// when the spoken places are all taken, that of the oldest answered one of the network that holds the most answered
/// ones, and failing that, that of the oldest registration of the network that holds the most. Of networks that hold
/// as many, the one whose oldest is oldest gives way, so that a crowd of networks that hold one each makes room from
/// its own oldest, and not from the one that arrived last.
class ConnectionBudget {
public:
    explicit ConnectionBudget(const Limits& limits);

    /// A connection was made. Returns those that have left to make room for it.
    [[nodiscard]] std::vector<ClientId> arrive(ClientId client, const Network& network);
    /// The client sent its request line. None if there is no room for it, and then it has left. Otherwise those that
    /// are to leave to make room, which still count until `leave` is called for them.
    [[nodiscard]] std::optional<std::vector<ClientId>> speak(ClientId client);
    /// The client holds a registration.
    void settle(ClientId client);
    /// The client has been told all that it will be told.
    void answer(ClientId client);
    /// The connection has ended. A client that has left already is let be.
    void leave(ClientId client);

    [[nodiscard]] size_t unspoken_places() const { return unspoken_places_; }
    [[nodiscard]] size_t spoken_places() const { return limits_.connections - unspoken_places_; }

private:
    enum class Standing { Unspoken, Spoken, Settled, Answered };
    struct Place {
        Network network;
        /// The IPv6 site of the network, or the network.
        Network group;
        Standing standing = Standing::Unspoken;
    };
    /// One network's connections, by age.
    struct Share {
        std::set<ClientId> unspoken;
        std::set<ClientId> settled;
        std::set<ClientId> answered;
        size_t spoken = 0;  // settled and answered included
    };
    /// How many of one kind a network or site holds, and how long the oldest of them has been there.
    using Rank = std::tuple<size_t, ClientId, Network>;
    /// The one to give way first last.
    using Ranking = std::set<Rank>;

    /// Changes a network's share, keeping the rankings and dropping a share that is empty.
    template <typename Change>
    void change_share(const Network& network, Change change);
    /// Adds the unspoken connection to its group, or takes it out, keeping the ranking.
    void change_group(const Network& group, ClientId client, bool in);

    Limits limits_;
    size_t unspoken_places_;
    std::map<ClientId, Place> places_;
    std::map<Network, Share> shares_;
    std::map<Network, std::set<ClientId>> unspoken_of_group_;
    Ranking by_unspoken_;
    Ranking by_settled_;
    Ranking by_answered_;
    size_t unspoken_ = 0;
    size_t spoken_ = 0;
};

}  // namespace tulm::server
