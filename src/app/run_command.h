// `run`: one command on another PC, as if it ran here.
#pragma once

#include <string>
#include <string_view>

#include "base/error.h"
#include "base/time.h"
#include "core/protocol.h"

namespace tulm {

struct RunLimits {
    /// For the host to say that it runs commands, and for any one message until then.
    Duration feature_answer = 10s;
    Duration first_silence = 15s;
    /// Gives the command time to start before `OSKATULM_SCRIPT_INPUT` is typed into it.
    Duration input_delay = 2s;
    /// A minute more than a host lets a command run.
    Duration silence = 11min;
};

/// Passes the command's output through unchanged, and returns its exit code.
[[nodiscard]] Result<int> run_remote_script(std::string_view target, std::string_view password, std::string script,
                                            Shell shell, const RunLimits& limits = {});

}  // namespace tulm
