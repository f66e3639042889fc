#include "fakes/user_profile.h"

#include <utility>

namespace tulm {
namespace {

using platform::Account;

thread_local Account acting_as = Account::Own;

std::optional<fakes::UserProfile> profile_of(Account account) {
    const auto profiles = fakes::user_profiles().lock();
    return account == Account::Own ? profiles->own : profiles->session_user;
}

}  // namespace

Guarded<fakes::UserProfiles>& fakes::user_profiles() {
    static auto& profiles = *new Guarded<UserProfiles>;
    return profiles;
}

Watched<bool>& fakes::wallpaper_held() {
    static auto& held = *new Watched<bool>;
    return held;
}

Account fakes::acting_account() {
    return acting_as;
}

std::optional<Path> platform::known_folder(KnownFolder folder, Account account) {
    const auto profile = profile_of(account);
    if (!profile || !profile->folders.contains(folder)) return std::nullopt;
    return profile->folders.at(folder);
}

std::optional<Path> platform::wallpaper_path(Account account) {
    fakes::wallpaper_held().wait([](bool held) { return !held; });
    return profile_of(account).value_or(fakes::UserProfile{}).wallpaper;
}

Rgb platform::desktop_colour() {
    return fakes::user_profiles().lock()->desktop_colour;
}

Result<> platform::with_rights_of(Account account, const std::function<void()>& action) {
    if (!profile_of(account)) return fail("nobody is signed in");
    const Account before = std::exchange(acting_as, account);
    action();
    acting_as = before;
    return {};
}

}  // namespace tulm
