// Turns what GLFW and Windows report about a window into `WindowEvent`s.
#pragma once

#include <vector>

#include "platform/window_events.h"
#include "platform/windows/win32.h"

struct GLFWwindow;

namespace tulm::platform::win {

/// Pixels per point.
[[nodiscard]] float window_scale(GLFWwindow* window);

/// Takes over the window's input callbacks and its user pointer, so the window must go first.
class WindowInput {
public:
    void attach(GLFWwindow* window);

    /// For every message of the window, before GLFW sees it.
    void see_message(UINT message, WPARAM wparam, LPARAM lparam);

    [[nodiscard]] bool has_events() const { return !events_.empty(); }
    [[nodiscard]] std::vector<WindowEvent> take_events() { return std::exchange(events_, {}); }

private:
    static WindowInput& of(GLFWwindow* window);
    void add_button(int button, int action);
    [[nodiscard]] Vec2 pointer() const { return pointer_pixels_ / window_scale(window_); }

    GLFWwindow* window_ = nullptr;
    Vec2 pointer_pixels_;
    std::vector<WindowEvent> events_;
};

}  // namespace tulm::platform::win
