// Where this process keeps its files, and the one-value text files among them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "base/path.h"
#include "platform/secrets.h"

namespace tulm {

inline constexpr std::string_view PRODUCT_NAME = "OSKA TULM";
inline constexpr std::string_view DATA_FOLDER_NAME = "OSKATULM";

/// The variable's value, or the empty text.
[[nodiscard]] std::string env_or_empty(std::string_view name);

/// %APPDATA%\OSKATULM. Only a path: writers create the folder.
[[nodiscard]] Path data_dir();
[[nodiscard]] Path program_data_dir();

/// The folder that holds the machine's data folder: ProgramData, or the system variable `OSKATULM_DATA`. The installer
/// and the service both read that from the machine's environment, so that they find the same folder whatever
/// environment each was started with.
[[nodiscard]] Path machine_data_base();
/// For the service and the agent, once and before anything touches the data folder: moves it to `machine_data_base`
/// and turns `machine_mode` on.
void use_machine_data_folder();
/// True when the process runs for the machine, so that "the user" is whoever is signed in at the console.
[[nodiscard]] bool machine_mode();
/// The scope in which this process protects its secrets.
[[nodiscard]] platform::SecretScope secret_scope();

/// The trimmed text of a file in the data folder; none if it is missing, unreadable or not UTF-8.
[[nodiscard]] std::optional<std::string> read_setting(std::string_view file_name);
Result<> write_setting(std::string_view file_name, std::string_view value);

}  // namespace tulm
