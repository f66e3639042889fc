#include "host/admission.h"

#include <algorithm>
#include <functional>

#include "base/utility.h"
#include "core/handshake.h"
#include "host/session.h"
#include "platform/console.h"

namespace tulm {
namespace {

constexpr uint32_t FAILURES_PER_PASSWORD = 5;

enum class Outcome { WrongPassword, Disconnected };

constexpr std::string_view DISPLACED = "a newer connection took its place";

/// Takes the stream of a waiting connection out of `waiting_streams`, if it is there.
std::optional<platform::TcpStream> stream_of(HostState& host, AdmissionQueue::Ticket ticket) {
    auto entry = host.waiting_streams.lock()->extract(ticket);
    if (entry.empty()) return std::nullopt;
    return std::move(entry.mapped());
}

PasswordSource passwords_of(HostState& host) {
    return [&host](PasswordKind kind) -> std::optional<std::string> {
        return kind == PasswordKind::Temporary ? host.temp_password.load() : host.permanent_password.load();
    };
}

}  // namespace

Result<> when_its_turn_comes(Watched<AdmissionQueue>& admission, AdmissionQueue::Ticket ticket, Instant give_up,
                             const std::function<void(AdmissionQueue&)>& check) {
    admission.update([&](AdmissionQueue& queue) { queue.ready(ticket); });
    bool due = false;
    bool held = true;
    Instant wake_at = Clock::now();
    // A change to the queue can move the time of the next check, such as a wrong password that puts it off while
    // this one waits for another's turn: that ends the wait, so that the next one wakes at the new time.
    const auto due_or_moved = [&](const AdmissionQueue& queue) {
        const Instant now = Clock::now();
        held = queue.holds(ticket);
        due = held && queue.is_turn(ticket, now);
        const Instant look_again = std::min(queue.look_again_at(now), give_up);
        return due || !held || std::exchange(wake_at, look_again) != look_again;
    };
    const auto check_if_due = [&](AdmissionQueue& queue) {
        if (due) check(queue);
    };
    while (!due && held && Clock::now() < give_up) (void)admission.update_when(due_or_moved, check_if_due, wake_at);
    if (!held) return fail(DISPLACED);
    if (!due) return fail(ErrorKind::TimedOut, "the password's turn did not come in time");
    return {};
}

namespace {

/// Checks the password in its turn, and accounts for it: a wrong one holds up the next check, whoever's it is.
Result<std::optional<HostHandshake>> take_turn(const WaitingPlace& place, HostOpening opening, HostState& host,
                                               const AdmissionLimits& limits) {
    const platform::TcpStream stream = opening.stream;
    std::optional<HostHandshake> handshake;
    bool password_changed = false;
    const auto check = [&](AdmissionQueue& queue) {
        handshake = check_opening(std::move(opening), passwords_of(host));
        const uint32_t failures =
            queue.checked(place.ticket(), handshake.has_value(), Clock::now(), limits.first_delay);
        password_changed = !handshake && failures % FAILURES_PER_PASSWORD == 0;
        // Under the queue's lock, so that the next password is checked against the new one.
        if (password_changed) host.temp_password.store(new_temp_password());
    };
    TRY(when_its_turn_comes(host.admission, place.ticket(), Clock::now() + limits.turn, check));

    if (password_changed) print_line("{} wrong passwords: password changed", FAILURES_PER_PASSWORD);
    if (!handshake) refuse_viewer(stream);
    return handshake;
}

/// None for a wrong password. The viewer's bytes are awaited until the place's due time, without a lock.
Result<std::optional<HostHandshake>> check_password(WaitingPlace place, const platform::TcpStream& stream,
                                                    HostState& host, const AdmissionLimits& limits) {
    auto opening = receive_opening(stream, passwords_of(host), place.due());
    // Closed because a newer connection took its place, which says more than what the closed stream gave. Once the
    // place is overdue, the queue may have ended it for that reason alone.
    if (!opening && !place.held() && Clock::now() < place.due()) return fail(DISPLACED);
    return take_turn(place, TRY(std::move(opening)), host, limits);
}

Result<Outcome> admit_and_serve(WaitingPlace place, const platform::TcpStream& stream, HostState& host,
                                PermissionBits perms, const AdmissionLimits& limits) {
    auto handshake = TRY(check_password(std::move(place), stream, host, limits));
    if (!handshake) return Outcome::WrongPassword;

    const bool accept =
        handshake->used_permanent || !host.ask_first || wait_for_approval(host, handshake->name, limits.approval);
    // Taken before the viewer hears that it is in, so that no disconnect after that can miss it.
    const std::stop_token disconnect = host.disconnect_epoch.lock()->get_token();
    const bool viewer_v2 = handshake->viewer_v2;
    if (auto channel = TRY(answer_viewer(std::move(*handshake), accept))) {
        print_line("viewer connected");
        TRY(run_host_session(host, {stream, std::move(*channel), viewer_v2, perms}, disconnect));
    } else {
        print_line("viewer {} declined", peer_address_text(stream));
    }
    return Outcome::Disconnected;
}

}  // namespace

std::optional<WaitingPlace> WaitingPlace::take(HostState& host, const std::string& source, Instant due) {
    const auto entry =
        host.admission.update([&](AdmissionQueue& queue) { return queue.enter(source, Clock::now(), due); });
    if (!entry) return std::nullopt;
    if (entry->displaced) {
        if (const auto stream = stream_of(host, *entry->displaced)) stream->shutdown();
    }
    return WaitingPlace(host, entry->ticket, due);
}

WaitingPlace::~WaitingPlace() {
    if (!host_) return;
    host_->admission.update([this](AdmissionQueue& queue) { queue.leave(ticket_); });
    (void)stream_of(*host_, ticket_);
}

void WaitingPlace::close_if_displaced(const platform::TcpStream& stream) const {
    host_->waiting_streams.lock()->insert_or_assign(ticket_, stream);
    // Looked at only now: a newer connection that took the place before the stream was known did not close it.
    if (!held()) stream.shutdown();
}

bool WaitingPlace::held() const {
    return host_->admission.update([this](const AdmissionQueue& queue) { return queue.holds(ticket_); });
}

bool start_connection_thread(HostState& host, const std::string& source, Instant due,
                             std::move_only_function<void(WaitingPlace)> serve, ThreadStarter start_thread) {
    auto place = WaitingPlace::take(host, source, due);
    if (!place) return false;
    return start_thread([place = std::move(*place), serve = std::move(serve)]() mutable { serve(std::move(place)); });
}

bool wait_for_approval(HostState& host, std::string viewer_name, Duration limit) {
    static std::atomic<uint64_t> next_request_id = 1;
    const auto request = std::make_shared<ApprovalRequest>(next_request_id++, std::move(viewer_name));
    host.pending_approvals.lock()->push_back(request);
    const ScopeExit withdraw([&] { std::erase(*host.pending_approvals.lock(), request); });

    request->answer.wait([](const std::optional<bool>& answer) { return answer.has_value(); }, Clock::now() + limit);
    return request->answer.load().value_or(false);
}

// The stream is taken by value: the connection closes when its last copy goes, with the session.
// NOLINTNEXTLINE(performance-unnecessary-value-param)
void handle_incoming_viewer(WaitingPlace place, platform::TcpStream stream, HostState& host, std::string_view label,
                            PermissionBits perms, const AdmissionLimits& limits) {
    place.close_if_displaced(stream);
    const Result<Outcome> outcome = admit_and_serve(std::move(place), stream, host, perms, limits);
    stream.shutdown();
    if (!outcome) {
        print_line("[{}] session ended: {}", label, outcome.error());
    } else if (*outcome == Outcome::WrongPassword) {
        print_line("[{}] rejected: wrong code", label);
    } else {
        print_line("[{}] disconnected", label);
    }
}

std::string peer_address_text(const platform::TcpStream& stream) {
    const auto peer = stream.peer_endpoint();
    return peer ? peer->text() : "";
}

}  // namespace tulm
