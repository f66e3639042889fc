#include "fakes/screen.h"

#include <algorithm>
#include <utility>

#include "platform/thread_desktop.h"

namespace tulm::fakes {

Guarded<Screen>& screen() {
    static auto& instance = *new Guarded<Screen>;
    return instance;
}

}  // namespace tulm::fakes

namespace tulm::platform {
namespace {

using fakes::Duplication;
using fakes::screen;

Result<fakes::Monitor> find_monitor(MonitorHandle handle) {
    const auto state = screen().lock();
    const uintptr_t index = std::to_underlying(handle) - state->first_handle;
    if (index >= state->monitors.size()) return fail("invalid monitor handle");
    return state->monitors[index];
}

/// As from Windows, the rows are padded and the A bytes are zero.
void show(const fakes::Monitor& monitor, const BgraSink& take) {
    const size_t row_length = monitor.area.width + 3;
    std::vector<uint32_t> pixels(row_length * monitor.area.height, monitor.colour);
    for (const Point dot : monitor.white_dots) pixels[dot.y * row_length + dot.x] = 0xFFFFFF;
    take({reinterpret_cast<const uint8_t*>(pixels.data()), monitor.area.size(), row_length * BgraView::PIXEL_SIZE});
}

class FakeDuplication final : public DuplicationSession {
public:
    explicit FakeDuplication(size_t monitor_index) : monitor_index_(monitor_index) {}

    Result<bool> grab_duplication_frame(std::chrono::milliseconds timeout, const BgraSink& take) override {
        const auto state = screen().lock();
        state->last_timeout = timeout;
        if (state->duplication == Duplication::Lost) return fail("access lost");
        if (std::exchange(state->duplication, Duplication::Idle) != Duplication::Presented) return false;
        show(state->monitors.at(monitor_index_), take);
        return true;
    }

private:
    size_t monitor_index_;
};

}  // namespace

Result<std::vector<MonitorHandle>> list_monitors() {
    const auto state = screen().lock();
    if (state->listing_fails) return fail("no display");
    std::vector<MonitorHandle> handles;
    for (size_t i = 0; i < state->monitors.size(); ++i) handles.push_back(MonitorHandle{state->first_handle + i});
    return handles;
}

bool is_primary_monitor(MonitorHandle monitor) {
    const auto found = find_monitor(monitor);
    return found && found->primary;
}

Result<Rect> monitor_position_and_size(MonitorHandle monitor) {
    return TRY(find_monitor(monitor)).area;
}

struct GdiCapture::State {};

GdiCapture::GdiCapture() = default;
GdiCapture::GdiCapture(GdiCapture&&) noexcept = default;
GdiCapture::~GdiCapture() = default;

Result<> GdiCapture::capture_monitor_gdi(MonitorHandle monitor, const BgraSink& take) {
    const fakes::Monitor found = TRY(find_monitor(monitor));
    if (found.copy_fails) return fail("access denied");
    ++screen().lock()->gdi_copies;
    show(found, take);
    return {};
}

Result<std::unique_ptr<DuplicationSession>> open_duplication(Point origin) {
    const auto state = screen().lock();
    state->duplication_attempts.push_back(origin);
    const auto& monitors = state->monitors;
    const auto found = std::ranges::find(monitors, origin, [](const auto& at) { return Point{at.area.x, at.area.y}; });
    if (state->duplication == Duplication::Unsupported || found == monitors.end()) return fail("not supported");
    return std::make_unique<FakeDuplication>(found - monitors.begin());
}

struct ThreadDesktop::State {};

ThreadDesktop::ThreadDesktop() = default;
ThreadDesktop::ThreadDesktop(ThreadDesktop&&) noexcept = default;
ThreadDesktop::~ThreadDesktop() = default;

void ThreadDesktop::switch_to_input_desktop() {
    ++screen().lock()->desktop_switches;
}

}  // namespace tulm::platform
