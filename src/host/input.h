// Replaying one viewer's mouse and keyboard on this PC.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <set>

#include "base/geometry.h"
#include "core/protocol.h"
#include "platform/injection.h"

namespace tulm {

/// Turns a point of the viewer's picture, which shows the desktop area `shared`, into the units of
/// `platform::send_pointer_move`.
[[nodiscard]] Point absolute_pointer_position(RemotePoint point, const Rect& shared, const Rect& virtual_screen);

/// A host that died left the keys and buttons that it held pressed. This lets go of the keys that would change every
/// later key and click (Shift, Ctrl, Alt and the Windows keys) and of the mouse buttons, which would turn every later
/// move into a drag.
void release_stuck_input();

/// The keys and buttons that a viewer holds down. They are released with this object, so that none stays stuck.
class HeldInput {
public:
    HeldInput() = default;
    HeldInput(const HeldInput&) = delete;
    HeldInput& operator=(const HeldInput&) = delete;
    ~HeldInput();

    void inject_key(uint16_t virtual_key, bool down);
    /// Presses the keys in this order, and releases them in the opposite one.
    void inject_shortcut(std::initializer_list<uint16_t> virtual_keys);
    /// A button that has no name is ignored.
    void inject_button(Button button, bool down);

private:
    std::set<uint16_t> keys_;
    std::set<Button> buttons_;
};

}  // namespace tulm
