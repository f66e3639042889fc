// The accounts of the tests' PC: without folders or a wallpaper, until a test says otherwise.
#pragma once

#include <map>
#include <optional>

#include "base/guarded.h"
#include "platform/user_profile.h"

namespace tulm::fakes {

struct UserProfile {
    std::map<platform::KnownFolder, Path> folders;
    std::optional<Path> wallpaper;
};

struct UserProfiles {
    UserProfile own;
    /// None while nobody is signed in.
    std::optional<UserProfile> session_user;
    Rgb desktop_colour;
};

[[nodiscard]] Guarded<UserProfiles>& user_profiles();
/// While set, looking up a wallpaper waits, as it would for a disk that is slow to wake.
[[nodiscard]] Watched<bool>& wallpaper_held();
/// Whose rights the calling thread has now.
[[nodiscard]] platform::Account acting_account();

}  // namespace tulm::fakes
