#include "platform/keyboard_hook.h"

#include <utility>

#include "platform/windows/message_thread.h"

namespace tulm::platform {
namespace {

/// A hook procedure takes no argument of ours, but it is always called on the thread that installed it.
thread_local const KeyboardHook::Filter* thread_filter = nullptr;

bool own_window_in_front() {
    DWORD process = 0;
    GetWindowThreadProcessId(GetForegroundWindow(), &process);
    return process == GetCurrentProcessId();
}

HookedKey hooked_key(WPARAM message, const KBDLLHOOKSTRUCT& event) {
    return {.vk = static_cast<uint16_t>(event.vkCode),
            .down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN,
            .injected = (event.flags & LLKHF_INJECTED) != 0,
            .own_window_in_front = own_window_in_front()};
}

LRESULT CALLBACK hook_procedure(int code, WPARAM message, LPARAM event) {
    if (code == HC_ACTION && (*thread_filter)(hooked_key(message, *reinterpret_cast<KBDLLHOOKSTRUCT*>(event))))
        return 1;
    return CallNextHookEx(nullptr, code, message, event);
}

Result<> key_hook_thread(const KeyboardHook::Filter& swallow, const win::MessageThread::Loop& loop) {
    // Every key of the desktop waits for this thread, and Windows drops a hook that is slow.
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
    thread_filter = &swallow;
    const win::OwnedHook hook(SetWindowsHookExW(WH_KEYBOARD_LL, hook_procedure, nullptr, 0));
    if (!hook) return win::os_error();
    loop();
    return {};
}

}  // namespace

struct KeyboardHook::State {
    Result<std::unique_ptr<win::MessageThread>> thread;
};

KeyboardHook::KeyboardHook(Filter swallow)
    : state_(new State{win::MessageThread::start([swallow = std::move(swallow)](const win::MessageThread::Loop& loop) {
          return key_hook_thread(swallow, loop);
      })}) {}

KeyboardHook::~KeyboardHook() = default;

}  // namespace tulm::platform
