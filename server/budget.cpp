#include "server/budget.h"

#include <algorithm>
#include <limits>

namespace tulm::server {
namespace {

using Rank = std::tuple<size_t, ClientId, Network>;

/// Unspoken connections: of those that hold as many, the one whose oldest is oldest ranks last, and gives way first.
void rank_unspoken(std::set<Rank>& ranking, const std::set<ClientId>& clients, const Network& owner, bool in) {
    if (clients.empty()) return;
    // A later connection has a larger ID.
    const Rank rank{clients.size(), std::numeric_limits<ClientId>::max() - *clients.begin(), owner};
    in ? (void)ranking.insert(rank) : (void)ranking.erase(rank);
}

void change_set(std::set<ClientId>& clients, ClientId client, bool in) {
    in ? (void)clients.insert(client) : (void)clients.erase(client);
}

}  // namespace

ConnectionBudget::ConnectionBudget(const Limits& limits)
    // At most a quarter of all, so that PCs and their sessions have the rest however many strangers arrive.
    : limits_(limits),
      unspoken_places_(std::clamp<size_t>(limits.unspoken, 1, std::max<size_t>(limits.connections / 4, 1))) {}

template <typename Change>
void ConnectionBudget::change_holding(const Place& place, Change change) {
    const auto& [network_name, site_name] = place.origin;
    Holding& network = networks_[network_name];
    Holding& site = sites_[site_name];
    Rankings& within = within_site_[site_name];
    // Spoken ones rank by how many, and then by when the oldest came: of those that hold as many, the one whose oldest
    // came last gives way first.
    const auto rank = [](Rankings& rankings, const Holding& holding, const Network& name, bool in) {
        if (holding.spoken.empty()) return;
        const Rank rank{holding.spoken.size(), *holding.spoken.begin(), name};
        const bool gives_way_to_questions =
            !holding.answered.empty() || !holding.pairs_at_home.empty() || !holding.pairs.empty();
        if (gives_way_to_questions)
            in ? (void)rankings.for_question.insert(rank) : (void)rankings.for_question.erase(rank);
        if (gives_way_to_questions || !holding.settled.empty()) {
            in ? (void)rankings.for_registration.insert(rank) : (void)rankings.for_registration.erase(rank);
        }
    };
    rank(within, network, network_name, false);
    rank(sites_ranked_, site, site_name, false);
    spoken_ -= site.spoken.size();
    change(network);
    change(site);
    spoken_ += site.spoken.size();
    rank(within, network, network_name, true);
    rank(sites_ranked_, site, site_name, true);
    if (network.spoken.empty()) networks_.erase(network_name);
    if (site.spoken.empty()) {
        sites_.erase(site_name);
        within_site_.erase(site_name);
    }
}

void ConnectionBudget::change_unspoken(const Place& place, ClientId client, bool in) {
    const auto& [network, site] = place.origin;
    std::set<ClientId>& of_network = unspoken_of_network_[network];
    std::set<ClientId>& of_site = unspoken_of_site_[site];
    rank_unspoken(by_unspoken_, of_site, site, false);
    unspoken_ -= of_site.size();
    change_set(of_network, client, in);
    change_set(of_site, client, in);
    unspoken_ += of_site.size();
    rank_unspoken(by_unspoken_, of_site, site, true);
    if (of_network.empty()) unspoken_of_network_.erase(network);
    if (of_site.empty()) unspoken_of_site_.erase(site);
}

std::vector<ClientId> ConnectionBudget::arrive(ClientId client, const Origin& origin) {
    std::vector<ClientId> crowded;
    const auto make_room = [&](ClientId oldest) {
        crowded.push_back(oldest);
        leave(oldest);
    };
    if (const auto own = unspoken_of_network_.find(origin.network);
        own != unspoken_of_network_.end() && own->second.size() >= limits_.unspoken_per_network) {
        make_room(*own->second.begin());
    }
    if (unspoken_ >= unspoken_places_) make_room(*unspoken_of_site_.at(std::get<2>(*by_unspoken_.rbegin())).begin());

    const Place& place = places_.emplace(client, Place{origin}).first->second;
    change_unspoken(place, client, true);
    return crowded;
}

std::optional<std::vector<ClientId>> ConnectionBudget::speak(ClientId client, Claim claim) {
    Place& place = places_.at(client);
    change_unspoken(place, client, false);
    const size_t most = limits_.connections_per_network;
    std::optional<std::vector<ClientId>> leaving = std::vector<ClientId>{};
    if (spoken_of(networks_, place.origin.network) >= most || spoken_of(sites_, place.origin.site) >= most) {
        leaving.reset();
    } else if (spoken_ >= spoken_places()) {
        leaving = make_room(place.origin, claim);
    }
    if (!leaving) {
        places_.erase(client);
        return std::nullopt;
    }
    place.standing = Standing::Spoken;
    change_holding(place, [&](Holding& holding) { holding.spoken.insert(client); });
    return leaving;
}

std::optional<std::vector<ClientId>> ConnectionBudget::make_room(const Origin& origin, Claim claim) const {
    const auto ranked = [claim](const Rankings& rankings) -> const Ranking& {
        return claim == Claim::Registration ? rankings.for_registration : rankings.for_question;
    };
    const Ranking& sites = ranked(sites_ranked_);
    if (sites.empty()) return std::nullopt;
    const Network& site = std::get<2>(*sites.rbegin());
    const Network& network = std::get<2>(*ranked(within_site_.at(site)).rbegin());
    // Within the newcomer's own site, its networks are weighed against each other; otherwise the two sites are.
    const bool own_site = site == origin.site;
    if (own_site && network == origin.network) return std::nullopt;
    std::vector<ClientId> leaving = giving_way(networks_.at(network), claim);
    const auto& holdings = own_site ? networks_ : sites_;
    const Network& giver = own_site ? network : site;
    const Network& taker = own_site ? origin.network : origin.site;
    const auto freed = static_cast<size_t>(std::ranges::count_if(leaving, [&](ClientId id) {
        const Origin& of = places_.at(id).origin;
        return (own_site ? of.network : of.site) == giver;
    }));
    if (leaving.empty() || spoken_of(holdings, giver) - freed < spoken_of(holdings, taker) + 1) return std::nullopt;
    return leaving;
}

std::vector<ClientId> ConnectionBudget::giving_way(const Holding& holding, Claim claim) const {
    for (const std::set<ClientId>* kind : {&holding.answered, &holding.pairs_at_home, &holding.pairs}) {
        if (kind->empty()) continue;
        const ClientId first = *kind->begin();
        const ClientId peer = places_.at(first).peer;
        if (const auto other = places_.find(peer); other != places_.end() && other->second.peer == first) {
            return {first, peer};
        }
        return {first};
    }
    if (claim == Claim::Registration && !holding.settled.empty()) return {*holding.settled.begin()};
    return {};
}

size_t ConnectionBudget::spoken_of(const std::map<Network, Holding>& holdings, const Network& name) const {
    const auto found = holdings.find(name);
    return found == holdings.end() ? 0 : found->second.spoken.size();
}

void ConnectionBudget::settle(ClientId client) {
    Place& place = places_.at(client);
    if (place.standing != Standing::Spoken) return;
    place.standing = Standing::Settled;
    change_holding(place, [&](Holding& holding) { holding.settled.insert(client); });
}

void ConnectionBudget::pair(ClientId viewer, ClientId host) {
    Place& one = places_.at(viewer);
    Place& other = places_.at(host);
    const bool at_home = one.origin.site == other.origin.site;
    for (auto [place, client, peer] : {std::tuple{&one, viewer, host}, std::tuple{&other, host, viewer}}) {
        place->standing = Standing::Paired;
        place->peer = peer;
        change_holding(*place,
                       [&](Holding& holding) { (at_home ? holding.pairs_at_home : holding.pairs).insert(client); });
    }
}

void ConnectionBudget::answer(ClientId client) {
    const auto found = places_.find(client);
    if (found == places_.end()) return;
    Place& place = found->second;
    if (place.standing == Standing::Unspoken || place.standing == Standing::Answered) return;
    place.standing = Standing::Answered;
    change_holding(place, [&](Holding& holding) {
        holding.settled.erase(client);
        holding.pairs_at_home.erase(client);
        holding.pairs.erase(client);
        holding.answered.insert(client);
    });
}

void ConnectionBudget::leave(ClientId client) {
    const auto found = places_.find(client);
    if (found == places_.end()) return;
    const Place& place = found->second;
    if (place.standing == Standing::Unspoken) {
        change_unspoken(place, client, false);
    } else {
        change_holding(place, [&](Holding& holding) {
            for (auto* kind :
                 {&holding.spoken, &holding.answered, &holding.pairs_at_home, &holding.pairs, &holding.settled}) {
                kind->erase(client);
            }
        });
    }
    places_.erase(found);
}

}  // namespace tulm::server
