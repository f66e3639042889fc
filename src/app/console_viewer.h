// What the commands that act as a viewer without a window have in common.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "core/secure.h"
#include "media/canvas.h"

namespace tulm {

/// None once the deadline has passed, whether the host is silent or never stops sending.
[[nodiscard]] Result<std::optional<SessionMessage>> read_before(SecureReader& reader, Instant deadline);

/// As the session window does, with nobody to ask: a PC seen for the first time is remembered, and one whose identity
/// changed is refused with the window's warning, in English. A PC that used to prove an identity and now proves none
/// has changed too.
[[nodiscard]] Result<> check_peer_identity(std::string_view peer_id, const std::optional<std::string>& fingerprint);

/// In the format that the file's extension names. Fails if no picture has arrived.
[[nodiscard]] Result<> save_screenshot(const FrameCanvas& canvas, std::string_view file);

}  // namespace tulm
