// Keeps the clipboard text of the two ends of a session alike.
#pragma once

#include <memory>
#include <stop_token>
#include <string>

#include "base/time.h"
#include "core/secure.h"

namespace tulm {

/// Remembers the last text seen or set, so that a received text is not sent straight back.
struct ClipboardSync;
using SharedClipboard = std::shared_ptr<ClipboardSync>;

/// Sends every text that is copied from now on, until `session_end` fires or a send fails.
[[nodiscard]] SharedClipboard start_clipboard_sync(std::stop_token session_end, SharedSender sender,
                                                   Duration poll_interval = 700ms);

/// For the thread that reads the session.
void apply_remote_clipboard(ClipboardSync& sync, const std::string& text);

}  // namespace tulm
