// One session's capture, a round at a time: follow the viewer's choices, take a picture, and code what changed.
#pragma once

#include <optional>

#include "host/capture_settings.h"
#include "host/input_desktop.h"
#include "host/picture_coder.h"
#include "host/round_pacing.h"
#include "host/screen_source.h"

namespace tulm {

/// What to send, in this order, and when to go on.
struct CaptureRound {
    std::optional<Monitors> monitors;
    CodedPicture picture;
    /// From the start of this round to the start of the next, at the least.
    Duration length = ROUND_PERIOD;
};

class CaptureRounds {
public:
    CaptureRounds(platform::MonitorHandle first_monitor, bool viewer_v2, CaptureSettings& settings,
                  bool for_machine = machine_mode(), Duration period = ROUND_PERIOD);

    /// A round that was due at `start` and really begins at `now`. It may wait for the screen until its period is over.
    [[nodiscard]] Result<CaptureRound> run_round(Instant start, Instant now);

private:
    std::optional<Monitors> apply_selection();
    void apply_quality();
    Result<CodedPicture> code(Grabbed grabbed, bool video);

    bool viewer_v2_;
    CaptureSettings& settings_;
    Duration period_;
    std::optional<uint8_t> applied_selection_;
    QualityLevel applied_quality_;
    /// Before the source, so that the thread leaves a desktop only when nothing of that desktop is held any more.
    InputDesktopFollower desktop_;
    ScreenSource source_;
    PictureCoder coder_;
};

}  // namespace tulm
