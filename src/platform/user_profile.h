// What belongs to a user: the known folders, the look of the desktop, and the rights to read files.
#pragma once

#include <functional>
#include <optional>

#include "base/colour.h"
#include "base/error.h"
#include "base/path.h"

namespace tulm::platform {

enum class Account {
    /// The one that this process runs as.
    Own,
    /// Whoever is signed in to this process's session, as seen from the system account.
    SessionUser,
};

/// ProgramData is the machine's, whichever account asks.
enum class KnownFolder { Desktop, Documents, Downloads, RoamingAppData, ProgramData };

[[nodiscard]] std::optional<Path> known_folder(KnownFolder folder, Account account);
/// None when the desktop shows a plain colour.
[[nodiscard]] std::optional<Path> wallpaper_path(Account account);
[[nodiscard]] Rgb desktop_colour();

/// Runs `action` on this thread with the account's rights, or not at all if they cannot be had.
Result<> with_rights_of(Account account, const std::function<void()>& action);

}  // namespace tulm::platform
