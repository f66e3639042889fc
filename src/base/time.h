// The one clock that all waits and expiry rules use.
#pragma once

#include <chrono>

namespace tulm {

using namespace std::chrono_literals;

using Clock = std::chrono::steady_clock;
using Instant = Clock::time_point;
using Duration = Clock::duration;

/// A deadline that never comes.
inline constexpr Instant NEVER = Instant::max();

[[nodiscard]] inline double to_seconds(Duration duration) {
    return std::chrono::duration<double>(duration).count();
}

[[nodiscard]] inline int64_t to_milliseconds(Duration duration) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(duration).count();
}

}  // namespace tulm
