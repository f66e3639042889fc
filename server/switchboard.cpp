#include "server/switchboard.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <iterator>

#include "base/crypto.h"
#include "server/addresses.h"

namespace tulm::server {
namespace {

/// More than one, because one public address can hide several local networks.
constexpr size_t MAX_WAKE_HELPERS = 8;

}  // namespace

Switchboard::Switchboard(Store store, const Limits& limits) : store_(std::move(store)), limits_(limits) {}

Switchboard::~Switchboard() {
    for (const auto& [id, unsaved] : unsaved_) {
        if (const auto saved = store_.save_pc(id, unsaved.record); !saved) {
            // Not `fmt::print`, which throws when the log's disk is as full as the data file's.
            std::fputs(fmt::format("could not use the data file: {}\n", saved.error()).c_str(), stderr);
        }
    }
}

Admission Switchboard::admit(const Origin& origin, Instant now) {
    const ClientId id = next_client_++;
    Admission admission{.client = id};
    make_room(budget_.arrive(id, origin), admission.actions);
    networks_[origin.network].insert(id);
    clients_.emplace(id, Client{id, origin, Arriving{now + limits_.request_wait}});
    return admission;
}

Result<Actions> Switchboard::handle(ClientId id, std::string_view line, Instant now) {
    Client& client = clients_.at(id);
    if (!std::holds_alternative<Arriving>(client.stage)) return Actions{Drop{id}};
    const auto request = parse_request(line);
    const auto crowded = budget_.speak(id, TRY(claim_of(client, request, now)));
    if (!crowded) {
        retire(client);
        return Actions{Drop{id}};
    }
    Actions actions = request ? TRY(std::visit([&](const auto& known) { return serve(client, known, now); }, *request))
                              : answer(client, "ERR malformed");
    if (std::holds_alternative<Registered>(client.stage)) budget_.settle(id);
    if (const auto* paired = std::get_if<Paired>(&client.stage)) budget_.pair(paired->peer, id);
    make_room(*crowded, actions);
    return actions;
}

Actions Switchboard::leave(ClientId id) {
    Client& client = clients_.at(id);
    Actions actions;
    if (const auto* paired = std::get_if<Paired>(&client.stage)) {
        retire(clients_.at(paired->peer));
        actions.emplace_back(Dismiss{paired->peer});
    }
    retire(client);
    budget_.leave(id);

    std::set<ClientId>& neighbours = networks_.at(client.origin.network);
    neighbours.erase(id);
    if (neighbours.empty()) networks_.erase(client.origin.network);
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
    for (auto* limiter : {&attempts_per_network_, &help_per_network_, &probes_per_network_}) {
        limiter->forget_rested(now);
    }
    new_ids_.forget_rested(now);
    ids_asked_.forget_rested(now);
    attempts_per_pc_.forget_rested(now);
    help_per_pc_.forget_rested(now);
    help_in_all_.forget_rested(now);
    return actions;
}

bool Switchboard::answers_probe(const Network& network, Instant now) {
    return probes_per_network_.allow(network, now);
}

Result<Claim> Switchboard::claim_of(const Client& client, const std::optional<Request>& request, Instant now) {
    const auto* registration = request ? std::get_if<RegisterRequest>(&*request) : nullptr;
    if (registration == nullptr) return Claim::Question;
    const auto known = TRY(find_pc(registration->id));
    return refusal_of(client, *registration, known, now) ? Claim::Question : Claim::Registration;
}

std::optional<std::string_view> Switchboard::refusal_of(const Client& client, const RegisterRequest& request,
                                                        const std::optional<PcRecord>& known, Instant now) const {
    if (known && !secrets_equal(known->key_hash, request.key_hash)) return "ERR id-taken";
    // An ID that its PC has claimed before is not new, from whichever network it comes back.
    if (!known && !new_ids_.allows(client.origin, now)) return "ERR blocked";
    return std::nullopt;
}

Result<Actions> Switchboard::serve(Client& client, const RegisterRequest& request, Instant now) {
    const auto known = TRY(find_pc(request.id));
    if (const auto refusal = refusal_of(client, request, known, now)) return answer(client, std::string(*refusal));

    PcRecord record{request.key_hash, request.mac_addresses, client.origin.network};
    // A PC that could not list its adapters this time still has them.
    if (known && record.mac_addresses.empty()) record.mac_addresses = known->mac_addresses;
    if (record != known) TRY(save_pc(request.id, record, !known, now));
    // Only now, so that a claim that the data file could not keep counts for nothing.
    if (!known) new_ids_.use(client.origin, now);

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
    // Every limit is asked before any counts, so that one's refusal uses up nothing of the others.
    const Network& network = client.origin.network;
    if (!attempts_per_network_.allows(network, now)) return answer(client, "ERR blocked");
    const auto host = online_.find(request.id);
    if (host == online_.end()) {
        attempts_per_network_.use(network, now);
        return answer(client, "ERR offline");
    }
    const bool seldom = attempts_per_pc_.count_asking(request.id, client.origin, now);
    if (!attempts_per_pc_.allows(request.id, seldom, now)) return answer(client, "ERR busy");
    attempts_per_network_.use(network, now);
    attempts_per_pc_.use(request.id, now);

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
    const Network& network = client.origin.network;
    if (find_neighbour(request.id, network) == nullptr) return answer(client, "HELP ERR offline");
    const bool seldom = help_in_all_.count_asking({}, client.origin, now);
    // Asked before any counts, so that one limit's refusal uses up nothing of the others.
    if (!help_per_pc_.allows(request.id, now) || !help_per_network_.allows(network, now) ||
        !help_in_all_.allows({}, seldom, now)) {
        return answer(client, "HELP ERR busy");
    }
    const int64_t number = TRY(store_.add_help_request(request));
    help_per_pc_.use(request.id, now);
    help_per_network_.use(network, now);
    help_in_all_.use({}, now);
    return answer(client, fmt::format("HELP OK {}", number));
}

Result<Actions> Switchboard::serve(Client& client, const WakeRequest& request, Instant now) {
    // As for `CONNECT`: an answer uses up the network's allowance, and only a refusal of the PC's leaves it whole.
    const Network& network = client.origin.network;
    if (!attempts_per_network_.allows(network, now)) return answer(client, "WAKE ERR blocked");
    const auto answered = [&](std::string line) {
        attempts_per_network_.use(network, now);
        return answer(client, std::move(line));
    };
    if (online_.contains(request.id)) return answered("WAKE ERR online");
    const auto sleeper = TRY(find_pc(request.id));
    if (!sleeper || sleeper->mac_addresses.empty()) return answered("WAKE ERR unknown");
    const std::vector<ClientId> helpers = wake_helpers(sleeper->network);
    if (helpers.empty()) return answered("WAKE ERR no-helper");
    const bool seldom = attempts_per_pc_.count_asking(request.id, client.origin, now);
    if (!attempts_per_pc_.allows(request.id, seldom, now)) return answer(client, "WAKE ERR busy");
    attempts_per_pc_.use(request.id, now);

    Actions actions = answered(fmt::format("WAKE OK {}", helpers.size()));
    for (const ClientId helper : helpers) actions.emplace_back(Tell{helper, "WAKE " + sleeper->mac_addresses});
    return actions;
}

// A client takes any other reply to these for no answer: the viewer goes on to ask the server for a path, and the
// home window keeps its dots until it asks again.
Result<Actions> Switchboard::serve(Client& client, const LookupRequest& request, Instant now) {
    if (!ids_asked_.allow(client.origin, now)) return answer(client, "ERR blocked");
    const Registered* pc = find_neighbour(request.id, client.origin.network);
    return answer(client, "LAN " + (pc != nullptr ? pc->lan_addresses : ""));
}

Result<Actions> Switchboard::serve(Client& client, const OnlineRequest& request, Instant now) {
    const int count = static_cast<int>(std::min<size_t>(request.ids.size(), INT_MAX));
    if (!ids_asked_.allow(client.origin, now, count)) return answer(client, "ERR blocked");
    std::string line = "ONLINE";
    for (const PcId id : request.ids) line += online_.contains(id) ? " 1" : " 0";
    return answer(client, std::move(line));
}

void Switchboard::retire(Client& client) {
    if (const auto* registered = std::get_if<Registered>(&client.stage)) online_.erase(registered->id);
    if (const auto* calling = std::get_if<Calling>(&client.stage)) callers_.erase(calling->token);
    client.stage = Leaving{};
    budget_.answer(client.id);
}

void Switchboard::make_room(const std::vector<ClientId>& crowded, Actions& actions) {
    // The two ends of a pair leave together.
    for (const ClientId id : crowded) {
        retire(clients_.at(id));
        budget_.leave(id);
        actions.emplace_back(Drop{id});
    }
}

Result<std::optional<PcRecord>> Switchboard::find_pc(PcId id) {
    if (const auto unsaved = unsaved_.find(id); unsaved != unsaved_.end()) return unsaved->second.record;
    return store_.find_pc(id);
}

Result<> Switchboard::save_pc(PcId id, const PcRecord& record, bool is_new, Instant now) {
    // A new ID is saved at once, since it is its key that makes it the PC's. A known one changes only what a wake-up
    // needs, which is served from memory until it is saved.
    const auto saved_at = saved_at_.find(id);
    if (!is_new && saved_at != saved_at_.end() && now < saved_at->second + limits_.save_interval) {
        unsaved_.insert_or_assign(id, Unsaved{record, saved_at->second + limits_.save_interval});
        return {};
    }
    TRY(store_.save_pc(id, record));
    unsaved_.erase(id);
    saved_at_.insert_or_assign(id, now);
    return {};
}

Result<> Switchboard::save_due(Instant now) {
    for (auto unsaved = unsaved_.begin(); unsaved != unsaved_.end();) {
        if (unsaved->second.due > now) {
            ++unsaved;
            continue;
        }
        TRY(store_.save_pc(unsaved->first, unsaved->second.record));
        saved_at_.insert_or_assign(unsaved->first, now);
        unsaved = unsaved_.erase(unsaved);
    }
    std::erase_if(saved_at_, [&](const auto& entry) {
        return entry.second + limits_.save_interval <= now && !unsaved_.contains(entry.first);
    });
    return {};
}

Actions Switchboard::answer(Client& client, std::string line) {
    retire(client);
    return {Tell{client.id, std::move(line)}, Dismiss{client.id}};
}

const Switchboard::Registered* Switchboard::find_neighbour(PcId id, const Network& network) const {
    const auto online = online_.find(id);
    if (online == online_.end()) return nullptr;
    const Client& pc = clients_.at(online->second);
    return pc.origin.network == network ? &std::get<Registered>(pc.stage) : nullptr;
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
