#include "host/admission.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include "base/utility.h"
#include "core/handshake.h"
#include "host/session.h"
#include "platform/console.h"

namespace tulm {
namespace {

constexpr uint32_t FAILURES_PER_PASSWORD = 5;
constexpr double DELAY_GROWTH = 1.5;
constexpr uint32_t MAX_DELAY_STEPS = 40;
constexpr std::chrono::duration<double> LONGEST_DELAY = 10min;

enum class Outcome { WrongPassword, Disconnected };

void punish_wrong_password(HostState& host, uint32_t failures, Duration first_delay) {
    if (failures % FAILURES_PER_PASSWORD == 0) {
        host.temp_password.store(new_temp_password());
        print_line("{} wrong passwords: password changed", FAILURES_PER_PASSWORD);
    }
    std::this_thread::sleep_for(wrong_password_delay(failures, first_delay));
}

/// None for a wrong password, and only once its delay is over.
Result<std::optional<HostHandshake>> check_password(const platform::TcpStream& stream, HostState& host,
                                                    const AdmissionLimits& limits) {
    const auto password_of = [&](PasswordKind kind) -> std::optional<std::string> {
        return kind == PasswordKind::Temporary ? host.temp_password.load() : host.permanent_password.load();
    };
    const auto failures = host.failed_handshakes.lock();
    auto handshake = TRY(host_handshake(stream, password_of, Clock::now() + limits.handshake));
    if (handshake) {
        *failures = 0;
    } else {
        punish_wrong_password(host, ++*failures, limits.first_delay);
    }
    return handshake;
}

Result<Outcome> admit_and_serve(const platform::TcpStream& stream, HostState& host, PermissionBits perms,
                                const AdmissionLimits& limits) {
    auto handshake = TRY(check_password(stream, host, limits));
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

Duration wrong_password_delay(uint32_t failures, Duration first_delay) {
    const std::chrono::duration<double> delay =
        first_delay * std::pow(DELAY_GROWTH, std::min(failures - 1, MAX_DELAY_STEPS));
    return std::chrono::round<Duration>(std::min(delay, LONGEST_DELAY));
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
void handle_incoming_viewer(platform::TcpStream stream, HostState& host, std::string_view label, PermissionBits perms,
                            const AdmissionLimits& limits) {
    const Result<Outcome> outcome = admit_and_serve(stream, host, perms, limits);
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
