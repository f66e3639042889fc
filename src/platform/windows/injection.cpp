#include "platform/injection.h"

#include <climits>
#include <utility>

#include "platform/windows/win32.h"

namespace tulm::platform {
namespace {

void send_mouse_input(const MOUSEINPUT& mouse) {
    INPUT input{.type = INPUT_MOUSE};
    input.mi = mouse;
    SendInput(1, &input, sizeof input);
}

DWORD button_flag(InjectedButton button, bool down) {
    switch (button) {
        case InjectedButton::Left: return down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP;
        case InjectedButton::Right: return down ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_RIGHTUP;
        case InjectedButton::Middle: return down ? MOUSEEVENTF_MIDDLEDOWN : MOUSEEVENTF_MIDDLEUP;
    }
    std::unreachable();
}

uint16_t button_key(InjectedButton button) {
    switch (button) {
        case InjectedButton::Left: return VK_LBUTTON;
        case InjectedButton::Right: return VK_RBUTTON;
        case InjectedButton::Middle: return VK_MBUTTON;
    }
    std::unreachable();
}

}  // namespace

Rect virtual_screen() {
    return {GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
            GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

void send_pointer_move(Point absolute) {
    constexpr DWORD FLAGS = MOUSEEVENTF_MOVE | MOUSEEVENTF_VIRTUALDESK | MOUSEEVENTF_ABSOLUTE;
    send_mouse_input({.dx = absolute.x, .dy = absolute.y, .dwFlags = FLAGS});
}

void send_pointer_button(InjectedButton button, bool down) {
    send_mouse_input({.dwFlags = button_flag(button, down)});
}

void send_wheel(int delta) {
    send_mouse_input({.mouseData = static_cast<DWORD>(delta), .dwFlags = MOUSEEVENTF_WHEEL});
}

void send_key(uint16_t virtual_key, bool down, bool extended) {
    INPUT input{.type = INPUT_KEYBOARD};
    input.ki = {.wVk = virtual_key, .wScan = static_cast<WORD>(MapVirtualKeyW(virtual_key, MAPVK_VK_TO_VSC))};
    if (!down) input.ki.dwFlags |= KEYEVENTF_KEYUP;
    if (extended) input.ki.dwFlags |= KEYEVENTF_EXTENDEDKEY;
    SendInput(1, &input, sizeof input);
}

bool key_is_down(uint16_t virtual_key) {
    constexpr SHORT DOWN = SHRT_MIN;  // the high bit
    return (GetAsyncKeyState(virtual_key) & DOWN) != 0;
}

bool button_is_down(InjectedButton button) {
    // Both this and SendInput's button flags name the physical buttons, before any swap of left and right.
    return key_is_down(button_key(button));
}

void lock_workstation() {
    LockWorkStation();
}

}  // namespace tulm::platform
