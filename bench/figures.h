// How a benchmark times its work and reports a figure. tests/lab/figures.py prints the same line.
#pragma once

#include <algorithm>
#include <chrono>
#include <concepts>
#include <cstdio>
#include <limits>
#include <string_view>

#include <benchmark/benchmark.h>
#include <fmt/core.h>

namespace tulm::bench {

/// Keeps the compiler from dropping work whose result is not used.
using benchmark::DoNotOptimize;

struct Target {
    bool is_minimum;
    double limit;
};

inline Target at_least(double limit) {
    return {true, limit};
}

inline Target at_most(double limit) {
    return {false, limit};
}

/// `detail` says what the figure was made from, such as the two times of a ratio.
inline void report(std::string_view name, double figure, std::string_view unit, Target target,
                   std::string_view detail = {}) {
    const bool met = target.is_minimum ? figure >= target.limit : figure <= target.limit;
    const auto measured = fmt::format("{:.2f} {}", figure, unit) + (detail.empty() ? "" : fmt::format(" ({})", detail));
    const auto wanted = fmt::format("at {} {:g} {}", target.is_minimum ? "least" : "most", target.limit, unit);
    fmt::print("{:<18} {:<64} {:<28} {}\n", name, measured, wanted, met ? "ok" : "short");
    std::fflush(stdout);
}

/// The seconds that one call takes.
double seconds_of(std::invocable auto&& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    benchmark::ClobberMemory();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

/// The seconds of the quickest of several calls: the one that the rest of the machine disturbed least.
double best_seconds_of(int calls, std::invocable auto&& work) {
    double best = std::numeric_limits<double>::infinity();
    for (int call = 0; call < calls; ++call) best = std::min(best, seconds_of(work));
    return best;
}

}  // namespace tulm::bench
