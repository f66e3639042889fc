// What the sessions, the server registration, the home window and the service pipe of one hosting process share.
// Each field has its own lock, and only a handshake holds two of them at once.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "base/guarded.h"
#include "core/feed.h"
#include "core/identity.h"
#include "core/permissions.h"
#include "core/secure.h"
#include "host/admission_queue.h"
#include "platform/socket.h"

namespace tulm {

/// One viewer waiting for the local user's answer.
struct ApprovalRequest {
    ApprovalRequest(uint64_t number, std::string viewer) : id(number), label(std::move(viewer)) {}

    const uint64_t id;
    const std::string label;
    Watched<std::optional<bool>> answer;
};

/// One live session as the outside sees it.
struct SessionEntry {
    SharedSender sender;
    PermissionBits perms;
};

struct HostState {
    std::atomic<DeviceId> pc_id = 0;
    Guarded<std::string> fingerprint;
    Guarded<std::string> temp_password;
    Guarded<std::optional<std::string>> permanent_password;
    std::atomic<bool> ask_first = false;
    /// The connections that have not been let in yet, and the wrong passwords since the last right one. Its lock is
    /// held only to check one password and account for it, so that guesses on many connections are checked one at a
    /// time, each after the delay that the one before it earned; nobody holds it while waiting.
    Watched<AdmissionQueue> admission;
    /// The streams of the connections in `admission`, so that one whose place a newer connection takes can be closed.
    /// Taken only once `admission`'s lock has been let go.
    Guarded<std::map<AdmissionQueue::Ticket, platform::TcpStream>> waiting_streams;

    /// Registered with the server.
    std::atomic<bool> online = false;
    /// What a viewer from the local network may do.
    std::atomic<PermissionBits> default_perms;

    Guarded<std::vector<std::shared_ptr<ApprovalRequest>>> pending_approvals;
    /// Only those of viewers that know chat and files; `session_count` counts all.
    Guarded<std::vector<SessionEntry>> sessions;
    std::atomic<uint32_t> session_count = 0;
    const SharedFeed feed = make_feed();

    /// Stopped and replaced by `disconnect_all`. A session takes its token when it starts, and ends when that fires.
    Guarded<std::stop_source> disconnect_epoch;
};

using SharedHost = std::shared_ptr<HostState>;

/// Six random digits.
[[nodiscard]] std::string new_temp_password();

/// Ends every live session at once.
void disconnect_all(HostState& host);

/// Answers the pending request with this number, if there still is one.
void answer_approval(HostState& host, uint64_t request_id, bool accept);

[[nodiscard]] std::vector<SharedSender> sessions_with_permission(const HostState& host, Permission permission);

/// Sends a line to every viewer that may chat, and shows it in the feed. Returns at once.
void send_chat_to_viewers(HostState& host, const std::string& text);

}  // namespace tulm
