// The order of version texts such as "0.11.4".
#pragma once

#include <string_view>

namespace tulm {

/// Compares number by number; a piece that is no number counts as 0, and of two that agree the longer is newer.
[[nodiscard]] bool is_newer_version(std::string_view candidate, std::string_view current);

}  // namespace tulm
