// When the capture rounds of a session begin: a period apart, but sooner while the viewer waits to see its input
// answered.
#pragma once

#include <optional>

#include "base/time.h"

namespace tulm {

/// From the start of one round to the start of the next: twenty pictures a second.
inline constexpr Duration ROUND_PERIOD = 50ms;

struct RoundPacing {
    Duration period = ROUND_PERIOD;
    /// From an input to the first look at its answer. The input has only been queued for the program, which needs a
    /// moment to draw, and a copy of the screen meanwhile would slow it down and find nothing new.
    Duration input_delay = 8ms;
    /// The least time between the starts of two rounds, also when input is waiting: a frame of a 60 Hz screen.
    Duration input_gap = 16ms;
    /// How long after an input the rounds keep coming at that gap, as long as none of them has had a new picture to
    /// send. A program that takes longer is seen at the period.
    Duration input_patience = 100ms;
};

/// When the round after one that began at `start` and asked for `length` begins. `unanswered` is the time of the
/// latest press, release, key or wheel turn that no new picture has followed yet.
[[nodiscard]] Instant next_round_start(Instant start, Duration length, std::optional<Instant> unanswered,
                                       const RoundPacing& pacing = {});

}  // namespace tulm
