// Unattended access. The service, which has no screen, keeps one agent running in the session that has it and updates
// the program; the agent shares that screen. Both run as the system account, in the machine's data folder.
#pragma once

#include <optional>

#include "base/error.h"
#include "base/time.h"
#include "platform/services.h"

namespace tulm {

/// Returns when Windows has stopped the service.
[[nodiscard]] Result<> run_service();
/// Returns only if the host cannot start.
[[nodiscard]] Result<> run_agent();

class AgentKeeper {
public:
    /// Replaces an agent that has ended or whose session has lost the console. A failed start waits for the next call.
    void keep_alive();

private:
    std::optional<platform::SessionProcess> agent_;
    platform::SessionId session_ = 0;
};

class UpdateSchedule {
public:
    explicit UpdateSchedule(Instant service_start);

    /// Whether to look for an update now: because the home window asked, or by the clock if that is turned on.
    [[nodiscard]] bool take_turn(Instant now);

private:
    Instant next_update_check_;
};

}  // namespace tulm
