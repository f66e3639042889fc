#include "service/mirror.h"

#include <algorithm>
#include <thread>

#include "base/build_settings.h"
#include "platform/process.h"
#include "platform/system.h"
#include "service/locations.h"
#include "service/pipe_client.h"
#include "service/version.h"

namespace tulm {
namespace {

constexpr Duration POLL_INTERVAL = 600ms;
/// The agent says only whether it has a permanent password, never what it is.
constexpr const char* UNKNOWN_PASSWORD = "set";

Result<ServiceStatus> request_status() {
    return decode_status(TRY(pipe_request(PipeOp::Status)));
}

void copy_feed(SessionFeed& feed, ServiceStatus& status) {
    const auto from_peer = [](const auto& chat) { return std::ranges::count(chat, false, &ChatLine::from_here); };
    feed.changes += static_cast<uint64_t>(std::max<ptrdiff_t>(from_peer(status.chat) - from_peer(feed.chat), 0));
    feed.chat = std::move(status.chat);
    feed.events = std::move(status.events);
    feed.receiving = std::move(status.receiving);
}

void copy_status(HostState& mirror, ServiceStatus& status) {
    mirror.pc_id = status.pc_id;
    mirror.temp_password.store(std::move(status.temp_password));
    mirror.online = status.online;
    mirror.session_count = status.viewers;
    mirror.permanent_password.store(status.has_permanent_password ? std::optional<std::string>(UNKNOWN_PASSWORD)
                                                                  : std::nullopt);
    mirror.ask_first = status.ask_first;
    mirror.fingerprint.store(std::move(status.fingerprint));

    std::vector<std::shared_ptr<ApprovalRequest>> requests;
    for (auto& [id, label] : status.approvals)
        requests.push_back(std::make_shared<ApprovalRequest>(id, std::move(label)));
    mirror.pending_approvals.store(std::move(requests));
    copy_feed(*mirror.feed->lock(), status);
}

}  // namespace

Result<AgentInfo> poll_service_status(HostState& mirror) {
    auto status = request_status();
    if (!status) {
        mirror.online = false;
        return fail(status.error());
    }
    copy_status(mirror, *status);
    return AgentInfo{status->auto_update, std::move(status->version)};
}

bool start_newer_installed_copy(const HostState& mirror, const AgentInfo& agent) {
    return is_newer_version(agent.version, build::VERSION) && mirror.session_count == 0 &&
           platform::Child::start({.program = installed_program_path()});
}

void service_watch_thread(const SharedHost& mirror, const std::function<void(const Result<AgentInfo>&)>& polled) {
    for (;; std::this_thread::sleep_for(POLL_INTERVAL)) {
        const auto agent = poll_service_status(*mirror);
        if (agent && start_newer_installed_copy(*mirror, *agent)) platform::exit_process(0);
        polled(agent);
    }
}

}  // namespace tulm
