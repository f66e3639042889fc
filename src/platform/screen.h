// The monitors, and the two ways to take their picture: desktop duplication, and a GDI copy that works everywhere.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "base/error.h"
#include "base/geometry.h"
#include "base/time.h"
#include "platform/pixels.h"

namespace tulm::platform {

enum class MonitorHandle : uintptr_t {};

/// In the system's order.
[[nodiscard]] Result<std::vector<MonitorHandle>> list_monitors();
[[nodiscard]] bool is_primary_monitor(MonitorHandle monitor);
/// In desktop pixels. Fails for a monitor that is gone.
[[nodiscard]] Result<Rect> monitor_position_and_size(MonitorHandle monitor);

/// Keeps its bitmap from one copy to the next.
class GdiCapture {
public:
    GdiCapture();
    GdiCapture(GdiCapture&&) noexcept;
    ~GdiCapture();

    /// The A bytes of the picture mean nothing.
    [[nodiscard]] Result<> capture_monitor_gdi(MonitorHandle monitor, const BgraSink& take);

private:
    struct State;
    std::unique_ptr<State> state_;
};

/// An open duplication of one monitor. After an error it is of no further use.
class DuplicationSession {
public:
    virtual ~DuplicationSession() = default;

    /// Waits for the monitor to present something new. False, without a call of `take`, if it did not.
    [[nodiscard]] virtual Result<bool> grab_duplication_frame(std::chrono::milliseconds timeout,
                                                              const BgraSink& take) = 0;
};

/// For the monitor whose top-left corner is at `origin`.
[[nodiscard]] Result<std::unique_ptr<DuplicationSession>> open_duplication(Point origin);

}  // namespace tulm::platform
