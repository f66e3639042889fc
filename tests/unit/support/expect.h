// Assertions about results, and about things that other threads make true.
#pragma once

#include <stdexcept>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "base/error.h"
#include "base/time.h"

namespace tulm::test {

/// How long a test waits for something that must happen. Only a failing test waits that long.
inline constexpr Duration PATIENCE = 30s;

[[nodiscard]] inline Instant patiently() {
    return Clock::now() + PATIENCE;
}

/// The value of a result that must be a success; a failure ends the test with its text.
template <typename T>
T must(Result<T> result) {
    if (!result) throw std::runtime_error(result.error().full_text());
    return detail::take_value(result);
}

/// The full text of a result's error, for comparing; "no error" for a success.
template <typename T>
[[nodiscard]] std::string error_text(const Result<T>& result) {
    return result ? "no error" : result.error().full_text();
}

/// `EXPECT_TRUE(eventually([&] { return feed->lock()->events.size() == 2; }))`
[[nodiscard]] bool eventually(auto condition) {
    for (const Instant deadline = patiently(); Clock::now() < deadline; std::this_thread::sleep_for(2ms)) {
        if (condition()) return true;
    }
    return false;
}

}  // namespace tulm::test
