// Who gets in: the password check with its growing delay, and the local user's approval.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "base/thread.h"
#include "base/time.h"
#include "host/host_state.h"
#include "platform/socket.h"

namespace tulm {

struct AdmissionLimits {
    /// For the viewer's opening, up to its password, from the moment that the connection arrives.
    Duration handshake = 8s;
    /// The same for a viewer through the server, from the server's notice: its pairing and the direct-path talk come
    /// first, which a caller can draw out to half a minute. Enough for a talk that ends in the relay, 3 s for the
    /// address and 7 s for QUIC, and the opening's 8 s after it.
    Duration through_server = 20s;
    /// For the password's turn to be checked, once it has arrived: longer than the longest delay after a wrong one, so
    /// that a right password from a source not checked before, which is checked next once the delay is over, outwaits
    /// it.
    Duration turn = LONGEST_WRONG_PASSWORD_DELAY + 1min;
    /// After one wrong password.
    Duration first_delay = 2s;
    Duration approval = 60s;
};

/// A connection's place among those that wait before they are let in. It is given back when this is destroyed.
class WaitingPlace {
public:
    /// For a connection whose password must arrive by `due`. None if the connection is one too many.
    [[nodiscard]] static std::optional<WaitingPlace> take(HostState& host, const std::string& source, Instant due);

    WaitingPlace(WaitingPlace&& other) noexcept
        : host_(std::exchange(other.host_, nullptr)), ticket_(other.ticket_), due_(other.due_) {}
    WaitingPlace& operator=(WaitingPlace&&) = delete;
    ~WaitingPlace();

    [[nodiscard]] AdmissionQueue::Ticket ticket() const { return ticket_; }
    /// When the place is given back if the password has not arrived.
    [[nodiscard]] Instant due() const { return due_; }
    /// The stream to close if a newer connection takes this place; closed at once if one already has.
    void close_if_displaced(const platform::TcpStream& stream) const;
    /// False once a newer connection has taken this place.
    [[nodiscard]] bool held() const;

private:
    WaitingPlace(HostState& host, AdmissionQueue::Ticket ticket, Instant due)
        : host_(&host), ticket_(ticket), due_(due) {}

    HostState* host_;
    AdmissionQueue::Ticket ticket_;
    Instant due_;
};

/// Starts a thread; false if none could be had, and the body has then been dropped.
using ThreadStarter = bool (*)(std::move_only_function<void()>);

/// Runs `serve` on a thread of its own, with a place for a connection from `source` (an address, or `THROUGH_SERVER`)
/// whose password must arrive by `due`. False if the connection is one too many or no thread can be had: `serve` has
/// then been dropped unrun.
bool start_connection_thread(HostState& host, const std::string& source, Instant due,
                             std::move_only_function<void(WaitingPlace)> serve,
                             ThreadStarter start_thread = try_spawn_detached);

/// Waits, holding nothing, until the ticket's password is the next to be checked, and then runs `check` on the queue
/// without letting go of its lock in between. Fails if that turn has not come by `give_up`, or if a newer connection
/// has taken the ticket's place.
Result<> when_its_turn_comes(Watched<AdmissionQueue>& admission, AdmissionQueue::Ticket ticket, Instant give_up,
                             const std::function<void(AdmissionQueue&)>& check);

/// Lists a request in `pending_approvals` until it is answered. True only if it was accepted in time.
[[nodiscard]] bool wait_for_approval(HostState& host, std::string viewer_name, Duration limit);

/// Admits or refuses one connection, runs its session on this thread, and prints how it ended under `label`. The
/// viewer's opening is awaited until the place's due time. The place is given back once the password has been checked.
void handle_incoming_viewer(WaitingPlace place, platform::TcpStream stream, HostState& host, std::string_view label,
                            PermissionBits perms, const AdmissionLimits& limits = {});

/// "192.0.2.1:50123", or nothing if it cannot be read.
[[nodiscard]] std::string peer_address_text(const platform::TcpStream& stream);

}  // namespace tulm
