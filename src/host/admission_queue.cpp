#include "host/admission_queue.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

namespace tulm {
namespace {

constexpr double DELAY_GROWTH = 1.5;
constexpr uint32_t MAX_DELAY_STEPS = 40;

}  // namespace

Duration wrong_password_delay(uint32_t failures, Duration first_delay) {
    const std::chrono::duration<double> delay =
        first_delay * std::pow(DELAY_GROWTH, std::min(failures - 1, MAX_DELAY_STEPS));
    return std::chrono::round<Duration>(std::min(delay, std::chrono::duration<double>(LONGEST_WRONG_PASSWORD_DELAY)));
}

std::optional<AdmissionQueue::Entry> AdmissionQueue::enter(const std::string& source, Instant now, Instant due) {
    end_overdue(now);
    std::optional<Ticket> displaced;
    if (const auto from = sources_.find(source);
        from != sources_.end() && from->second.connections >= limit_of(source)) {
        // As when every place is taken, so that a crowd from one source, such as the server, that says nothing cannot
        // keep a viewer from that source out; but a password that waits keeps its place.
        displaced = longest_silent_of(source);
        if (!displaced) return std::nullopt;
    } else if (connections_.size() >= limits_.overall) {
        displaced = first_to_give_way();
        if (!displaced) return std::nullopt;
    }
    if (displaced) leave(*displaced);
    ++sources_[source].connections;
    const Ticket ticket = next_ticket_++;
    connections_.emplace(ticket, Connection{source, std::nullopt, due});
    return Entry{ticket, displaced};
}

void AdmissionQueue::leave(Ticket ticket) {
    const auto connection = connections_.find(ticket);
    if (connection == connections_.end()) return;
    const auto source = sources_.find(connection->second.source);
    connections_.erase(connection);
    if (--source->second.connections > 0) return;
    if (source->second.checked_at == 0) {
        sources_.erase(source);
    } else {
        forget_the_oldest();
    }
}

void AdmissionQueue::ready(Ticket ticket) {
    if (const auto connection = connections_.find(ticket); connection != connections_.end()) {
        connection->second.ready_at = ++arrivals_;
    }
}

bool AdmissionQueue::is_turn(Ticket ticket, Instant now) const {
    if (now < next_check_) return false;
    const auto mine = connections_.find(ticket);
    if (mine == connections_.end() || !mine->second.ready_at) return false;
    for (const auto& [other, connection] : connections_) {
        if (other != ticket && connection.ready_at && claim_of(connection) < claim_of(mine->second)) return false;
    }
    return true;
}

std::tuple<uint64_t, uint64_t> AdmissionQueue::claim_of(const Connection& connection) const {
    return {sources_.find(connection.source)->second.checked_at, *connection.ready_at};
}

Instant AdmissionQueue::look_again_at(Instant now) const {
    return now < next_check_ ? next_check_ : NEVER;
}

uint32_t AdmissionQueue::checked(Ticket ticket, bool right, Instant now, Duration first_delay) {
    if (const auto connection = connections_.find(ticket); connection != connections_.end()) {
        sources_.find(connection->second.source)->second.checked_at = ++checks_;
    }
    leave(ticket);
    if (right) {
        failures_ = 0;
    } else {
        ++failures_;
        next_check_ = now + wrong_password_delay(failures_, first_delay);
    }
    return failures_;
}

size_t AdmissionQueue::limit_of(const std::string& source) const {
    return source == THROUGH_SERVER ? limits_.through_server : limits_.per_address;
}

void AdmissionQueue::end_overdue(Instant now) {
    std::vector<Ticket> overdue;
    for (const auto& [ticket, connection] : connections_) {
        if (!connection.ready_at && connection.due <= now) overdue.push_back(ticket);
    }
    for (const Ticket ticket : overdue) leave(ticket);
}

std::optional<AdmissionQueue::Ticket> AdmissionQueue::longest_silent_of(const std::string& source) const {
    // Tickets grow, so the first found has waited longest.
    for (const auto& [ticket, connection] : connections_) {
        if (connection.source == source && !connection.ready_at) return ticket;
    }
    return std::nullopt;
}

std::optional<AdmissionQueue::Ticket> AdmissionQueue::first_to_give_way() const {
    // Of the most crowded source, so that a crowd must come from as many addresses as there are places before it can
    // take the place of a viewer alone at its address, be the crowd silent or guessing. Of its connections, one whose
    // password has not arrived, since a viewer's arrives within moments, and of those the one that has waited longest
    // (tickets grow); if all of its passwords have arrived, the one that would be checked last.
    const auto crowd_of = [&](const Connection& connection) {
        return sources_.find(connection.source)->second.connections;
    };
    const auto gives_way_before = [&](const auto& one, const auto& other) {
        if (crowd_of(one.second) != crowd_of(other.second)) return crowd_of(one.second) > crowd_of(other.second);
        if (one.second.ready_at.has_value() != other.second.ready_at.has_value()) return !one.second.ready_at;
        if (!one.second.ready_at) return one.first < other.first;
        return claim_of(other.second) < claim_of(one.second);
    };
    const auto chosen = std::ranges::min_element(connections_, gives_way_before);
    if (chosen == connections_.end()) return std::nullopt;
    return chosen->first;
}

void AdmissionQueue::forget_the_oldest() {
    // Forgotten, a source counts as never checked again. The one checked longest ago would come first among the
    // remembered anyway.
    const auto without_connections = [](const auto& source) { return source.second.connections == 0; };
    while (static_cast<size_t>(std::ranges::count_if(sources_, without_connections)) > limits_.remembered) {
        auto oldest = sources_.end();
        for (auto source = sources_.begin(); source != sources_.end(); ++source) {
            if (without_connections(*source) &&
                (oldest == sources_.end() || source->second.checked_at < oldest->second.checked_at)) {
                oldest = source;
            }
        }
        sources_.erase(oldest);
    }
}

}  // namespace tulm
