// The service manager, the console session, elevation and folder ownership, as plain data.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/guarded.h"
#include "platform/services.h"

namespace tulm::fakes {

struct Administration {
    struct Service {
        std::string command_line;
        bool started = false;
    };

    /// Also what the server of a pipe learns about the clients that connect from now on.
    bool is_administrator = true;
    /// Whether the pipes created from now on are served by another ordinary user, as one made first to catch requests
    /// would be, rather than by the system account or the user who connects.
    bool another_user_serves_pipes = false;
    /// Plays the elevated program, with `is_administrator` set, and returns its exit code. Unset: the user declines.
    std::function<int(std::string_view arguments)> elevated_program;
    /// The folders that the system or the administrators own.
    std::set<Path> administrators_folders;

    std::map<std::string, Service, std::less<>> services;

    std::optional<platform::SessionId> console_session = 1;
    bool can_enter_sessions = true;
    /// The session of each `SessionProcess` so far, or none once it has ended.
    std::vector<std::optional<platform::SessionId>> session_processes;
};

[[nodiscard]] Guarded<Administration>& administration();

/// Makes every pipe unreachable, as if its server had ended. Its threads stay blocked.
void forget_pipes();

}  // namespace tulm::fakes
