// Telling the user about an error in a message box, in the UI language where there is a text for it.
#pragma once

#include <string>
#include <string_view>

#include "base/error.h"

namespace tulm {

/// Returns when the user has closed the box.
void show_error_box(std::string_view text);

/// What a user should read about a failed connection; any other error as its full text.
[[nodiscard]] std::string connect_error_text(const Error& error);

}  // namespace tulm
