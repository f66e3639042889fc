#include "host/round_pacing.h"

#include <algorithm>

namespace tulm {

Instant next_round_start(Instant start, Duration length, std::optional<Instant> unanswered, const RoundPacing& pacing) {
    const Instant paced = start + length;
    if (!unanswered || start - *unanswered > pacing.input_patience) return paced;
    return std::min(paced, std::max(start + pacing.input_gap, *unanswered + pacing.input_delay));
}

}  // namespace tulm
