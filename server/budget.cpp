#include "server/budget.h"

#include <algorithm>

namespace tulm::server {

ConnectionBudget::ConnectionBudget(const Limits& limits)
    // At most a quarter of all, so that PCs and their sessions have the rest however many strangers arrive.
    : limits_(limits),
      unspoken_places_(std::clamp<size_t>(limits.unspoken, 1, std::max<size_t>(limits.connections / 4, 1))) {}

template <typename Change>
void ConnectionBudget::change_share(const Network& network, Change change) {
    Share& share = shares_[network];
    by_unspoken_.erase({share.unspoken.size(), network});
    by_settled_.erase({share.settled.size(), network});
    by_answered_.erase({share.answered.size(), network});
    unspoken_ -= share.unspoken.size();
    spoken_ -= share.spoken;
    change(share);
    unspoken_ += share.unspoken.size();
    spoken_ += share.spoken;
    if (!share.unspoken.empty()) by_unspoken_.emplace(share.unspoken.size(), network);
    if (!share.settled.empty()) by_settled_.emplace(share.settled.size(), network);
    if (!share.answered.empty()) by_answered_.emplace(share.answered.size(), network);
    if (share.unspoken.empty() && share.spoken == 0) shares_.erase(network);
}

std::vector<ClientId> ConnectionBudget::arrive(ClientId client, const Network& network) {
    std::vector<ClientId> crowded;
    const auto make_room = [&](const Network& from) {
        const ClientId oldest = *shares_.at(from).unspoken.begin();
        crowded.push_back(oldest);
        leave(oldest);
    };
    if (const auto own = shares_.find(network);
        own != shares_.end() && own->second.unspoken.size() >= limits_.unspoken_per_network) {
        make_room(network);
    }
    if (unspoken_ >= unspoken_places_) make_room(Network(by_unspoken_.rbegin()->second));

    places_.emplace(client, Place{network, Standing::Unspoken});
    change_share(network, [&](Share& share) { share.unspoken.insert(client); });
    return crowded;
}

std::optional<std::vector<ClientId>> ConnectionBudget::speak(ClientId client) {
    Place& place = places_.at(client);
    const Network network = place.network;
    change_share(network, [&](Share& share) { share.unspoken.erase(client); });
    const auto own = shares_.find(network);
    const size_t own_spoken = own == shares_.end() ? 0 : own->second.spoken;
    const size_t own_settled = own == shares_.end() ? 0 : own->second.settled.size();

    std::vector<ClientId> crowded;
    if (own_spoken >= limits_.connections_per_network) {
        places_.erase(client);
        return std::nullopt;
    }
    if (spoken_ >= spoken_places() && !by_answered_.empty()) {
        crowded.push_back(*shares_.at(by_answered_.rbegin()->second).answered.begin());
    } else if (spoken_ >= spoken_places()) {
        // Only a network that holds more registrations than this one gives one up, so that two networks that both
        // want more do not take turns for ever.
        if (by_settled_.empty() || by_settled_.rbegin()->first <= own_settled) {
            places_.erase(client);
            return std::nullopt;
        }
        crowded.push_back(*shares_.at(by_settled_.rbegin()->second).settled.begin());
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
    change_share(place->second.network, [&](Share& share) {
        share.unspoken.erase(client);
        share.settled.erase(client);
        share.answered.erase(client);
        if (place->second.standing != Standing::Unspoken) --share.spoken;
    });
    places_.erase(place);
}

}  // namespace tulm::server
