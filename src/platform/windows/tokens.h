// Acting for the person at the console, from a process that runs as the system account.
#pragma once

#include "platform/windows/win32.h"

#include <accctrl.h>

namespace tulm::platform::win {

/// The token of the user who is signed in to this process's session. Only the system account may ask for it.
[[nodiscard]] Result<Handle> session_user_token();

/// Whose rights a process has, as far as telling it a secret goes.
struct Account {
    bool is_system = false;
    /// The user's SID.
    Bytes user;
    /// The last part of its mandatory label's SID: 0x2000 for medium, 0x3000 for high, and so on.
    DWORD integrity = 0;
    /// Restricted or in an app container, as a sandbox is.
    bool is_sandboxed = false;
};

[[nodiscard]] Result<Account> account_of(const Handle& token);
[[nodiscard]] Result<Account> account_of_process(DWORD process_id);
[[nodiscard]] Result<Account> own_account();
/// The SID of the user signed in to this process's session, by name: an elevated process may run as another account.
[[nodiscard]] Result<Bytes> session_user();
[[nodiscard]] Bytes sid_bytes(PSID sid);
/// Who owns a file, a pipe or another object, read through its handle. Its maker owns it, or a group of the maker's
/// that may own objects, as an elevated administrator's Administrators group may; only a holder of the restore
/// privilege (administrators and backup operators have it) can make an object that anyone else owns.
[[nodiscard]] Result<Bytes> owner_of(HANDLE object, SE_OBJECT_TYPE kind);
/// The integrity level of the label that Windows applies to an object: its first that is not only for inheriting;
/// medium, as Windows takes it, if it has none. A process below medium labels what it makes with its own level.
[[nodiscard]] Result<DWORD> integrity_label_of(HANDLE object, SE_OBJECT_TYPE kind);
[[nodiscard]] bool is_system_or_administrators(const Bytes& sid);
/// The system account, or one that could read the secret from the other process anyway: its own user, outside a
/// sandbox, at no lower integrity.
[[nodiscard]] bool may_be_told_secrets_of(const Account& server, const Account& client);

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
