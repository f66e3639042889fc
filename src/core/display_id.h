// How an ID or an address that the user typed is shown.
#pragma once

#include <string>
#include <string_view>

namespace tulm {

/// Nine digits, with white space anywhere, in their three groups. Anything else exactly as it is.
[[nodiscard]] std::string display_id(std::string_view typed);

}  // namespace tulm
