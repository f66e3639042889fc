#include "fakes/audio.h"

#include "platform/audio.h"

namespace tulm {

using fakes::Sound;
using fakes::sound;

Watched<Sound>& fakes::sound() {
    static auto& state = *new Watched<Sound>;
    return state;
}

namespace platform {
namespace {

struct OpenDevice {
    OpenDevice() {
        sound().update([](Sound& state) { ++state.open_devices; });
    }
    ~OpenDevice() {
        sound().update([](Sound& state) {
            --state.open_devices;
            ++state.closed_devices;
        });
    }
};

Result<> find_device(bool Sound::* present) {
    sound().wait([](const Sound& state) { return !state.opening_hangs; });
    if (!(sound().load().*present)) return fail("no such sound device");
    return {};
}

}  // namespace

struct Microphone::State : OpenDevice {};

Result<Microphone> Microphone::open() {
    TRY(find_device(&Sound::has_microphone));
    return Microphone(std::make_unique<State>());
}

Microphone::Microphone(std::unique_ptr<State> state) : state_(std::move(state)) {}
Microphone::Microphone(Microphone&&) noexcept = default;
Microphone::~Microphone() = default;

std::optional<std::vector<int16_t>> Microphone::take_recorded() {
    return sound().update([](Sound& state) -> std::optional<std::vector<int16_t>> {
        if (state.recorded.empty()) return std::nullopt;
        auto samples = std::move(state.recorded.front());
        state.recorded.pop_front();
        return samples;
    });
}

struct Speakers::State : OpenDevice {};

Result<Speakers> Speakers::open() {
    TRY(find_device(&Sound::has_speakers));
    return Speakers(std::make_unique<State>());
}

Speakers::Speakers(std::unique_ptr<State> state) : state_(std::move(state)) {}
Speakers::Speakers(Speakers&&) noexcept = default;
Speakers::~Speakers() = default;

size_t Speakers::busy_buffers() const {
    return 0;
}

void Speakers::play(std::span<const int16_t, AUDIO_BUFFER_SAMPLES> samples) {
    sound().update([&](Sound& state) { state.played.insert(state.played.end(), samples.begin(), samples.end()); });
}

}  // namespace platform
}  // namespace tulm
