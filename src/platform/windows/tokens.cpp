#include "platform/windows/tokens.h"

#include <aclapi.h>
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

/// For the kinds of a fixed size.
template <typename T>
Result<T> token_value(const Handle& token, TOKEN_INFORMATION_CLASS kind) {
    T value{};
    DWORD size = 0;
    TRY(check(GetTokenInformation(token.get(), kind, &value, sizeof value, &size)));
    return value;
}

/// For the kinds whose fixed part points at a SID that follows it: the pointer is only good within these bytes, which
/// the allocator aligns for any structure.
Result<Bytes> token_information(const Handle& token, TOKEN_INFORMATION_CLASS kind) {
    DWORD size = 0;
    if (!GetTokenInformation(token.get(), kind, nullptr, 0, &size) && GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
        return os_error();
    }
    Bytes information(size);
    TRY(check(GetTokenInformation(token.get(), kind, information.data(), size, &size)));
    return information;
}

Result<DWORD> integrity_of(const Handle& token) {
    const Bytes label = TRY(token_information(token, TokenIntegrityLevel));
    const PSID sid = reinterpret_cast<const TOKEN_MANDATORY_LABEL*>(label.data())->Label.Sid;
    return *GetSidSubAuthority(sid, *GetSidSubAuthorityCount(sid) - 1);
}

}  // namespace

Result<Account> account_of(const Handle& token) {
    const Bytes user = TRY(token_information(token, TokenUser));
    const PSID sid = reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid;
    return Account{
        .is_system = IsWellKnownSid(sid, WinLocalSystemSid) != FALSE,
        .user = sid_bytes(sid),
        .integrity = TRY(integrity_of(token)),
        .is_sandboxed = IsTokenRestricted(token.get()) || TRY(token_value<DWORD>(token, TokenIsAppContainer)) != 0,
    };
}

Result<Account> account_of_process(DWORD process_id) {
    const auto process = TRY(own_handle(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process_id)));
    HANDLE token = nullptr;
    TRY(check(OpenProcessToken(process.get(), TOKEN_QUERY, &token)));
    return account_of(Handle(token));
}

Result<Account> own_account() {
    HANDLE token = nullptr;
    TRY(check(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)));
    return account_of(Handle(token));
}

Result<Bytes> session_user() {
    const auto ask = [](WTS_INFO_CLASS kind) -> Result<std::wstring> {
        wchar_t* text = nullptr;
        DWORD size = 0;
        TRY(check(WTSQuerySessionInformationW(WTS_CURRENT_SERVER_HANDLE, WTS_CURRENT_SESSION, kind, &text, &size)));
        const std::unique_ptr<wchar_t, FreeWith<WTSFreeMemory>> owned(text);
        return std::wstring(text);
    };
    const std::wstring name = TRY(ask(WTSDomainName)) + L"\\" + TRY(ask(WTSUserName));
    alignas(SID) ByteArray<SECURITY_MAX_SID_SIZE> sid{};
    DWORD sid_size = sid.size();
    std::array<wchar_t, 256> domain{};
    DWORD domain_size = domain.size();
    SID_NAME_USE use{};
    TRY(check(LookupAccountNameW(nullptr, name.c_str(), sid.data(), &sid_size, domain.data(), &domain_size, &use)));
    return sid_bytes(sid.data());
}

Bytes sid_bytes(PSID sid) {
    const auto* const bytes = static_cast<const uint8_t*>(sid);
    return {bytes, bytes + GetLengthSid(sid)};
}

Result<Bytes> owner_of(HANDLE object, SE_OBJECT_TYPE kind) {
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const DWORD error =
        GetSecurityInfo(object, kind, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr, &descriptor);
    if (error != ERROR_SUCCESS) return os_error(error);
    const LocalMemory<void> owned(descriptor);
    if (!owner || !IsValidSid(owner)) return os_error(ERROR_INVALID_OWNER);
    return sid_bytes(owner);
}

Result<DWORD> integrity_label_of(HANDLE object, SE_OBJECT_TYPE kind) {
    PACL labels = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const DWORD error =
        GetSecurityInfo(object, kind, LABEL_SECURITY_INFORMATION, nullptr, nullptr, nullptr, &labels, &descriptor);
    if (error != ERROR_SUCCESS) return os_error(error);
    const LocalMemory<void> owned(descriptor);
    // Windows applies the first label; one that is only inherited labels what a container holds, not the container.
    for (DWORD i = 0; labels != nullptr && i < labels->AceCount; ++i) {
        void* ace = nullptr;
        if (!GetAce(labels, i, &ace)) continue;
        const auto& header = *static_cast<const ACE_HEADER*>(ace);
        if (header.AceType != SYSTEM_MANDATORY_LABEL_ACE_TYPE || (header.AceFlags & INHERIT_ONLY_ACE) != 0) continue;
        const PSID sid = &static_cast<SYSTEM_MANDATORY_LABEL_ACE*>(ace)->SidStart;
        if (!IsValidSid(sid) || *GetSidSubAuthorityCount(sid) == 0) return os_error(ERROR_INVALID_SID);
        return *GetSidSubAuthority(sid, *GetSidSubAuthorityCount(sid) - 1U);
    }
    return SECURITY_MANDATORY_MEDIUM_RID;
}

bool is_system_or_administrators(const Bytes& sid) {
    const PSID owner = const_cast<uint8_t*>(sid.data());
    return IsWellKnownSid(owner, WinLocalSystemSid) || IsWellKnownSid(owner, WinBuiltinAdministratorsSid);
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
