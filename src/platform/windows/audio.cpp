#include "platform/audio.h"

#include <algorithm>
#include <array>
#include <atomic>

#include "platform/windows/win32.h"

#include <mmsystem.h>

namespace tulm::platform {
namespace {

constexpr size_t MICROPHONE_BUFFER_COUNT = 6;

constexpr WAVEFORMATEX FORMAT{
    .wFormatTag = WAVE_FORMAT_PCM,
    .nChannels = 1,
    .nSamplesPerSec = AUDIO_SAMPLE_RATE,
    .nAvgBytesPerSec = AUDIO_SAMPLE_RATE * sizeof(int16_t),
    .nBlockAlign = sizeof(int16_t),
    .wBitsPerSample = 16,
};

/// The device keeps its address, so it cannot move.
struct WaveBuffer {
    WaveBuffer() = default;
    WaveBuffer(const WaveBuffer&) = delete;
    WaveBuffer& operator=(const WaveBuffer&) = delete;

    /// The device's own thread sets the flag.
    [[nodiscard]] bool is_done() { return (std::atomic_ref(header.dwFlags).load() & WHDR_DONE) != 0; }

    std::array<int16_t, AUDIO_BUFFER_SAMPLES> samples{};
    WAVEHDR header{.lpData = reinterpret_cast<char*>(samples.data()), .dwBufferLength = sizeof(samples)};
};

Result<> check_opened(MMRESULT result) {
    if (result != MMSYSERR_NOERROR) return fail("could not open the sound device (error {})", result);
    return {};
}

}  // namespace

struct Microphone::State {
    ~State() {
        if (!device) return;
        waveInReset(device);
        for (WaveBuffer& buffer : buffers) waveInUnprepareHeader(device, &buffer.header, sizeof(WAVEHDR));
        waveInClose(device);
    }

    HWAVEIN device = nullptr;
    std::array<WaveBuffer, MICROPHONE_BUFFER_COUNT> buffers;
    /// The device fills the buffers in turn.
    size_t next = 0;
};

Result<Microphone> Microphone::open() {
    auto state = std::make_unique<State>();
    TRY(check_opened(waveInOpen(&state->device, WAVE_MAPPER, &FORMAT, 0, 0, CALLBACK_NULL)));
    for (WaveBuffer& buffer : state->buffers) {
        waveInPrepareHeader(state->device, &buffer.header, sizeof(WAVEHDR));
        waveInAddBuffer(state->device, &buffer.header, sizeof(WAVEHDR));
    }
    waveInStart(state->device);
    return Microphone(std::move(state));
}

Microphone::Microphone(std::unique_ptr<State> state) : state_(std::move(state)) {}
Microphone::Microphone(Microphone&&) noexcept = default;
Microphone::~Microphone() = default;

std::optional<std::vector<int16_t>> Microphone::take_recorded() {
    WaveBuffer& buffer = state_->buffers[state_->next];
    if (!buffer.is_done()) return std::nullopt;
    const size_t count = std::min(buffer.header.dwBytesRecorded / sizeof(int16_t), buffer.samples.size());
    std::vector<int16_t> samples(buffer.samples.begin(), buffer.samples.begin() + count);

    buffer.header.dwFlags &= ~WHDR_DONE;
    buffer.header.dwBytesRecorded = 0;
    waveInAddBuffer(state_->device, &buffer.header, sizeof(WAVEHDR));
    state_->next = (state_->next + 1) % state_->buffers.size();
    return samples;
}

struct Speakers::State {
    ~State() {
        if (!device) return;
        waveOutReset(device);
        for (WaveBuffer& buffer : buffers) waveOutUnprepareHeader(device, &buffer.header, sizeof(WAVEHDR));
        waveOutClose(device);
    }

    HWAVEOUT device = nullptr;
    std::array<WaveBuffer, BUFFER_COUNT> buffers;
};

Result<Speakers> Speakers::open() {
    auto state = std::make_unique<State>();
    TRY(check_opened(waveOutOpen(&state->device, WAVE_MAPPER, &FORMAT, 0, 0, CALLBACK_NULL)));
    for (WaveBuffer& buffer : state->buffers) {
        waveOutPrepareHeader(state->device, &buffer.header, sizeof(WAVEHDR));
        buffer.header.dwFlags |= WHDR_DONE;
    }
    return Speakers(std::move(state));
}

Speakers::Speakers(std::unique_ptr<State> state) : state_(std::move(state)) {}
Speakers::Speakers(Speakers&&) noexcept = default;
Speakers::~Speakers() = default;

size_t Speakers::busy_buffers() const {
    return BUFFER_COUNT - std::ranges::count_if(state_->buffers, &WaveBuffer::is_done);
}

void Speakers::play(std::span<const int16_t, AUDIO_BUFFER_SAMPLES> samples) {
    const auto buffer = std::ranges::find_if(state_->buffers, &WaveBuffer::is_done);
    if (buffer == state_->buffers.end()) return;
    std::ranges::copy(samples, buffer->samples.begin());
    buffer->header.dwFlags &= ~WHDR_DONE;
    // A buffer that the device refused would otherwise count as busy for ever.
    if (waveOutWrite(state_->device, &buffer->header, sizeof(WAVEHDR)) != MMSYSERR_NOERROR) {
        buffer->header.dwFlags |= WHDR_DONE;
    }
}

}  // namespace tulm::platform
