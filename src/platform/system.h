// This process and its surroundings: arguments, environment, well-known places, the local time and message boxes.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/path.h"

namespace tulm::platform {

/// Makes the process aware of each monitor's own scale. It must have no window yet.
void become_dpi_aware();
/// Loads the DLLs of Direct3D, which screen capture uses later, while the process has only its first thread.
void load_direct3d();
/// Ends the process at once, without running destructors under threads that are still at work.
[[noreturn]] void exit_process(int code);

/// Without the program's own path.
[[nodiscard]] std::vector<std::string> arguments();
[[nodiscard]] Result<Path> program_path();
[[nodiscard]] uint32_t process_id();

/// None when it is unset or not valid Unicode.
[[nodiscard]] std::optional<std::string> env_var(std::string_view name);
/// For the variables that switch something on by being there: whatever the value, empty or not valid Unicode.
[[nodiscard]] bool env_var_is_set(std::string_view name);
/// A variable of the machine's environment, the system variables from which Windows makes a service's environment,
/// read where Windows keeps them rather than from this process's environment, which may be a user's or older. None
/// when it is unset, not plain text (one that names other variables would be expanded differently by each reader), or
/// not valid Unicode.
[[nodiscard]] std::optional<std::string> machine_env_var(std::string_view name);
void set_env_var(std::string_view name, std::string_view value);
void remove_env_var(std::string_view name);

[[nodiscard]] Path windows_folder();
[[nodiscard]] Path temp_folder();

struct LocalTime {
    int year, month, day, hour, minute, second;
};
[[nodiscard]] LocalTime local_time();

enum class ReadingOrder { LeftToRight, RightToLeft };

/// Returns when the user has closed the box.
void error_box(std::string_view caption, std::string_view text, ReadingOrder order);

}  // namespace tulm::platform
