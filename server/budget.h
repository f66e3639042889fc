// How the server shares out its connections, so that neither a crowd that says nothing nor one network takes them all.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "server/limits.h"
#include "server/store.h"

namespace tulm::server {

/// Names one connection, and is never used for another. A later connection has a larger one.
using ClientId = uint64_t;

/// A connection is unspoken until it sends its request line, spoken after that, and settled once it holds a
/// registration, or answered once it has been told its last line and only waits for the client to hang up. Those that
/// have said least give way first: a new connection takes the place of the oldest unspoken one; a request line, when
/// the spoken places are all taken, that of the oldest answered one, and failing that, that of the oldest registration
/// of the network that holds the most.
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
        Standing standing = Standing::Unspoken;
    };
    /// One network's connections, by age.
    struct Share {
        std::set<ClientId> unspoken;
        std::set<ClientId> settled;
        std::set<ClientId> answered;
        size_t spoken = 0;  // settled and answered included
    };
    /// Networks by how many of one kind they hold, the most last.
    using Ranking = std::set<std::pair<size_t, Network>>;

    /// Changes a network's share, keeping the rankings and dropping a share that is empty.
    template <typename Change>
    void change_share(const Network& network, Change change);

    Limits limits_;
    size_t unspoken_places_;
    std::map<ClientId, Place> places_;
    std::map<Network, Share> shares_;
    Ranking by_unspoken_;
    Ranking by_settled_;
    Ranking by_answered_;
    size_t unspoken_ = 0;
    size_t spoken_ = 0;
};

}  // namespace tulm::server
