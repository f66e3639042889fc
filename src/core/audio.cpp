#include "core/audio.h"

#include <utility>

#include "base/channel.h"
#include "base/thread.h"
#include "core/playback_queue.h"
#include "media/adpcm.h"
#include "platform/audio.h"

namespace tulm {
namespace {

using platform::Microphone;
using platform::Speakers;

constexpr Duration DEVICE_POLL_INTERVAL = 4ms;

/// Opens a device on a new thread, which then calls `serve(device)` until it is stopped, pausing whenever that finds
/// nothing to do. None if the device did not open in time; should it open later, it is closed again at once.
template <typename Device, typename Serve>
std::optional<StopOnDrop> start_device_thread(Duration open_limit, Serve serve) {
    StopOnDrop thread;
    const auto report = std::make_shared<Channel<bool>>();
    spawn_detached([report, stop = thread.token(), serve = std::move(serve)] {
        auto device = Device::open();
        report->send(device.has_value());
        while (device && !stop.stop_requested()) {
            if (!serve(*device)) sleep_unless_stopped(stop, DEVICE_POLL_INTERVAL);
        }
    });
    if (!report->receive(Clock::now() + open_limit).value_or(false)) return std::nullopt;
    return thread;
}

bool play_queued(Speakers& speakers, Guarded<PlaybackQueue>& samples) {
    const size_t busy = speakers.busy_buffers();
    if (busy == Speakers::BUFFER_COUNT) return false;
    const auto buffer = samples.lock()->next_buffer(busy > 0);
    if (buffer) speakers.play(*buffer);
    return buffer.has_value();
}

bool send_recorded(Microphone& microphone, const SharedSender& sender, const std::atomic<bool>& mute) {
    const auto samples = microphone.take_recorded();
    if (samples && !samples->empty() && !mute) send_message(sender, Voice{adpcm_encode(*samples)});
    return samples.has_value();
}

}  // namespace

StopOnDrop& StopOnDrop::operator=(StopOnDrop&& other) noexcept {
    std::exchange(source_, std::move(other.source_)).request_stop();
    return *this;
}

VoiceCall start_speakers(Duration open_limit) {
    const auto samples = std::make_shared<Guarded<PlaybackQueue>>();
    const auto speaker_thread = [samples](Speakers& speakers) { return play_queued(speakers, *samples); };

    VoiceCall call;
    if (auto stop = start_device_thread<Speakers>(open_limit, speaker_thread)) {
        call.speakers = VoiceCall::Playback{samples, std::move(*stop)};
    }
    return call;
}

bool start_microphone(VoiceCall& call, SharedSender sender, Duration open_limit) {
    if (call.microphone_stop) return true;
    const auto microphone_thread = [sender = std::move(sender), mute = call.mute](Microphone& microphone) {
        return send_recorded(microphone, sender, *mute);
    };
    call.microphone_stop = start_device_thread<Microphone>(open_limit, microphone_thread);
    return call.microphone_stop.has_value();
}

void adpcm_decode_packet(const VoiceCall& call, ByteView packet) {
    if (!call.speakers) return;
    // A packet holds 20 ms as this program sends it, but a peer may send 64 MiB of codes. Of those the queue keeps
    // only the newest samples, so a piece at a time needs no more room than that.
    adpcm_decode_in_pieces(packet, PlaybackQueue::MAX_BACKLOG_SAMPLES,
                           [&](std::span<const int16_t> samples) { call.speakers->samples->lock()->append(samples); });
}

}  // namespace tulm
