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
    /// The account that it runs as, on a thread of its own; 0 for the user's own. A user who is no administrator types
    /// an administrator's name and password.
    uint8_t elevated_account = 0;
    /// The folders that the system or the administrators own.
    std::set<Path> administrators_folders;
    struct Maker {
        uint8_t account = 0;
        bool is_administrator = false;
    };
    /// Who made each hand-over file. Only that account and administrators can open one; any other file counts as made
    /// by someone else.
    std::map<Path, Maker> handover_files;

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
