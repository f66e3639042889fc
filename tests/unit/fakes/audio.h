// The sound devices of the tests' PC. The microphone hears what a test gives it, and the speakers play at once.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "base/guarded.h"

namespace tulm::fakes {

struct Sound {
    bool has_microphone = true;
    bool has_speakers = true;
    /// While set, opening a device blocks.
    bool opening_hangs = false;
    int open_devices = 0;
    int closed_devices = 0;

    std::deque<std::vector<int16_t>> recorded;
    std::vector<int16_t> played;
};

[[nodiscard]] Watched<Sound>& sound();

}  // namespace tulm::fakes
