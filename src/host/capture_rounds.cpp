#include "host/capture_rounds.h"

#include <algorithm>
#include <utility>

#include "host/monitors.h"

namespace tulm {
namespace {

constexpr Duration UNAVAILABLE_RETRY = 200ms;

}  // namespace

CaptureRounds::CaptureRounds(platform::MonitorHandle first_monitor, bool viewer_v2, CaptureSettings& settings,
                             bool for_machine, Duration period)
    : viewer_v2_(viewer_v2),
      settings_(settings),
      period_(period),
      applied_quality_(settings.quality),
      desktop_(for_machine),
      source_(first_monitor, for_machine),
      coder_(settings) {
    settings_.shared_rect.store(source_.area());
}

Result<CaptureRound> CaptureRounds::run_round(Instant start, Instant now) {
    CaptureRound round{.monitors = apply_selection(), .length = period_};
    apply_quality();
    const bool video = settings_.video;
    desktop_.follow_input_desktop(now);

    const auto patience = std::max(1ms, std::chrono::floor<std::chrono::milliseconds>(start + period_ - now));
    const Grabbed grabbed = TRY(source_.grab({now, patience, !coder_.has_previous()}, coder_.current_frame()));
    settings_.shared_rect.store(source_.area());
    round.picture = TRY(code(grabbed, video));

    const bool already_waited = grabbed == Grabbed::NoChange && !round.picture;
    const bool lost_video = video && !settings_.video;
    if (already_waited || lost_video) round.length = 0ms;
    if (grabbed == Grabbed::Unavailable) round.length = UNAVAILABLE_RETRY;
    return round;
}

std::optional<Monitors> CaptureRounds::apply_selection() {
    const uint8_t selection = settings_.selection;
    if (std::exchange(applied_selection_, selection) == selection) return std::nullopt;
    coder_.start_over();
    if (!source_.select(selection) || !viewer_v2_) return std::nullopt;
    return Monitors{static_cast<uint8_t>(monitor_count()), selection};
}

void CaptureRounds::apply_quality() {
    const QualityLevel quality = settings_.quality;
    if (std::exchange(applied_quality_, quality) != quality) coder_.start_over();
}

Result<CodedPicture> CaptureRounds::code(Grabbed grabbed, bool video) {
    switch (grabbed) {
        case Grabbed::NewPicture:
        case Grabbed::Copy:
            if (video) return coder_.code_as_video(applied_quality_, grabbed == Grabbed::NewPicture);
            return coder_.code_as_tiles(applied_quality_);
        case Grabbed::NoChange:
            if (video) return coder_.refresh_video(applied_quality_);
            break;
        case Grabbed::Unavailable: break;
    }
    return std::nullopt;
}

}  // namespace tulm
