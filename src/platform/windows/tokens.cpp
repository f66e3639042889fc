#include "platform/windows/tokens.h"

#include <wtsapi32.h>

namespace tulm::platform::win {

Result<Handle> session_user_token() {
    DWORD session = 0;
    TRY(check(ProcessIdToSessionId(GetCurrentProcessId(), &session)));
    HANDLE token = nullptr;
    TRY(check(WTSQueryUserToken(session, &token)));
    return Handle(token);
}

namespace {

template <typename T>
Result<T> token_information(const Handle& token, TOKEN_INFORMATION_CLASS kind) {
    T value{};
    DWORD size = 0;
    TRY(check(GetTokenInformation(token.get(), kind, &value, sizeof value, &size)));
    return value;
}

/// For the kinds whose fixed part points at a SID that follows it.
template <typename T>
using WithSid = ByteArray<sizeof(T) + SECURITY_MAX_SID_SIZE>;

Result<DWORD> integrity_of(const Handle& token) {
    alignas(TOKEN_MANDATORY_LABEL) const auto label =
        TRY(token_information<WithSid<TOKEN_MANDATORY_LABEL>>(token, TokenIntegrityLevel));
    const PSID sid = reinterpret_cast<const TOKEN_MANDATORY_LABEL*>(label.data())->Label.Sid;
    return *GetSidSubAuthority(sid, *GetSidSubAuthorityCount(sid) - 1);
}

}  // namespace

Result<Account> account_of(const Handle& token) {
    alignas(TOKEN_USER) const auto user = TRY(token_information<WithSid<TOKEN_USER>>(token, TokenUser));
    const PSID sid = reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid;
    const auto* const sid_bytes = static_cast<const uint8_t*>(sid);
    return Account{
        .is_system = IsWellKnownSid(sid, WinLocalSystemSid) != FALSE,
        .user = Bytes(sid_bytes, sid_bytes + GetLengthSid(sid)),
        .integrity = TRY(integrity_of(token)),
        .is_sandboxed =
            IsTokenRestricted(token.get()) || TRY(token_information<DWORD>(token, TokenIsAppContainer)) != 0,
    };
}

Result<Account> account_of_process(DWORD process_id) {
    const auto process = TRY(own_handle(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process_id)));
    HANDLE token = nullptr;
    TRY(check(OpenProcessToken(process.get(), TOKEN_QUERY, &token)));
    return account_of(Handle(token));
}

bool may_be_told_secrets_of(const Account& server, const Account& client) {
    if (server.is_system) return true;
    return server.user == client.user && !server.is_sandboxed && server.integrity >= client.integrity;
}

Result<Impersonation> Impersonation::begin(const Handle& token) {
    TRY(check(ImpersonateLoggedOnUser(token.get())));
    return Impersonation();
}

Result<Impersonation> Impersonation::of_pipe_client(HANDLE pipe) {
    TRY(check(ImpersonateNamedPipeClient(pipe)));
    return Impersonation();
}

Impersonation::~Impersonation() {
    if (active_ && !RevertToSelf()) fatal("could not stop acting as another account");
}

}  // namespace tulm::platform::win
