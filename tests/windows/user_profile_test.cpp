#include "platform/user_profile.h"

#include "platform/windows/win32.h"
#include "support/expect.h"

namespace tulm::platform {
namespace {

bool is_impersonating() {
    HANDLE token = nullptr;
    OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token);
    return win::Handle(token) != nullptr;
}

// Wine hands the session user's token to anyone, and has only the one user.
TEST(UserProfile, ReachesTheSessionUsersFoldersAndWallpaper) {
    EXPECT_EQ(known_folder(KnownFolder::Documents, Account::SessionUser), Path(LR"(C:\users\user\Documents)"));

    const std::wstring chosen = LR"(C:\صور\خلفية.jpg)";
    for (const std::wstring& setting : {chosen, std::wstring()}) {
        ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", L"WallPaper", REG_SZ, setting.c_str(),
                                  (setting.size() + 1) * sizeof(wchar_t)),
                  ERROR_SUCCESS);
        EXPECT_EQ(wallpaper_path(Account::SessionUser), setting.empty() ? std::optional<Path>() : chosen);
    }
}

TEST(UserProfile, TheProgramDataFolderIsTheSystemsWhateverTheEnvironmentSays) {
    const std::wstring before = LR"(C:\ProgramData)";
    ASSERT_TRUE(SetEnvironmentVariableW(L"ProgramData", LR"(C:\users\Public)"));
    EXPECT_EQ(known_folder(KnownFolder::ProgramData, Account::Own), Path(before));
    SetEnvironmentVariableW(L"ProgramData", before.c_str());
}

TEST(UserProfile, HasTheUsersRightsOnlyDuringTheAction) {
    bool during = false;
    test::must(with_rights_of(Account::SessionUser, [&] { during = is_impersonating(); }));
    EXPECT_TRUE(during);
    EXPECT_FALSE(is_impersonating());
}

}  // namespace
}  // namespace tulm::platform
