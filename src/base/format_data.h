// Unicode's format characters (general category Cf): invisible, yet they change how the text around them shows.
// tools/make_format_data.py writes the table.
#pragma once

#include <span>

#include "base/case_data.h"

namespace tulm::format_data {

/// Sorted, and no two overlap.
[[nodiscard]] std::span<const case_data::CharRange> format_characters();

}  // namespace tulm::format_data
