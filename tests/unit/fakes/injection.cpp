#include "fakes/injection.h"

#include <array>
#include <utility>

#include <fmt/core.h>

namespace tulm::fakes {

Guarded<std::vector<std::string>>& injected() {
    static auto& lines = *new Guarded<std::vector<std::string>>;
    return lines;
}

Guarded<std::set<uint16_t>>& keys_down() {
    static auto& keys = *new Guarded<std::set<uint16_t>>;
    return keys;
}

Guarded<std::set<platform::InjectedButton>>& buttons_down() {
    static auto& buttons = *new Guarded<std::set<platform::InjectedButton>>;
    return buttons;
}

}  // namespace tulm::fakes

namespace tulm::platform {
namespace {

void note(std::string line) {
    fakes::injected().lock()->push_back(std::move(line));
}

}  // namespace

/// Two monitors of 1920 x 1080, the second to the left of the primary one.
Rect virtual_screen() {
    return {-1920, 0, 3840, 1080};
}

void send_pointer_move(Point absolute) {
    note(fmt::format("move {} {}", absolute.x, absolute.y));
}

void send_pointer_button(InjectedButton button, bool down) {
    constexpr std::array NAMES{"left", "right", "middle"};
    note(fmt::format("{} {}", NAMES.at(std::to_underlying(button)), down ? "down" : "up"));
}

void send_wheel(int delta) {
    note(fmt::format("wheel {}", delta));
}

void send_key(uint16_t virtual_key, bool down, bool extended) {
    note(fmt::format("{}key {} {}", extended ? "extended " : "", virtual_key, down ? "down" : "up"));
}

bool key_is_down(uint16_t virtual_key) {
    return fakes::keys_down().lock()->contains(virtual_key);
}

bool button_is_down(InjectedButton button) {
    return fakes::buttons_down().lock()->contains(button);
}

void lock_workstation() {
    note("lock");
}

}  // namespace tulm::platform
