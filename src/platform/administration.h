// What takes administrator rights: getting them, folders that only administrators control, and the file that hands a
// request over to the elevated copy of the program.
#pragma once

#include <string_view>

#include "base/bytes.h"
#include "base/error.h"
#include "base/path.h"
#include "base/time.h"

namespace tulm::platform {

/// Asks the user's consent, runs the program hidden and with administrator rights, and returns its exit code.
[[nodiscard]] Result<int> run_as_administrator(const Path& program, std::string_view arguments, Duration time_limit);

/// True for a real folder, not a link, whose owner is the system account or the Administrators group.
[[nodiscard]] Result<bool> is_administrators_folder(const Path& path);

/// Also true if the owner is this process's own account: for the system's services, the same; a folder that no other
/// user made, and that none can make lead elsewhere.
[[nodiscard]] Result<bool> is_own_or_administrators_folder(const Path& path);

/// A new folder that nobody but those two can open, from its first moment on. Fails if the name is taken.
[[nodiscard]] Result<> create_administrators_folder(const Path& path);

/// A new file with the content, which nobody but this process's user, the administrators and the system can open, from
/// its first moment on. An elevated copy may run as an administrator other than the user. Fails if the name is taken.
[[nodiscard]] Result<> create_handover_file(const Path& path, ByteView content);
/// The content of the file, if its owner is this process's user, the user signed in to its session, the Administrators
/// group or the system: no other user can have put it there, but one with the restore privilege, who can write any file
/// anyway. A link is not followed.
[[nodiscard]] Result<Bytes> read_handover_file(const Path& path);

}  // namespace tulm::platform
