// Acting for the person at the console, from a process that runs as the system account.
#pragma once

#include "platform/windows/win32.h"

namespace tulm::platform::win {

/// The token of the user who is signed in to this process's session. Only the system account may ask for it.
[[nodiscard]] Result<Handle> session_user_token();

/// While it lives, the calling thread has another account's rights.
class Impersonation {
public:
    [[nodiscard]] static Result<Impersonation> begin(const Handle& token);
    /// As the client at the other end of a named pipe.
    [[nodiscard]] static Result<Impersonation> of_pipe_client(HANDLE pipe);

    Impersonation(Impersonation&& other) noexcept : active_(std::exchange(other.active_, false)) {}
    Impersonation& operator=(Impersonation&&) = delete;
    ~Impersonation();

private:
    Impersonation() = default;
    bool active_ = true;
};

}  // namespace tulm::platform::win
