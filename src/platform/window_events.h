// What the user does in a window. Positions are in points from the top left corner of its inside.
#pragma once

#include <cstdint>
#include <variant>
#include <vector>

#include "base/path.h"
#include "base/vec2.h"

namespace tulm::platform {

enum class PointerButton : uint8_t { Primary, Secondary, Middle };

/// A key by its Windows virtual-key code under the current keyboard layout. Any code can occur; those that the
/// widgets act on have names.
enum class KeyCode : uint8_t {
    Backspace = 0x08,
    Tab = 0x09,
    Enter = 0x0D,
    Escape = 0x1B,
    Space = 0x20,
    PageUp = 0x21,
    PageDown = 0x22,
    End = 0x23,
    Home = 0x24,
    Left = 0x25,
    Up = 0x26,
    Right = 0x27,
    Down = 0x28,
    Insert = 0x2D,
    Delete = 0x2E,
    A = 0x41,
    C = 0x43,
    V = 0x56,
    X = 0x58,
    Y = 0x59,
    Z = 0x5A,
};

struct Modifiers {
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
};

struct PointerMoved {
    Vec2 position;
};

/// A button went down or up. The back and forward buttons are not reported.
struct ButtonChanged {
    Vec2 position;
    PointerButton button = PointerButton::Primary;
    bool pressed = false;
    Modifiers modifiers{};
};

struct PointerLeft {};

struct WheelTurned {
    /// One line for each notch; y is positive when the wheel turns away from the user.
    Vec2 lines;
};

/// A key went down, repeated (which also counts as pressed) or went up.
struct KeyChanged {
    KeyCode key{};
    bool pressed = false;
    Modifiers modifiers{};
};

struct CharacterTyped {
    char32_t character = 0;
};

struct FilesDropped {
    std::vector<Path> paths;
};

using WindowEvent =
    std::variant<PointerMoved, ButtonChanged, PointerLeft, WheelTurned, KeyChanged, CharacterTyped, FilesDropped>;

}  // namespace tulm::platform
