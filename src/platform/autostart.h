// The current user's Run key, whose values Windows starts at sign-in. Each call says whether it succeeded.
#pragma once

#include <string_view>

namespace tulm::platform {

[[nodiscard]] bool has_run_value(std::string_view name);
bool set_run_value(std::string_view name, std::string_view command_line);
/// False also when there was no such value.
bool remove_run_value(std::string_view name);

}  // namespace tulm::platform
