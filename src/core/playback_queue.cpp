#include "core/playback_queue.h"

#include <algorithm>

namespace tulm {

void PlaybackQueue::append(std::span<const int16_t> samples) {
    samples_.insert(samples_.end(), samples.begin(), samples.end());
    // A stalled device must not let the queue grow without end. The one extra sample marks the backlog as too long.
    keep_newest(MAX_BACKLOG_SAMPLES + 1);
}

std::optional<PlaybackQueue::Buffer> PlaybackQueue::next_buffer(bool device_is_playing) {
    if (samples_.size() > MAX_BACKLOG_SAMPLES) keep_newest(LEAD_SAMPLES);

    Buffer buffer;
    if (samples_.size() < (device_is_playing ? buffer.size() : LEAD_SAMPLES)) return std::nullopt;
    std::copy_n(samples_.begin(), buffer.size(), buffer.begin());
    keep_newest(samples_.size() - buffer.size());
    return buffer;
}

void PlaybackQueue::keep_newest(size_t count) {
    if (samples_.size() > count) samples_.erase(samples_.begin(), samples_.end() - static_cast<ptrdiff_t>(count));
}

}  // namespace tulm
