// Where the installed program and its data are, and the ways in which the program starts or clears away its own file.
#pragma once

#include <string_view>

#include "base/error.h"
#include "base/path.h"
#include "base/time.h"

namespace tulm {

inline constexpr std::string_view SERVICE_NAME = "OskaTulm";

[[nodiscard]] bool is_service_installed();

/// The data folder of the installed service. Only the system and administrators can open it.
[[nodiscard]] Path machine_data_dir();
/// The file whose presence asks the service to look for an update now. It lies in ProgramData's folder whatever
/// `OSKATULM_DATA` names, and the system writes and removes it there: a folder that a user made could lead anywhere,
/// so only one that belongs to the administrators is used.
[[nodiscard]] Path update_now_path();
/// For the agent, when the home window asks. Makes the folder if it is missing.
[[nodiscard]] Result<> ask_for_update_now();
/// For the service: whether an update was asked for since it last looked.
[[nodiscard]] bool take_update_request();

[[nodiscard]] Path program_files_dir();
[[nodiscard]] Path installed_program_path();
/// Where an update or installation moves the program file that it replaces, which may still be running.
[[nodiscard]] Path old_exe_path(const Path& program);

/// Runs this program with administrator rights, after Windows has asked the user. True if it then succeeded.
[[nodiscard]] bool run_elevated(std::string_view arguments);

/// Deletes, in the background, the program file that the last update moved aside.
void remove_old_exe(Duration retry_interval = 500ms);

}  // namespace tulm
