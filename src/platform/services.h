// Windows services: registering one, being one, and starting a process from one in the session that has the screen.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "base/error.h"
#include "base/path.h"
#include "base/time.h"

namespace tulm::platform {

/// A service of its own process that runs as the system account and starts with Windows.
struct ServiceRegistration {
    std::string_view name;
    std::string_view display_name;
    std::string_view description;
    std::string command_line;
    /// After the process has ended without reporting that it stopped.
    Duration restart_delay{};
};

[[nodiscard]] bool service_exists(std::string_view name);
/// `ErrorKind::PermissionDenied` without administrator rights.
[[nodiscard]] Result<> create_service(const ServiceRegistration& registration);
[[nodiscard]] Result<> start_service(std::string_view name);
/// Stops the service, waiting some seconds for that, and deletes it. One that does not exist is success.
[[nodiscard]] Result<> delete_service(std::string_view name);

/// Runs `body` as the service, until it returns. Fails unless Windows started this process as that service.
[[nodiscard]] Result<> run_as_service(std::string_view name, std::function<void(std::stop_token)> body);

using SessionId = uint32_t;

/// The session that has the PC's own screen and keyboard; none while sessions are being switched.
[[nodiscard]] std::optional<SessionId> console_session();

/// A process with this one's account and environment on another session's desktop. It ends when this object is
/// destroyed, and also when this process dies.
class SessionProcess {
public:
    [[nodiscard]] static Result<SessionProcess> start(SessionId session, const Path& program,
                                                      std::string_view argument);

    SessionProcess(SessionProcess&&) noexcept;
    SessionProcess& operator=(SessionProcess&&) noexcept;
    ~SessionProcess();

    [[nodiscard]] bool is_running() const;

private:
    struct State;
    explicit SessionProcess(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace tulm::platform
