// The connections that have not yet been let in: how many may wait at once, and whose password is checked next, and
// when. Plain data over the time that the caller brings; the threads of the connections wait outside it.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>

#include "base/time.h"

namespace tulm {

/// The source of every viewer that the server pairs with this PC: they all arrive from the loopback bridge.
inline constexpr std::string_view THROUGH_SERVER = "through the server";

struct WaitingLimits {
    /// Far more than the people who connect at once, and few enough threads for any PC.
    size_t overall = 96;
    /// From one address of the local network, so that one stranger leaves room for everybody else.
    size_t per_address = 8;
    /// Through the server, where a caller holds its place from the server's notice through the pairing and the
    /// direct-path talk to its opening, up to 20 s. The server lets a PC be called 30 times at once and then once a
    /// second, so strangers can fill these places, but each newcomer then takes the place of the one that has waited
    /// longest without its password: it takes 40 calls after a viewer's to push the viewer out, 10 s at the least and
    /// 40 s once the 30 are spent, and a viewer's password comes within a second or two of the notice, or 10 s when its
    /// QUIC fails.
    size_t through_server = 40;
    /// Sources whose last check is remembered once their connections have gone: more than can be checked in days,
    /// since every wrong password puts off the next check, and each takes a few dozen bytes.
    size_t remembered = 1024;
};

/// The longest that one wrong password puts off the next check.
inline constexpr Duration LONGEST_WRONG_PASSWORD_DELAY = 10min;

/// Half as long again with every wrong password in a row, up to `LONGEST_WRONG_PASSWORD_DELAY`.
[[nodiscard]] Duration wrong_password_delay(uint32_t failures, Duration first_delay);

class AdmissionQueue {
public:
    using Ticket = uint64_t;

    struct Entry {
        Ticket ticket;
        /// The connection whose place it took, which is to be closed. When its source held all the places that it may:
        /// the one of that source that has waited longest without its password. When every place was taken: one of
        /// the source with the most connections, of those the one that has waited longest without its password, or if
        /// all of theirs have arrived, the one that would be checked last.
        std::optional<Ticket> displaced;
    };

    explicit AdmissionQueue(WaitingLimits limits = {}) : limits_(limits) {}

    /// A new connection from `source`, an address or `THROUGH_SERVER`, whose password must arrive by `due`. First the
    /// places of those whose passwords are overdue at `now` are given back. None if its source holds all the places
    /// that it may and the passwords of all of them have arrived; it is then to be closed at once.
    [[nodiscard]] std::optional<Entry> enter(const std::string& source, Instant now, Instant due);
    /// The connection has gone, or its password has been checked. Its source's last check is remembered.
    void leave(Ticket ticket);
    /// False once the connection has left, another has taken its place, or its password was found overdue.
    [[nodiscard]] bool holds(Ticket ticket) const { return connections_.contains(ticket); }

    /// Its password has arrived, and now waits for its turn.
    void ready(Ticket ticket);
    /// True if the delay after the last wrong password is over and, of the passwords that wait, this one is next: the
    /// one whose source was checked longest ago, or never, and of those the first to arrive. A source is known by its
    /// last check also after its connections have gone, so that one who reconnects does not pass for a newcomer.
    [[nodiscard]] bool is_turn(Ticket ticket, Instant now) const;
    /// When `is_turn` may next become true without a change to the queue. Never if it is waiting for a change.
    [[nodiscard]] Instant look_again_at(Instant now) const;

    /// Accounts for the check of the ticket's password: a wrong one puts off the next check by its delay. Returns how
    /// many wrong ones there have been in a row.
    uint32_t checked(Ticket ticket, bool right, Instant now, Duration first_delay);

    [[nodiscard]] uint32_t failures() const { return failures_; }
    [[nodiscard]] size_t waiting() const { return connections_.size(); }
    /// The sources that are known: those with connections and those remembered.
    [[nodiscard]] size_t sources() const { return sources_.size(); }

private:
    struct Connection {
        std::string source;
        /// When its password arrived, in the order of arrival; none while it has not.
        std::optional<uint64_t> ready_at;
        /// Without its password by then, it gives its place back.
        Instant due;
    };
    struct Source {
        size_t connections = 0;
        /// When a password of this source was last checked, in the order of checks; 0 for never.
        uint64_t checked_at = 0;
    };

    [[nodiscard]] size_t limit_of(const std::string& source) const;
    /// Those whose passwords have not arrived by their due time leave.
    void end_overdue(Instant now);
    /// The one of the source's connections that has waited longest without its password.
    [[nodiscard]] std::optional<Ticket> longest_silent_of(const std::string& source) const;
    [[nodiscard]] std::optional<Ticket> first_to_give_way() const;
    /// The order of checks, lowest first, of a connection whose password has arrived.
    [[nodiscard]] std::tuple<uint64_t, uint64_t> claim_of(const Connection& connection) const;
    /// Forgets the sources without connections that were checked longest ago, beyond `WaitingLimits::remembered`.
    void forget_the_oldest();

    WaitingLimits limits_;
    std::map<Ticket, Connection> connections_;
    std::map<std::string, Source, std::less<>> sources_;
    Ticket next_ticket_ = 1;
    uint64_t arrivals_ = 0;
    uint64_t checks_ = 0;
    uint32_t failures_ = 0;
    Instant next_check_{};
};

}  // namespace tulm
