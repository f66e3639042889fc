// What the message loop and the capture loop of one session tell each other.
#pragma once

#include <atomic>
#include <stop_token>

#include "base/geometry.h"
#include "base/guarded.h"
#include "core/protocol.h"

namespace tulm {

/// The viewer's presses, releases, keys and wheel turns as the message loop applies them, so that the capture loop can
/// show their answer without waiting out its round.
class AppliedInput {
public:
    struct Seen {
        /// How many so far.
        uint64_t count = 0;
        Instant last{};
    };

    void note(Instant now = Clock::now());
    [[nodiscard]] Seen load() const { return seen_.load(); }
    /// Waits until more than `count` were noted, the deadline has come or a stop was requested.
    void wait_for_more(uint64_t count, Instant deadline, const std::stop_token& stop);

private:
    Watched<Seen> seen_;
};

struct CaptureSettings {
    /// The part of the desktop that the viewer sees. The capture loop writes it.
    Guarded<Rect> shared_rect{Rect{0, 0, 1, 1}};
    /// A monitor's index, which may be too large, or `ALL_SCREENS`.
    std::atomic<uint8_t> selection = 0;
    /// Never above `QualityLevel::Best`.
    std::atomic<QualityLevel> quality = QualityLevel::Balanced;
    /// The capture loop clears it when it gets no encoder.
    std::atomic<bool> video = false;
    std::atomic<bool> key_frame_request = false;
    AppliedInput input;
};

/// Counts the pictures that the viewer has not acknowledged yet, so that a slow link gets fewer and not later ones.
class PicturesInFlight {
public:
    void add();
    /// For an `Ack`. One too many changes nothing.
    void acknowledge();
    /// Waits until fewer than two are on their way. False if a stop was requested.
    [[nodiscard]] bool wait_for_room(const std::stop_token& stop);

private:
    Watched<uint32_t> count_;
};

}  // namespace tulm
