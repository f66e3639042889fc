#include "host/capture_loop.h"

#include <optional>

#include "host/capture_rounds.h"
#include "host/monitors.h"

namespace tulm {
namespace {

/// Windows ends a wait only at a tick of its timer, up to 16 ms late. A round that begins that little after its time
/// counts as punctual, or the delays would add up and leave 16 rounds a second instead of 20.
constexpr Duration TIMER_SLACK = 20ms;

bool send_round(const SharedSender& sender, PicturesInFlight& in_flight, const CaptureRound& round) {
    if (round.monitors && !send_message(sender, *round.monitors)) return false;
    if (!round.picture) return true;
    in_flight.add();
    return send_message(sender, *round.picture);
}

/// The latest of the viewer's input that no new picture has followed yet.
class UnansweredInput {
public:
    explicit UnansweredInput(const AppliedInput& input) : input_(input) {}

    /// Takes in what was noted since the last look.
    void look() {
        const AppliedInput::Seen seen = input_.load();
        if (seen.count == count_) return;
        count_ = seen.count;
        latest_ = seen.last;
    }

    /// A picture went out that was taken after the last look.
    void answered() { latest_.reset(); }

    [[nodiscard]] uint64_t count() const { return count_; }
    [[nodiscard]] std::optional<Instant> latest() const { return latest_; }

private:
    const AppliedInput& input_;
    uint64_t count_ = 0;
    std::optional<Instant> latest_;
};

/// Until the round after one that began at `start`, which input can bring forward, and returns when that round was due.
/// None if a stop was requested.
std::optional<Instant> wait_for_next_round(AppliedInput& applied, UnansweredInput& input, Instant start,
                                           Duration length, const RoundPacing& pacing, const std::stop_token& stop) {
    for (;;) {
        input.look();
        const Instant next = next_round_start(start, length, input.latest(), pacing);
        if (stop.stop_requested()) return std::nullopt;
        if (Clock::now() >= next) return next;
        applied.wait_for_more(input.count(), next, stop);
    }
}

}  // namespace

Result<> capture_stream_loop(const SharedSender& sender, bool viewer_v2, PicturesInFlight& in_flight,
                             CaptureSettings& settings, const std::stop_token& stop, const RoundPacing& pacing) {
    CaptureRounds rounds(TRY(monitor_by_index(0)), viewer_v2, settings, machine_mode(), pacing.period);
    UnansweredInput input(settings.input);
    Instant due = Clock::now();
    while (in_flight.wait_for_room(stop)) {
        const Instant now = Clock::now();
        const Instant start = now - due <= TIMER_SLACK ? due : now;
        input.look();  // What was applied until now may show in this round's picture.
        const CaptureRound round = TRY(rounds.run_round(start, now));
        if (!send_round(sender, in_flight, round)) break;
        if (round.picture) input.answered();

        const Instant end = Clock::now();
        const auto next = wait_for_next_round(settings.input, input, start, round.length, pacing, stop);
        if (!next) break;
        due = std::max(*next, end);
    }
    return {};
}

}  // namespace tulm
