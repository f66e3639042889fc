// The text on the clipboard, which is opened anew for every call.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tulm::platform {

/// None if it holds no text, or if another program keeps it open.
[[nodiscard]] std::optional<std::string> clipboard_text();
bool set_clipboard_text(std::string_view text);

}  // namespace tulm::platform
