// The program replacing its own file with a newer, signed one. Every call here blocks, some for minutes.
#pragma once

#include <optional>

#include "base/bytes.h"
#include "base/error.h"
#include "base/time.h"
#include "service/manifest.h"

namespace tulm {

/// None if the server has nothing newer.
[[nodiscard]] Result<std::optional<UpdateInfo>> check_for_update();

/// Downloads, checks and puts in place the new program file. This process goes on running the old one.
[[nodiscard]] Result<> download_verified_update(const UpdateInfo& update);
/// Its last step. The running file cannot be overwritten, but it can be renamed.
[[nodiscard]] Result<> replace_program_file(ByteView program);

/// Updates, through an elevated copy if the program's folder needs that, and starts the new program with this
/// process's arguments in place of this process. Returns only what went wrong.
[[nodiscard]] Error install_update(const UpdateInfo& update);

/// The same for a window that mirrors the agent: the service does the update, with no question to the user.
[[nodiscard]] Error update_via_service(const UpdateInfo& update, Duration patience = 180s, Duration poll_interval = 3s);

}  // namespace tulm
