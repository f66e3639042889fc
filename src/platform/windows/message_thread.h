// A thread with a message loop of its own, for windows and hooks, which belong to the thread that made them.
#pragma once

#include <functional>
#include <thread>

#include "base/geometry.h"
#include "platform/windows/win32.h"

namespace tulm::platform::win {

using OwnedWindow = std::unique_ptr<HWND__, FreeWith<DestroyWindow>>;
using OwnedHook = std::unique_ptr<HHOOK__, FreeWith<UnhookWindowsHookEx>>;

class MessageThread {
public:
    /// Serves the thread's messages, and returns when the `MessageThread` is destroyed.
    using Loop = std::function<void()>;
    /// Makes its windows or hooks and then calls the loop, or fails.
    using Body = std::function<Result<>(const Loop& loop)>;

    /// Returns once the body has entered the loop, or with its error.
    [[nodiscard]] static Result<std::unique_ptr<MessageThread>> start(Body body);

    MessageThread(const MessageThread&) = delete;
    MessageThread& operator=(const MessageThread&) = delete;
    /// Waits until the body has returned.
    ~MessageThread();

private:
    MessageThread() = default;

    DWORD id_ = 0;
    std::jthread thread_;
};

/// A layered window above all others that never has the focus, lets clicks fall through and is not on the taskbar.
/// `owner` is what `window_owner` gives its procedure from then on.
[[nodiscard]] Result<OwnedWindow> create_floating_window(const wchar_t* class_name, WNDPROC procedure, Rect area,
                                                         void* owner);

/// Null while the window is being created.
template <typename Owner>
[[nodiscard]] Owner* window_owner(HWND window) {
    return reinterpret_cast<Owner*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

}  // namespace tulm::platform::win
