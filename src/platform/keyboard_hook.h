// Sees every key of this desktop before any window does, system keys included.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace tulm::platform {

struct HookedKey {
    /// The Windows virtual-key code.
    uint16_t vk = 0;
    bool down = false;
    /// A program made the event, not a keyboard.
    bool injected = false;
    /// The window in front belongs to this process.
    bool own_window_in_front = false;
};

/// Nothing tells when the hook could not be installed, or when Windows has dropped it for being slow: keys then simply
/// reach the windows.
class KeyboardHook {
public:
    /// Returns true to keep the key from every window. It runs on the hook's own thread and must not wait.
    using Filter = std::function<bool(const HookedKey&)>;

    explicit KeyboardHook(Filter swallow);
    ~KeyboardHook();

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace tulm::platform
