#include "server/switchboard.h"

#include <algorithm>
#include <climits>
#include <iterator>

#include "base/crypto.h"
#include "server/addresses.h"

namespace tulm::server {
namespace {

/// More than one, because one public address can hide several local networks.
constexpr size_t MAX_WAKE_HELPERS = 8;

}  // namespace

Switchboard::Switchboard(Store store, const Limits& limits) : store_(std::move(store)), limits_(limits) {}

std::optional<ClientId> Switchboard::admit(const Network& network, Instant now) {
    std::set<ClientId>& neighbours = networks_[network];
    if (neighbours.size() >= limits_.connections_per_network) return std::nullopt;
    const ClientId id = next_client_++;
    neighbours.insert(id);
    clients_.emplace(id, Client{id, network, Arriving{now + limits_.request_wait}});
    return id;
}

Result<Actions> Switchboard::handle(ClientId id, std::string_view line, Instant now) {
    Client& client = clients_.at(id);
    if (!std::holds_alternative<Arriving>(client.stage)) return Actions{Drop{id}};
    const auto request = parse_request(line);
    if (!request) return answer(client, "ERR malformed");
    return std::visit([&](const auto& known) { return serve(client, known, now); }, *request);
}

Actions Switchboard::leave(ClientId id) {
    Client& client = clients_.at(id);
    Actions actions;
    if (const auto* paired = std::get_if<Paired>(&client.stage)) {
        retire(clients_.at(paired->peer));
        actions.emplace_back(Dismiss{paired->peer});
    }
    retire(client);

    std::set<ClientId>& neighbours = networks_.at(client.network);
    neighbours.erase(id);
    if (neighbours.empty()) networks_.erase(client.network);
    clients_.erase(id);
    return actions;
}

Actions Switchboard::expire(Instant now) {
    Actions actions;
    for (auto& [id, client] : clients_) {
        if (const auto* arriving = std::get_if<Arriving>(&client.stage); arriving && arriving->deadline <= now) {
            retire(client);
            actions.emplace_back(Drop{id});
        } else if (const auto* calling = std::get_if<Calling>(&client.stage); calling && calling->deadline <= now) {
            std::ranges::move(answer(client, "ERR timeout"), std::back_inserter(actions));
        }
    }
    for (auto* limiter : {&new_ids_per_network_, &new_ids_per_site_, &ids_asked_per_network_, &ids_asked_per_site_,
                          &attempts_per_network_, &help_per_network_, &probes_per_network_}) {
        limiter->forget_rested(now);
    }
    attempts_per_pc_.forget_rested(now);
    help_per_pc_.forget_rested(now);
    help_in_all_.forget_rested(now);
    return actions;
}

bool Switchboard::answers_probe(const Network& network, Instant now) {
    return probes_per_network_.allow(network, now);
}

Result<Actions> Switchboard::serve(Client& client, const RegisterRequest& request, Instant now) {
    const auto known = TRY(store_.find_pc(request.id));
    if (known && !secrets_equal(known->key_hash, request.key_hash)) return answer(client, "ERR id-taken");
    // An ID that its PC has claimed before is not new, from whichever network it comes back.
    const std::optional<Network> site = site_of(client.network);
    if (!known &&
        (!new_ids_per_network_.allows(client.network, now) || (site && !new_ids_per_site_.allows(*site, now)))) {
        return answer(client, "ERR blocked");
    }

    PcRecord record{request.key_hash, request.mac_addresses, client.network};
    // A PC that could not list its adapters this time still has them.
    if (known && record.mac_addresses.empty()) record.mac_addresses = known->mac_addresses;
    if (record != known) TRY(store_.save_pc(request.id, record));
    // Only now, so that a claim that the data file could not keep counts for nothing.
    if (!known) {
        new_ids_per_network_.use(client.network, now);
        if (site) new_ids_per_site_.use(*site, now);
    }

    Actions actions;
    // A PC that restarted or changed network is back before its old connection is found dead.
    if (const auto earlier = online_.find(request.id); earlier != online_.end()) {
        actions.emplace_back(Dismiss{earlier->second});
        retire(clients_.at(earlier->second));
    }
    client.stage = Registered{request.id, request.lan_addresses};
    online_.emplace(request.id, client.id);
    actions.emplace_back(Tell{client.id, "OK"});
    return actions;
}

Result<Actions> Switchboard::serve(Client& client, const ConnectRequest& request, Instant now) {
    if (!attempts_per_network_.allow(client.network, now)) return answer(client, "ERR blocked");
    const auto host = online_.find(request.id);
    if (host == online_.end()) return answer(client, "ERR offline");
    if (!attempts_per_pc_.allow(request.id, client.network, now)) return answer(client, "ERR busy");

    PairingToken token = 0;
    do {
        token = random_number<PairingToken>();
    } while (!callers_.emplace(token, client.id).second);
    client.stage = Calling{token, now + limits_.join_wait};
    return Actions{Tell{host->second, fmt::format("INCOMING {}", token)}};
}

Result<Actions> Switchboard::serve(Client& client, const JoinRequest& request, Instant /*now*/) {
    const auto caller = callers_.find(request.token);
    if (caller == callers_.end()) return answer(client, "ERR unknown");
    Client& viewer = clients_.at(caller->second);
    callers_.erase(caller);
    viewer.stage = Paired{client.id};
    client.stage = Paired{viewer.id};
    // A direct path is always allowed: it is faster for the two, and spares the server their traffic.
    return Actions{Tell{viewer.id, "PAIRED p2p"}, Tell{client.id, "PAIRED p2p"}, Pair{viewer.id, client.id}};
}

Result<Actions> Switchboard::serve(Client& client, const HelpRequest& request, Instant now) {
    // The line carries no key. Without this, anyone could ask for help in any PC's name.
    if (find_neighbour(request.id, client.network) == nullptr) return answer(client, "HELP ERR offline");
    // Asked before any counts, so that one limit's refusal uses up nothing of the others.
    if (!help_per_pc_.allows(request.id, now) || !help_per_network_.allows(client.network, now) ||
        !help_in_all_.allows({}, now)) {
        return answer(client, "HELP ERR busy");
    }
    const int64_t number = TRY(store_.add_help_request(request));
    help_per_pc_.use(request.id, now);
    help_per_network_.use(client.network, now);
    help_in_all_.use({}, now);
    return answer(client, fmt::format("HELP OK {}", number));
}

Result<Actions> Switchboard::serve(Client& client, const WakeRequest& request, Instant now) {
    if (!attempts_per_network_.allow(client.network, now)) return answer(client, "WAKE ERR blocked");
    if (online_.contains(request.id)) return answer(client, "WAKE ERR online");
    const auto sleeper = TRY(store_.find_pc(request.id));
    if (!sleeper || sleeper->mac_addresses.empty()) return answer(client, "WAKE ERR unknown");
    const std::vector<ClientId> helpers = wake_helpers(sleeper->network);
    if (helpers.empty()) return answer(client, "WAKE ERR no-helper");
    if (!attempts_per_pc_.allow(request.id, client.network, now)) return answer(client, "WAKE ERR busy");

    Actions actions = answer(client, fmt::format("WAKE OK {}", helpers.size()));
    for (const ClientId helper : helpers) actions.emplace_back(Tell{helper, "WAKE " + sleeper->mac_addresses});
    return actions;
}

// A client takes any other reply to these for no answer: the viewer goes on to ask the server for a path, and the
// home window keeps its dots until it asks again.
Result<Actions> Switchboard::serve(Client& client, const LookupRequest& request, Instant now) {
    if (!may_ask(client.network, 1, now)) return answer(client, "ERR blocked");
    const Registered* pc = find_neighbour(request.id, client.network);
    return answer(client, "LAN " + (pc != nullptr ? pc->lan_addresses : ""));
}

Result<Actions> Switchboard::serve(Client& client, const OnlineRequest& request, Instant now) {
    if (!may_ask(client.network, request.ids.size(), now)) return answer(client, "ERR blocked");
    std::string line = "ONLINE";
    for (const PcId id : request.ids) line += online_.contains(id) ? " 1" : " 0";
    return answer(client, std::move(line));
}

void Switchboard::retire(Client& client) {
    if (const auto* registered = std::get_if<Registered>(&client.stage)) online_.erase(registered->id);
    if (const auto* calling = std::get_if<Calling>(&client.stage)) callers_.erase(calling->token);
    client.stage = Leaving{};
}

Actions Switchboard::answer(Client& client, std::string line) {
    retire(client);
    return {Tell{client.id, std::move(line)}, Dismiss{client.id}};
}

const Switchboard::Registered* Switchboard::find_neighbour(PcId id, const Network& network) const {
    const auto online = online_.find(id);
    if (online == online_.end()) return nullptr;
    const Client& pc = clients_.at(online->second);
    return pc.network == network ? &std::get<Registered>(pc.stage) : nullptr;
}

bool Switchboard::may_ask(const Network& network, size_t id_count, Instant now) {
    const int count = static_cast<int>(std::min<size_t>(id_count, INT_MAX));
    const std::optional<Network> site = site_of(network);
    if (!ids_asked_per_network_.allows(network, now, count) ||
        (site && !ids_asked_per_site_.allows(*site, now, count))) {
        return false;
    }
    ids_asked_per_network_.use(network, now, count);
    if (site) ids_asked_per_site_.use(*site, now, count);
    return true;
}

std::vector<ClientId> Switchboard::wake_helpers(const Network& network) const {
    std::vector<ClientId> helpers;
    const auto neighbours = networks_.find(network);
    if (neighbours == networks_.end()) return helpers;
    for (const ClientId id : neighbours->second) {
        if (std::holds_alternative<Registered>(clients_.at(id).stage)) helpers.push_back(id);
        if (helpers.size() == MAX_WAKE_HELPERS) break;
    }
    return helpers;
}

}  // namespace tulm::server
