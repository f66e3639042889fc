// While the viewer window is in front, every key goes to the remote PC and to nothing on this one.
#pragma once

#include <optional>
#include <set>

#include "base/guarded.h"
#include "platform/keyboard_hook.h"
#include "platform/window_events.h"
#include "viewer/outbox.h"

namespace tulm {

enum class Capture {
    Off,
    AllKeys,
    /// Escape has a use in the window just now.
    AllButEscape,
};

class KeyCapture {
public:
    /// Installs the hook. It lets every key pass until capture is turned on.
    explicit KeyCapture(Outbox& outbox);

    /// Turning capture off releases the keys that are held on the remote PC.
    void set_key_capture(Capture capture);

    /// For every key that reaches the window. If the hook should have taken it, Windows has dropped the hook: then the
    /// key is sent from here, and the hook is installed again.
    void forward_missed_key(const platform::KeyChanged& key, Instant now);

private:
    struct State {
        Capture capture = Capture::Off;
        std::set<uint16_t> held;

        [[nodiscard]] bool takes(uint16_t vk) const;
        /// Notes the key's new state.
        [[nodiscard]] Key change(uint16_t vk, bool down);
        [[nodiscard]] Messages replay(const platform::KeyChanged& key);
    };

    void restart_key_hook();
    bool keyboard_capture_hook(const platform::HookedKey& key);

    Outbox& outbox_;
    /// Keys are posted under this lock, so that none can follow the releases of turning capture off.
    Guarded<State> state_;
    std::optional<Instant> hook_restarted_at_;
    std::optional<platform::KeyboardHook> hook_;
};

}  // namespace tulm
