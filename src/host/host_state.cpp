#include "host/host_state.h"

#include "base/crypto.h"
#include "core/handshake.h"

namespace tulm {

std::string new_temp_password() {
    return fmt::format("{:0{}}", random_below(1'000'000), TEMP_PASSWORD_DIGITS);
}

void disconnect_all(HostState& host) {
    host.disconnect_epoch.exchange({}).request_stop();
}

void answer_approval(HostState& host, uint64_t request_id, bool accept) {
    for (const auto& request : host.pending_approvals.load()) {
        if (request->id == request_id) request->answer.store(accept);
    }
}

std::vector<SharedSender> sessions_with_permission(const HostState& host, Permission permission) {
    std::vector<SharedSender> senders;
    for (const SessionEntry& session : host.sessions.load()) {
        if (session.perms.allows(permission)) senders.push_back(session.sender);
    }
    return senders;
}

void send_chat_to_viewers(HostState& host, const std::string& text) {
    // Posted: a window calls this, and a viewer that has stopped reading would hold it up.
    for (const SharedSender& sender : sessions_with_permission(host, Permission::Chat))
        post_message(sender, Chat{text});
    host.feed->lock()->add_own_line(text);
}

}  // namespace tulm
