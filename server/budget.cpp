#include "server/budget.h"

#include <algorithm>
#include <limits>

#include "server/addresses.h"

namespace tulm::server {
namespace {

using Rank = std::tuple<size_t, ClientId, Network>;

std::optional<Rank> rank_of(const std::set<ClientId>& clients, const Network& owner) {
    if (clients.empty()) return std::nullopt;
    // A later connection has a larger ID, so the oldest ranks last among those that hold as many.
    return std::tuple{clients.size(), std::numeric_limits<ClientId>::max() - *clients.begin(), owner};
}

void rank(std::set<Rank>& ranking, const std::set<ClientId>& clients, const Network& owner, bool in) {
    if (const auto found = rank_of(clients, owner)) in ? (void)ranking.insert(*found) : (void)ranking.erase(*found);
}

}  // namespace

ConnectionBudget::ConnectionBudget(const Limits& limits)
    // At most a quarter of all, so that PCs and their sessions have the rest however many strangers arrive.
    : limits_(limits),
      unspoken_places_(std::clamp<size_t>(limits.unspoken, 1, std::max<size_t>(limits.connections / 4, 1))) {}

template <typename Change>
void ConnectionBudget::change_share(const Network& network, Change change) {
    Share& share = shares_[network];
    rank(by_settled_, share.settled, network, false);
    rank(by_answered_, share.answered, network, false);
    unspoken_ -= share.unspoken.size();
    spoken_ -= share.spoken;
    change(share);
    unspoken_ += share.unspoken.size();
    spoken_ += share.spoken;
    rank(by_settled_, share.settled, network, true);
    rank(by_answered_, share.answered, network, true);
    if (share.unspoken.empty() && share.spoken == 0) shares_.erase(network);
}

void ConnectionBudget::change_group(const Network& group, ClientId client, bool in) {
    std::set<ClientId>& clients = unspoken_of_group_[group];
    rank(by_unspoken_, clients, group, false);
    in ? (void)clients.insert(client) : (void)clients.erase(client);
    rank(by_unspoken_, clients, group, true);
    if (clients.empty()) unspoken_of_group_.erase(group);
}

std::vector<ClientId> ConnectionBudget::arrive(ClientId client, const Network& network) {
    std::vector<ClientId> crowded;
    const auto make_room = [&](ClientId oldest) {
        crowded.push_back(oldest);
        leave(oldest);
    };
    if (const auto own = shares_.find(network);
        own != shares_.end() && own->second.unspoken.size() >= limits_.unspoken_per_network) {
        make_room(*own->second.unspoken.begin());
    }
    if (unspoken_ >= unspoken_places_) {
        make_room(*unspoken_of_group_.at(std::get<2>(*by_unspoken_.rbegin())).begin());
    }

    const Network group = site_of(network).value_or(network);
    places_.emplace(client, Place{network, group, Standing::Unspoken});
    change_share(network, [&](Share& share) { share.unspoken.insert(client); });
    change_group(group, client, true);
    return crowded;
}

std::optional<std::vector<ClientId>> ConnectionBudget::speak(ClientId client) {
    Place& place = places_.at(client);
    const Network network = place.network;
    change_share(network, [&](Share& share) { share.unspoken.erase(client); });
    change_group(place.group, client, false);
    const auto own = shares_.find(network);
    const size_t own_spoken = own == shares_.end() ? 0 : own->second.spoken;
    const size_t own_settled = own == shares_.end() ? 0 : own->second.settled.size();

    std::vector<ClientId> crowded;
    if (own_spoken >= limits_.connections_per_network) {
        places_.erase(client);
        return std::nullopt;
    }
    if (spoken_ >= spoken_places() && !by_answered_.empty()) {
        crowded.push_back(*shares_.at(std::get<2>(*by_answered_.rbegin())).answered.begin());
    } else if (spoken_ >= spoken_places()) {
        // Only a network that holds more registrations than this one gives one up, so that two networks that both
        // want more do not take turns for ever.
        if (by_settled_.empty() || std::get<0>(*by_settled_.rbegin()) <= own_settled) {
            places_.erase(client);
            return std::nullopt;
        }
        crowded.push_back(*shares_.at(std::get<2>(*by_settled_.rbegin())).settled.begin());
    }
    place.standing = Standing::Spoken;
    change_share(network, [&](Share& share) { ++share.spoken; });
    return crowded;
}

void ConnectionBudget::settle(ClientId client) {
    Place& place = places_.at(client);
    if (place.standing != Standing::Spoken) return;
    place.standing = Standing::Settled;
    change_share(place.network, [&](Share& share) { share.settled.insert(client); });
}

void ConnectionBudget::answer(ClientId client) {
    const auto place = places_.find(client);
    if (place == places_.end() || place->second.standing == Standing::Unspoken) return;
    place->second.standing = Standing::Answered;
    change_share(place->second.network, [&](Share& share) {
        share.settled.erase(client);
        share.answered.insert(client);
    });
}

void ConnectionBudget::leave(ClientId client) {
    const auto place = places_.find(client);
    if (place == places_.end()) return;
    if (place->second.standing == Standing::Unspoken) change_group(place->second.group, client, false);
    change_share(place->second.network, [&](Share& share) {
        share.unspoken.erase(client);
        share.settled.erase(client);
        share.answered.erase(client);
        if (place->second.standing != Standing::Unspoken) --share.spoken;
    });
    places_.erase(place);
}

}  // namespace tulm::server
