#include "platform/user_profile.h"

#include <array>

#include "platform/windows/tokens.h"
#include "platform/windows/win32.h"

#include <shlobj.h>

namespace tulm::platform {
namespace {

/// Zeroed, with room for twice `MAX_PATH`.
using PathBuffer = std::array<wchar_t, 2 * MAX_PATH>;

/// Null, which the system takes for this process's own, unless it is the session user's.
Result<win::Handle> token_of(Account account) {
    return account == Account::Own ? win::Handle() : win::session_user_token();
}

const KNOWNFOLDERID& folder_id(KnownFolder folder) {
    switch (folder) {
        case KnownFolder::Desktop: return FOLDERID_Desktop;
        case KnownFolder::Documents: return FOLDERID_Documents;
        case KnownFolder::Downloads: return FOLDERID_Downloads;
        case KnownFolder::ProgramData: return FOLDERID_ProgramData;
        case KnownFolder::RoamingAppData: break;
    }
    return FOLDERID_RoamingAppData;
}

/// From the registry of the account that this thread acts as.
bool read_wallpaper_setting(PathBuffer& path) {
    HKEY key = nullptr;
    if (RegOpenCurrentUser(KEY_READ, &key) != ERROR_SUCCESS) return false;
    const std::unique_ptr<HKEY__, FreeWith<RegCloseKey>> hive(key);
    DWORD size = sizeof(path);
    return RegGetValueW(hive.get(), L"Control Panel\\Desktop", L"WallPaper", RRF_RT_REG_SZ, nullptr, path.data(),
                        &size) == ERROR_SUCCESS;
}

}  // namespace

std::optional<Path> known_folder(KnownFolder folder, Account account) {
    const auto token = token_of(account);
    if (!token) return std::nullopt;
    wchar_t* text = nullptr;
    const HRESULT result = SHGetKnownFolderPath(folder_id(folder), 0, token->get(), &text);
    const std::unique_ptr<wchar_t, FreeWith<CoTaskMemFree>> path(text);
    if (FAILED(result)) return std::nullopt;
    return Path(path.get());
}

std::optional<Path> wallpaper_path(Account account) {
    PathBuffer path{};
    bool found = false;
    if (account == Account::Own) {
        found = SystemParametersInfoW(SPI_GETDESKWALLPAPER, path.size() - 1, path.data(), 0);
    } else {
        (void)with_rights_of(account, [&] { found = read_wallpaper_setting(path); });
    }
    if (!found || path.front() == L'\0') return std::nullopt;
    return Path(path.data());
}

Rgb desktop_colour() {
    const COLORREF colour = GetSysColor(COLOR_BACKGROUND);
    return {GetRValue(colour), GetGValue(colour), GetBValue(colour)};
}

Result<> with_rights_of(Account account, const std::function<void()>& action) {
    const win::Handle token = TRY(token_of(account));
    std::optional<win::Impersonation> as_user;
    if (token) as_user.emplace(TRY(win::Impersonation::begin(token)));
    action();
    return {};
}

}  // namespace tulm::platform
