// Acting on this PC as its own mouse and keyboard would. Windows may refuse, and failures are not reported.
#pragma once

#include <cstdint>

#include "base/geometry.h"

namespace tulm::platform {

enum class InjectedButton { Left, Right, Middle };

/// The rectangle around all monitors, in desktop pixels.
[[nodiscard]] Rect virtual_screen();

/// The far edges of the virtual screen in the units of `send_pointer_move`.
inline constexpr int ABSOLUTE_POINTER_MAX = 65535;

/// The position counts from 0 to `ABSOLUTE_POINTER_MAX` across the virtual screen.
void send_pointer_move(Point absolute);
/// This and `send_wheel` act where the pointer is now.
void send_pointer_button(InjectedButton button, bool down);
void send_wheel(int delta);
/// `extended` tells apart the keys that share a scan code, such as the arrows and the numeric pad.
void send_key(uint16_t virtual_key, bool down, bool extended);
/// As the system sees it, whoever pressed it: the local user, or a program that did not release it.
[[nodiscard]] bool key_is_down(uint16_t virtual_key);
/// The same for a mouse button, by its place on the mouse, as `send_pointer_button` names it.
[[nodiscard]] bool button_is_down(InjectedButton button);

void lock_workstation();

}  // namespace tulm::platform
