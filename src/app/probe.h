// `probe`: how fast a session comes up and how much picture data it carries. The `OSKATULM_PROBE_` variables make it
// try video, another screen, a call and drawing, and save what it saw.
#pragma once

#include <string_view>

#include "base/error.h"
#include "base/time.h"

namespace tulm {

[[nodiscard]] Result<> run_probe(std::string_view target, std::string_view password, Duration watch_time = 15s);

}  // namespace tulm
