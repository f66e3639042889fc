// Streams the screen to one viewer, about twenty times a second.
#pragma once

#include <stop_token>

#include "core/secure.h"
#include "host/capture_settings.h"
#include "host/round_pacing.h"

namespace tulm {

/// Runs until `stop` is requested or a send fails, which both are success, or until capturing or coding fails. Every
/// wait ends with the stop but a blocked send: whoever requests it also shuts the connection down.
[[nodiscard]] Result<> capture_stream_loop(const SharedSender& sender, bool viewer_v2, PicturesInFlight& in_flight,
                                           CaptureSettings& settings, const std::stop_token& stop,
                                           const RoundPacing& pacing = {});

}  // namespace tulm
