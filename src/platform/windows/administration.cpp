#include "platform/administration.h"

#include "platform/windows/access_list.h"
#include "platform/windows/tokens.h"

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

namespace {

/// The owner of a real folder, not a link; none if it is no such folder or its owner cannot be told.
Result<std::optional<Bytes>> owner_of_real_folder(const Path& path) {
    // One handle answers both questions, so that nobody can swap the folder between them.
    const auto folder = TRY(open_without_following(path, READ_CONTROL | FILE_READ_ATTRIBUTES));
    if (!TRY(is_real_folder(folder))) return std::nullopt;
    auto owner = owner_of(folder.get(), SE_FILE_OBJECT);
    if (!owner) return std::nullopt;
    return std::move(*owner);
}

}  // namespace

Result<bool> is_administrators_folder(const Path& path) {
    const auto owner = TRY(owner_of_real_folder(path));
    return owner && is_system_or_administrators(*owner);
}

Result<bool> is_own_or_administrators_folder(const Path& path) {
    const auto owner = TRY(owner_of_real_folder(path));
    if (!owner) return false;
    const auto own = own_account();
    return is_system_or_administrators(*owner) || (own && own->user == *owner);
}

Result<> create_administrators_folder(const Path& path) {
    const auto access = TRY(AccessList::parse(L"O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)"));
    SECURITY_ATTRIBUTES attributes = access.attributes();
    if (CreateDirectoryW(path.c_str(), &attributes)) return {};
    // Only an elevated administrator or a holder of the restore privilege may name that group as the owner.
    return os_error(GetLastError() == ERROR_INVALID_OWNER ? ERROR_ACCESS_DENIED : GetLastError());
}

Result<> create_handover_file(const Path& path, ByteView content) {
    const Bytes user = TRY(own_account()).user;
    wchar_t* text = nullptr;
    TRY(check(ConvertSidToStringSidW(const_cast<uint8_t*>(user.data()), &text)));
    const LocalMemory<wchar_t> owned(text);
    // Protected, so that nothing is inherited from a temporary folder that others may read.
    const std::wstring sid(text);
    const auto access =
        TRY(AccessList::parse((L"O:" + sid + L"D:P(A;;FA;;;" + sid + L")(A;;FA;;;BA)(A;;FA;;;SY)").c_str()));
    SECURITY_ATTRIBUTES attributes = access.attributes();
    const auto file = TRY(own_handle(CreateFileW(path.c_str(), GENERIC_WRITE, 0, &attributes, CREATE_NEW,
                                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr)));
    return write_handle(file.get(), content);
}

Result<Bytes> read_handover_file(const Path& path) {
    // One handle for the owner and the content, so that nobody can swap the file between them.
    const auto file = TRY(open_without_following(path, GENERIC_READ | READ_CONTROL));
    const Bytes maker = TRY(owner_of(file.get(), SE_FILE_OBJECT));
    const Bytes own_user = TRY(own_account()).user;
    const bool trusted =
        is_system_or_administrators(maker) || maker == own_user || maker == session_user().value_or(Bytes{});
    if (!trusted) return os_error(ERROR_INVALID_OWNER);

    Bytes content;
    ByteArray<4096> chunk;
    while (const size_t size = TRY(read_handle(file.get(), chunk))) {
        content.insert(content.end(), chunk.begin(), chunk.begin() + static_cast<ptrdiff_t>(size));
    }
    return content;
}

}  // namespace tulm::platform
