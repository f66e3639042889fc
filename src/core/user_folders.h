// The folders of the person who sits at this PC.
#pragma once

#include <optional>

#include "base/path.h"
#include "core/file_names.h"
#include "platform/user_profile.h"

namespace tulm {

/// This process's own account, or in machine mode whoever is signed in.
[[nodiscard]] platform::Account interactive_account();

/// None unless it exists and is a folder.
[[nodiscard]] std::optional<Path> known_folder_path(platform::KnownFolder folder,
                                                    platform::Account account = interactive_account());
/// Where received files go for that account. A destination that this PC lacks gives the default folder, which may not
/// exist yet.
[[nodiscard]] Path destination_folder(Destination destination, platform::Account account = interactive_account());

/// Opens an Explorer window with the file selected.
void show_in_explorer(const Path& path);

}  // namespace tulm
