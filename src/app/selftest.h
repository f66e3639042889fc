// `selftest`: one whole session with another PC, covering its identity, chat, the best picture quality and a file
// transfer. `OSKATULM_TEST_BLANK` adds the blank screen, and `OSKATULM_TEST_SHOT` a screenshot.
#pragma once

#include <string_view>

#include "base/error.h"
#include "base/path.h"
#include "base/time.h"

namespace tulm {

struct SelftestLimits {
    Duration best_picture = 10s;
    /// For the blank screen to appear, and then for a picture taken behind it.
    Duration blank_delay = 1500ms;
    Duration hidden_picture = 5s;
    /// For the host to take in what was sent last and hang up.
    Duration closing = 30s;
};

/// Fails if `file` could not be sent.
[[nodiscard]] Result<> run_selftest(std::string_view target, std::string_view password, const Path& file,
                                    const SelftestLimits& limits = {});

}  // namespace tulm
