// One side of a voice call: a thread that plays what the peer sends, and one that sends what the microphone hears.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <stop_token>

#include "base/bytes.h"
#include "base/guarded.h"
#include "base/time.h"
#include "core/secure.h"

namespace tulm {

class PlaybackQueue;

/// A device that takes longer to open counts as missing.
inline constexpr Duration AUDIO_OPEN_LIMIT = 5s;

/// Tells a thread to stop when it is destroyed or overwritten, without waiting for it.
class StopOnDrop {
public:
    StopOnDrop() = default;
    StopOnDrop(StopOnDrop&&) noexcept = default;
    StopOnDrop& operator=(StopOnDrop&& other) noexcept;
    ~StopOnDrop() { source_.request_stop(); }

    [[nodiscard]] std::stop_token token() const { return source_.get_token(); }

private:
    std::stop_source source_;
};

/// Destroying it ends the call and closes its devices.
struct VoiceCall {
    struct Playback {
        std::shared_ptr<Guarded<PlaybackQueue>> samples;
        StopOnDrop speaker_stop;
    };

    /// While set, what the microphone hears is not sent.
    std::shared_ptr<std::atomic<bool>> mute = std::make_shared<std::atomic<bool>>(false);
    /// None on a PC without speakers.
    std::optional<Playback> speakers;
    std::optional<StopOnDrop> microphone_stop;
};

/// A new call that only listens.
[[nodiscard]] VoiceCall start_speakers(Duration open_limit = AUDIO_OPEN_LIMIT);
/// True if the microphone is on now, also when it already was.
[[nodiscard]] bool start_microphone(VoiceCall& call, SharedSender sender, Duration open_limit = AUDIO_OPEN_LIMIT);
/// Queues the payload of a `Voice` message for playing.
void adpcm_decode_packet(const VoiceCall& call, ByteView packet);

}  // namespace tulm
