#include "platform/windows/window_input.h"

#include <span>

#include <GLFW/glfw3.h>
#include <windowsx.h>

namespace tulm::platform::win {
namespace {

Modifiers held_modifiers() {
    const auto held = [](int key) { return GetKeyState(key) < 0; };
    return {.ctrl = held(VK_CONTROL), .shift = held(VK_SHIFT), .alt = held(VK_MENU)};
}

Vec2 to_vec2(auto x, auto y) {
    return {static_cast<float>(x), static_cast<float>(y)};
}

}  // namespace

float window_scale(GLFWwindow* window) {
    float scale = 0;
    glfwGetWindowContentScale(window, &scale, nullptr);
    return scale > 0 ? scale : 1;
}

void WindowInput::attach(GLFWwindow* window) {
    window_ = window;
    glfwSetWindowUserPointer(window, this);
    glfwSetCursorPosCallback(window, [](GLFWwindow* from, double x, double y) {
        WindowInput& input = of(from);
        input.pointer_pixels_ = to_vec2(x, y);
        input.events_.push_back(PointerMoved{input.pointer()});
    });
    glfwSetCursorEnterCallback(window, [](GLFWwindow* from, int entered) {
        if (!entered) of(from).events_.push_back(PointerLeft{});
    });
    glfwSetMouseButtonCallback(
        window, [](GLFWwindow* from, int button, int action, int) { of(from).add_button(button, action); });
    glfwSetScrollCallback(
        window, [](GLFWwindow* from, double x, double y) { of(from).events_.push_back(WheelTurned{to_vec2(x, y)}); });
    glfwSetCharCallback(
        window, [](GLFWwindow* from, unsigned character) { of(from).events_.push_back(CharacterTyped{character}); });
    glfwSetDropCallback(window, [](GLFWwindow* from, int count, const char** paths) {
        FilesDropped dropped;
        for (const char* path : std::span(paths, count)) dropped.paths.push_back(to_path(path));
        of(from).events_.push_back(std::move(dropped));
    });
}

void WindowInput::see_message(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        // GLFW names keys by their place on an American keyboard, where Ctrl+A is not what a French user presses.
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN: events_.push_back(KeyChanged{static_cast<KeyCode>(wparam), true, held_modifiers()}); break;
        case WM_KEYUP:
        case WM_SYSKEYUP: events_.push_back(KeyChanged{static_cast<KeyCode>(wparam), false, held_modifiers()}); break;
        // GLFW reports a button without its position, and no move need have come before it.
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN: pointer_pixels_ = to_vec2(GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)); break;
        default: break;
    }
}

WindowInput& WindowInput::of(GLFWwindow* window) {
    return *static_cast<WindowInput*>(glfwGetWindowUserPointer(window));
}

void WindowInput::add_button(int button, int action) {
    static_assert(GLFW_MOUSE_BUTTON_RIGHT == std::to_underlying(PointerButton::Secondary) &&
                  GLFW_MOUSE_BUTTON_MIDDLE == std::to_underlying(PointerButton::Middle));
    if (button > GLFW_MOUSE_BUTTON_MIDDLE) return;
    events_.push_back(
        ButtonChanged{pointer(), static_cast<PointerButton>(button), action == GLFW_PRESS, held_modifiers()});
}

}  // namespace tulm::platform::win
