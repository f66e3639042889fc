#include "platform/windows/message_thread.h"

#include <system_error>

#include "base/channel.h"

namespace tulm::platform::win {
namespace {

void run_body(const MessageThread::Body& body, Channel<Result<DWORD>>& started) {
    const Result<> outcome = body([&] {
        MSG message;
        // This makes the thread's queue, without which a posted WM_QUIT would be lost.
        PeekMessageW(&message, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
        started.send(GetCurrentThreadId());
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    });
    if (!outcome) started.send(fail(outcome.error()));
}

}  // namespace

Result<std::unique_ptr<MessageThread>> MessageThread::start(Body body) {
    std::unique_ptr<MessageThread> self(new MessageThread);
    const auto started = std::make_shared<Channel<Result<DWORD>>>();
    try {
        self->thread_ = std::jthread([body = std::move(body), started] { run_body(body, *started); });
    } catch (const std::system_error&) {
        return fail("failed to spawn thread");
    }
    self->id_ = TRY(*started->receive());
    return self;
}

MessageThread::~MessageThread() {
    if (id_ != 0) PostThreadMessageW(id_, WM_QUIT, 0, 0);
}

Result<OwnedWindow> create_floating_window(const wchar_t* class_name, WNDPROC procedure, Rect area, void* owner) {
    constexpr DWORD FLOATING = WS_EX_NOACTIVATE | WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TRANSPARENT | WS_EX_TOPMOST;

    const WNDCLASSW window_class{
        .lpfnWndProc = procedure, .hInstance = GetModuleHandleW(nullptr), .lpszClassName = class_name};
    RegisterClassW(&window_class);  // Fails, and does no harm, from the second time on.
    OwnedWindow window(CreateWindowExW(FLOATING, class_name, nullptr, WS_POPUP, area.x, area.y, area.width, area.height,
                                       nullptr, nullptr, window_class.hInstance, nullptr));
    if (!window) return os_error();
    SetWindowLongPtrW(window.get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(owner));
    return window;
}

}  // namespace tulm::platform::win
