// Spreading the work on one picture over a few threads.
#pragma once

#include <algorithm>
#include <array>
#include <system_error>
#include <thread>

namespace tulm {

inline constexpr int MAX_BANDS = 4;

/// Cuts the numbers below `count` into bands that each start at a multiple of `step`, and runs `work(first, end)` on
/// all of them side by side. The calling thread takes the first band, and any for which no thread can be started.
void run_in_bands(int count, int step, const auto& work) {
    const int per_band = std::max(1, (count + MAX_BANDS * step - 1) / (MAX_BANDS * step)) * step;
    std::array<std::jthread, MAX_BANDS> workers;
    for (int first = per_band; first < count; first += per_band) {
        const int end = std::min(first + per_band, count);
        try {
            workers[first / per_band] = std::jthread(work, first, end);
        } catch (const std::system_error&) {
            work(first, end);
        }
    }
    work(0, std::min(per_band, count));
}

}  // namespace tulm
