// The default microphone and speakers, with mono 16-bit sound. No call but `open` blocks; each device is polled by
// the one thread that opened it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "base/error.h"

namespace tulm::platform {

inline constexpr size_t AUDIO_SAMPLE_RATE = 16000;
/// 20 ms, which is also what one voice message carries.
inline constexpr size_t AUDIO_BUFFER_SAMPLES = 320;

/// Records for as long as it lives.
class Microphone {
public:
    [[nodiscard]] static Result<Microphone> open();

    Microphone(Microphone&&) noexcept;
    ~Microphone();

    /// The samples of the oldest buffer that the device has finished, if there is one.
    [[nodiscard]] std::optional<std::vector<int16_t>> take_recorded();

private:
    struct State;
    explicit Microphone(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

class Speakers {
public:
    static constexpr size_t BUFFER_COUNT = 4;

    [[nodiscard]] static Result<Speakers> open();

    Speakers(Speakers&&) noexcept;
    ~Speakers();

    /// How many buffers the device has yet to play out.
    [[nodiscard]] size_t busy_buffers() const;
    /// Dropped if all buffers are busy.
    void play(std::span<const int16_t, AUDIO_BUFFER_SAMPLES> samples);

private:
    struct State;
    explicit Speakers(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace tulm::platform
