#include "host/capture_loop.h"

#include "base/thread.h"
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

}  // namespace

Result<> capture_stream_loop(const SharedSender& sender, bool viewer_v2, PicturesInFlight& in_flight,
                             CaptureSettings& settings, const std::stop_token& stop) {
    CaptureRounds rounds(TRY(monitor_by_index(0)), viewer_v2, settings);
    Instant due = Clock::now();
    while (in_flight.wait_for_room(stop)) {
        const Instant now = Clock::now();
        const Instant start = now - due <= TIMER_SLACK ? due : now;
        const CaptureRound round = TRY(rounds.run_round(start, now));
        if (!send_round(sender, in_flight, round)) break;

        const Instant end = Clock::now();
        due = std::max(start + round.length, end);
        sleep_unless_stopped(stop, due - end);
    }
    return {};
}

}  // namespace tulm
