#include "host/input.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <optional>
#include <ranges>

namespace tulm {
namespace {

constexpr auto EXTENDED_KEYS = std::to_array<uint16_t>({
    33, 34, 35, 36,      // Page Up, Page Down, End, Home
    37, 38, 39, 40,      // the arrows
    45, 46,              // Insert, Delete
    91, 92, 93,          // both Windows keys, Applications
    111, 144, 163, 165,  // the numeric pad's divide, Num Lock, right Ctrl, right Alt
});

/// Each side's own code, which is what the system keeps the state of.
constexpr auto MODIFIER_KEYS = std::to_array<uint16_t>({
    160, 161,  // the left and right Shift
    162, 163,  // Ctrl
    164, 165,  // Alt
    91, 92,    // the Windows keys
});

constexpr auto POINTER_BUTTONS = std::to_array<platform::InjectedButton>({
    platform::InjectedButton::Left,
    platform::InjectedButton::Right,
    platform::InjectedButton::Middle,
});

bool is_extended_key(uint16_t virtual_key) {
    return std::ranges::find(EXTENDED_KEYS, virtual_key) != EXTENDED_KEYS.end();
}

std::optional<platform::InjectedButton> pointer_button(Button button) {
    switch (button) {
        case Button::Left: return platform::InjectedButton::Left;
        case Button::Right: return platform::InjectedButton::Right;
        case Button::Middle: return platform::InjectedButton::Middle;
    }
    return std::nullopt;
}

/// A rectangle's extent along one axis.
struct Extent {
    int start;
    int size;
};

int absolute_coordinate(uint16_t fraction, Extent shared, Extent screen) {
    const double pixel = shared.start + fraction / double{RemotePoint::MAX} * std::max(shared.size - 1, 0);
    const double absolute = (pixel - screen.start) * platform::ABSOLUTE_POINTER_MAX / std::max(screen.size - 1, 1);
    return static_cast<int>(std::clamp<double>(std::round(absolute), INT_MIN, INT_MAX));
}

template <typename T>
void set_held(std::set<T>& held, T input, bool down) {
    if (down) {
        held.insert(input);
    } else {
        held.erase(input);
    }
}

}  // namespace

Point absolute_pointer_position(RemotePoint point, const Rect& shared, const Rect& virtual_screen) {
    return {absolute_coordinate(point.x, {shared.x, shared.width}, {virtual_screen.x, virtual_screen.width}),
            absolute_coordinate(point.y, {shared.y, shared.height}, {virtual_screen.y, virtual_screen.height})};
}

void release_stuck_input() {
    for (const uint16_t key : MODIFIER_KEYS) {
        if (platform::key_is_down(key)) platform::send_key(key, false, is_extended_key(key));
    }
    for (const platform::InjectedButton button : POINTER_BUTTONS) {
        if (platform::button_is_down(button)) platform::send_pointer_button(button, false);
    }
}

HeldInput::~HeldInput() {
    for (const uint16_t key : std::exchange(keys_, {})) inject_key(key, false);
    for (const Button button : std::exchange(buttons_, {})) inject_button(button, false);
}

void HeldInput::inject_key(uint16_t virtual_key, bool down) {
    set_held(keys_, virtual_key, down);
    platform::send_key(virtual_key, down, is_extended_key(virtual_key));
}

void HeldInput::inject_shortcut(std::initializer_list<uint16_t> virtual_keys) {
    for (const uint16_t key : virtual_keys) inject_key(key, true);
    for (const uint16_t key : virtual_keys | std::views::reverse) inject_key(key, false);
}

void HeldInput::inject_button(Button button, bool down) {
    const auto known = pointer_button(button);
    if (!known) return;
    set_held(buttons_, button, down);
    platform::send_pointer_button(*known, down);
}

}  // namespace tulm
