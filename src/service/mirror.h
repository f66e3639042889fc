// With the service installed the home window hosts nothing: it shows a `HostState` that is copied from the agent's.
#pragma once

#include <functional>
#include <string>

#include "base/error.h"
#include "host/host_state.h"
#include "service/pipe_protocol.h"

namespace tulm {

/// What a status says beyond the `HostState`.
struct AgentInfo {
    bool auto_update = false;
    std::string version;
};

/// Asks the agent once and copies its answer. On failure the mirror goes offline and keeps all else.
Result<AgentInfo> poll_service_status(HostState& mirror);

/// Starts the installed program if the agent has been updated past this process and nobody is connected. True if it
/// did, and this process is to make way.
[[nodiscard]] bool start_newer_installed_copy(const HostState& mirror, const AgentInfo& agent);

/// Polls for the rest of the process's life, and ends the process once a newer copy has started. `polled` is called
/// on this thread after each poll.
[[noreturn]] void service_watch_thread(const SharedHost& mirror,
                                       const std::function<void(const Result<AgentInfo>&)>& polled);

}  // namespace tulm
