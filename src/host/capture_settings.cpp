#include "host/capture_settings.h"

namespace tulm {
namespace {

constexpr uint32_t MAX_IN_FLIGHT = 2;

}  // namespace

void AppliedInput::note(Instant now) {
    seen_.update([&](Seen& seen) {
        ++seen.count;
        seen.last = now;
    });
}

void AppliedInput::wait_for_more(uint64_t count, Instant deadline, const std::stop_token& stop) {
    const std::stop_callback wake(stop, [this] { seen_.update([](Seen&) {}); });
    seen_.wait([&](const Seen& seen) { return seen.count > count || stop.stop_requested(); }, deadline);
}

void PicturesInFlight::add() {
    count_.update([](uint32_t& count) { ++count; });
}

void PicturesInFlight::acknowledge() {
    count_.update([](uint32_t& count) {
        if (count > 0) --count;
    });
}

bool PicturesInFlight::wait_for_room(const std::stop_token& stop) {
    const std::stop_callback wake(stop, [this] { count_.update([](uint32_t) {}); });
    count_.wait([&](uint32_t count) { return count < MAX_IN_FLIGHT || stop.stop_requested(); });
    return !stop.stop_requested();
}

}  // namespace tulm
