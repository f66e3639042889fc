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
