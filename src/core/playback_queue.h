// The received sound that waits for the speakers. It evens out the network's jitter and keeps the delay short.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>

#include "platform/audio.h"

namespace tulm {

class PlaybackQueue {
public:
    using Buffer = std::array<int16_t, platform::AUDIO_BUFFER_SAMPLES>;

    /// 60 ms: what must be queued before playing starts, and what is kept of a backlog.
    static constexpr size_t LEAD_SAMPLES = 3 * platform::AUDIO_BUFFER_SAMPLES;
    static constexpr size_t MAX_BACKLOG_SAMPLES = platform::AUDIO_SAMPLE_RATE / 3;

    void append(std::span<const int16_t> samples);
    /// What to play now, if anything. Once the device has run dry, the lead has to build up again.
    [[nodiscard]] std::optional<Buffer> next_buffer(bool device_is_playing);

private:
    void keep_newest(size_t count);

    std::deque<int16_t> samples_;
};

}  // namespace tulm
