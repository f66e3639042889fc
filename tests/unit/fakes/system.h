// The process's surroundings as plain data: tests set what the product will find, and read what it left.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "base/guarded.h"
#include "platform/secrets.h"
#include "platform/system.h"

namespace tulm::fakes {

struct ErrorBox {
    std::string text;
    platform::ReadingOrder order;
};

struct System {
    std::vector<std::string> arguments;
    std::map<std::string, std::string, std::less<>> environment;
    /// The system variables as Windows keeps them, which `environment` need not match.
    std::map<std::string, std::string, std::less<>> machine_environment;
    Path program_path = "/nonexistent/OSKATULM.exe";
    Path windows_folder = "/nonexistent/Windows";
    Path temp_folder = "/nonexistent/Temp";
    platform::LocalTime local_time{2026, 3, 14, 9, 26, 53};

    std::map<std::string, std::string, std::less<>> run_values;
    /// Secrets in user scope can be read only under the account that protected them.
    uint8_t account = 1;
    /// Who is signed in to the session, whatever account a thread runs as.
    uint8_t session_account = 1;
    bool can_protect_secrets = true;

    bool console_attached = false;
    std::string output;
    std::string error_output;
    std::vector<ErrorBox> error_boxes;
};

/// Never destroyed, since detached threads may outlive `main`.
[[nodiscard]] Guarded<System>& system();

/// The account that the calling thread runs as: `System::account`, unless it plays another process.
[[nodiscard]] uint8_t current_account();

/// While it lives, the calling thread runs as another account, as a process of that account would.
class RunAs {
public:
    explicit RunAs(uint8_t account);
    RunAs(const RunAs&) = delete;
    RunAs& operator=(const RunAs&) = delete;
    ~RunAs();

private:
    uint8_t before_;
};

}  // namespace tulm::fakes
