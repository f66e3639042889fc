// What the home window asks of the desktop beyond its own window: other programs' windows and the web browser.
#pragma once

#include <cstdint>
#include <string_view>

namespace tulm::platform {

/// Brings the first visible top-level window of that process that has no owner to the front, restoring it from the
/// task bar. False if the process has no such window.
bool raise_process_window(uint32_t process_id);

/// Opens the page in the user's browser, without waiting for it. A failure is not reported.
void open_web_page(std::string_view url);

}  // namespace tulm::platform
