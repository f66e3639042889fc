// Starting threads and pausing them. Threads are told to end through `std::stop_source` and `std::stop_token`.
#pragma once

#include <functional>
#include <stop_token>

#include "base/time.h"

namespace tulm {

/// Runs `body` on a thread that nobody joins, so it must own, or share the ownership of, all that it uses.
void spawn_detached(std::move_only_function<void()> body);
/// For work that can be done without: false, where `spawn_detached` would end the process, if no thread can be had.
[[nodiscard]] bool try_spawn_detached(std::move_only_function<void()> body);

/// Sleeps, but wakes at once when a stop is requested. False if one was.
bool sleep_unless_stopped(const std::stop_token& stop, Duration duration);

[[noreturn]] void park_forever();

}  // namespace tulm
