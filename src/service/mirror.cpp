#include "service/mirror.h"

#include <algorithm>
#include <span>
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

/// How many entries at the end of `now` came after `before`. The agent sends only its newest entries, so both lists
/// show the end of one history, and the newer one starts where the older one has a tail in common with it, if anywhere.
template <typename T>
size_t added_since(const std::vector<T>& before, const std::vector<T>& now) {
    for (size_t forgotten = 0; forgotten < before.size(); ++forgotten) {
        const std::span still_there = std::span(before).subspan(forgotten);
        if (still_there.size() <= now.size() &&
            std::ranges::equal(still_there, std::span(now).first(still_there.size())))
            return now.size() - still_there.size();
    }
    return now.size();
}

/// Counting the entries would not do: once the agent's lists are longer than what it sends, their size stays the same.
void copy_feed(SessionFeed& feed, ServiceStatus& status) {
    const size_t new_lines = added_since(feed.chat, status.chat);
    feed.changes +=
        static_cast<uint64_t>(std::ranges::count(std::span(status.chat).last(new_lines), false, &ChatLine::from_here));
    feed.events_added += added_since(feed.events, status.events);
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
