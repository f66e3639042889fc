// A run of session messages, as the viewer's state machines return them for sending.
#pragma once

#include <vector>

#include "core/protocol.h"

namespace tulm {

using Messages = std::vector<SessionMessage>;

inline void append(Messages& messages, const Messages& more) {
    messages.insert(messages.end(), more.begin(), more.end());
}

}  // namespace tulm
