#include "platform/administration.h"

#include "platform/windows/access_list.h"

#include <aclapi.h>
#include <shellapi.h>

namespace tulm::platform {

using namespace win;

Result<int> run_as_administrator(const Path& program, std::string_view arguments, Duration time_limit) {
    const std::wstring parameters = widen(arguments);
    SHELLEXECUTEINFOW request{
        .cbSize = sizeof request,
        .fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC,
        .lpVerb = L"runas",
        .lpFile = program.c_str(),
        .lpParameters = parameters.c_str(),
        .nShow = SW_HIDE,
    };
    TRY(check(ShellExecuteExW(&request)));
    return wait_for_exit(TRY(own_handle(request.hProcess)), Clock::now() + time_limit);
}

Result<bool> is_administrators_folder(const Path& path) {
    // One handle answers both questions, so that nobody can swap the folder between them.
    const auto folder = TRY(open_without_following(path, READ_CONTROL | FILE_READ_ATTRIBUTES));
    if (!TRY(is_real_folder(folder))) return false;

    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const DWORD error = GetSecurityInfo(folder.get(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                                        nullptr, nullptr, &descriptor);
    if (error != ERROR_SUCCESS) return os_error(error);
    const LocalMemory<void> owned(descriptor);
    return owner && (IsWellKnownSid(owner, WinLocalSystemSid) || IsWellKnownSid(owner, WinBuiltinAdministratorsSid));
}

Result<> create_administrators_folder(const Path& path) {
    const auto access = TRY(AccessList::parse(L"O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)"));
    SECURITY_ATTRIBUTES attributes = access.attributes();
    if (CreateDirectoryW(path.c_str(), &attributes)) return {};
    // Only an administrator may name that group as the owner.
    return os_error(GetLastError() == ERROR_INVALID_OWNER ? ERROR_ACCESS_DENIED : GetLastError());
}

}  // namespace tulm::platform
