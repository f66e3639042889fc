#include "viewer/keyhook.h"

#include <algorithm>
#include <array>
#include <ranges>
#include <utility>

namespace tulm {
namespace {

constexpr Duration HOOK_RESTART_INTERVAL = 1s;

constexpr uint16_t SHIFT_KEY = 0x10;
constexpr uint16_t CTRL_KEY = 0x11;
constexpr uint16_t ALT_KEY = 0x12;

struct KeyRange {
    uint16_t first;
    uint16_t last;
};

/// The keys that are still forwarded without the hook.
constexpr std::array<KeyRange, 10> KEY_FALLBACK_TABLE{{
    {0x08, 0x09},  // Backspace, Tab
    {0x0D, 0x0D},  // Enter
    {0x1B, 0x1B},  // Escape
    {0x20, 0x28},  // Space, Page Up, Page Down, End, Home, the arrows
    {0x2D, 0x2E},  // Insert, Delete
    {0x30, 0x39},  // digits
    {0x41, 0x5A},  // letters
    {0x70, 0x7B},  // F1 to F12
    {0xBA, 0xC0},  // ; = , - . / `
    {0xDB, 0xDE},  // [ \ ] '
}};

bool has_fallback(uint16_t vk) {
    return std::ranges::any_of(KEY_FALLBACK_TABLE, [vk](KeyRange keys) { return vk >= keys.first && vk <= keys.last; });
}

}  // namespace

bool KeyCapture::State::takes(uint16_t vk) const {
    if (capture == Capture::AllButEscape) return vk != std::to_underlying(platform::KeyCode::Escape);
    return capture == Capture::AllKeys;
}

Key KeyCapture::State::change(uint16_t vk, bool down) {
    if (down) {
        held.insert(vk);
    } else {
        held.erase(vk);
    }
    return {vk, down};
}

/// The modifiers go down before the key and come up after it.
Messages KeyCapture::State::replay(const platform::KeyChanged& key) {
    const std::array<Key, 3> modifiers{
        {{CTRL_KEY, key.modifiers.ctrl}, {SHIFT_KEY, key.modifiers.shift}, {ALT_KEY, key.modifiers.alt}}};
    const uint16_t vk = std::to_underlying(key.key);
    Messages messages;
    // One that the user let go before its key would otherwise stay down on the remote PC.
    for (const Key& modifier : modifiers) {
        if (!modifier.down && held.contains(modifier.vk)) messages.push_back(change(modifier.vk, false));
    }
    if (!has_fallback(vk)) return messages;

    auto pressed = modifiers | std::views::filter(&Key::down);
    if (key.pressed) {
        for (const Key& modifier : pressed) messages.push_back(change(modifier.vk, true));
        messages.push_back(change(vk, true));
    } else {
        messages.push_back(change(vk, false));
        for (const Key& modifier : std::views::reverse(pressed)) messages.push_back(change(modifier.vk, false));
    }
    return messages;
}

KeyCapture::KeyCapture(Outbox& outbox) : outbox_(outbox) {
    restart_key_hook();
}

void KeyCapture::set_key_capture(Capture capture) {
    const auto state = state_.lock();
    state->capture = capture;
    if (capture != Capture::Off) return;
    for (const uint16_t vk : std::exchange(state->held, {})) outbox_.post(Key{vk, false});
}

void KeyCapture::forward_missed_key(const platform::KeyChanged& key, Instant now) {
    {
        const auto state = state_.lock();
        if (!state->takes(std::to_underlying(key.key))) return;
        outbox_.post(state->replay(key));
    }
    if (hook_restarted_at_ && now - *hook_restarted_at_ <= HOOK_RESTART_INTERVAL) return;
    hook_restarted_at_ = now;
    restart_key_hook();
}

void KeyCapture::restart_key_hook() {
    hook_.emplace([this](const platform::HookedKey& key) { return keyboard_capture_hook(key); });
}

bool KeyCapture::keyboard_capture_hook(const platform::HookedKey& key) {
    if (key.injected || !key.own_window_in_front) return false;
    const auto state = state_.lock();
    if (!state->takes(key.vk)) return false;
    outbox_.post(state->change(key.vk, key.down));
    return true;
}

}  // namespace tulm
