#include "platform/privacy.h"

#include "base/guarded.h"
#include "platform/injection.h"
#include "platform/windows/message_thread.h"
#include "platform/windows/painting.h"

namespace tulm::platform {
namespace {

using win::MessageThread;

/// `WDA_EXCLUDEFROMCAPTURE`, which MinGW's headers lack.
constexpr DWORD EXCLUDE_FROM_CAPTURE = 0x11;
constexpr BYTE FULLY_OPAQUE = 255;

constexpr int NOTICE_MARGIN = 40;
constexpr int NOTICE_LINE_HEIGHTS = 3;

void paint_blank_notice(HWND window, HDC context) {
    const Notice notice = win::window_owner<Guarded<Notice>>(window)->load();
    RECT area{};
    GetWindowRect(window, &area);
    const win::Selection background(context, CreateSolidBrush(win::to_colorref(notice.background)));
    PatBlt(context, 0, 0, area.right - area.left, area.bottom - area.top, PATCOPY);

    // The primary monitor's corner is the desktop's origin.
    const int left = NOTICE_MARGIN - area.left;
    const int width = GetSystemMetrics(SM_CXSCREEN) - 2 * NOTICE_MARGIN;
    const int middle = GetSystemMetrics(SM_CYSCREEN) / 2 - area.top;
    const UINT format = DT_CENTER | DT_WORDBREAK | (notice.order == ReadingOrder::RightToLeft ? DT_RTLREADING : 0);
    for (const NoticeLine& line : notice.lines) {
        win::draw_text(context, line.text, {left, middle + line.top, width, NOTICE_LINE_HEIGHTS * line.height},
                       {notice.face, line.height, line.weight, CLEARTYPE_QUALITY, line.colour}, format);
    }
}

LRESULT CALLBACK blank_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT paint;
            paint_blank_notice(window, BeginPaint(window, &paint));
            EndPaint(window, &paint);
            return 0;
        }
        case WM_PRINTCLIENT: paint_blank_notice(window, reinterpret_cast<HDC>(wparam)); return 0;
        default: return DefWindowProcW(window, message, wparam, lparam);
    }
}

template <typename Event, DWORD INJECTED_FLAG>
LRESULT CALLBACK block_hook(int code, WPARAM wparam, LPARAM lparam) {
    constexpr LRESULT SWALLOW = 1;
    if (code == HC_ACTION && (reinterpret_cast<const Event*>(lparam)->flags & INJECTED_FLAG) == 0) return SWALLOW;
    return CallNextHookEx(nullptr, code, wparam, lparam);
}

constexpr HOOKPROC keyboard_block_hook = block_hook<KBDLLHOOKSTRUCT, LLKHF_INJECTED>;
constexpr HOOKPROC mouse_block_hook = block_hook<MSLLHOOKSTRUCT, LLMHF_INJECTED>;

}  // namespace

struct ScreenCover::State {
    Result<> blank_window_thread(const MessageThread::Loop& loop) {
        const auto owned =
            TRY(win::create_floating_window(L"OskaTulmBlank", blank_window_proc, virtual_screen(), &notice));
        window = owned.get();
        SetLayeredWindowAttributes(window, 0, FULLY_OPAQUE, LWA_ALPHA);
        SetWindowDisplayAffinity(window, EXCLUDE_FROM_CAPTURE);
        loop();
        return {};
    }

    Guarded<Notice> notice;
    HWND window = nullptr;
    std::unique_ptr<MessageThread> thread;
};

Result<ScreenCover> ScreenCover::open() {
    auto state = std::make_unique<State>();
    state->thread = TRY(MessageThread::start(std::bind_front(&State::blank_window_thread, state.get())));
    return ScreenCover(std::move(state));
}

ScreenCover::ScreenCover(std::unique_ptr<State> state) : state_(std::move(state)) {}
ScreenCover::ScreenCover(ScreenCover&&) noexcept = default;
ScreenCover::~ScreenCover() = default;

void ScreenCover::show(Notice notice) {
    state_->notice.store(std::move(notice));
    // The monitors may have changed since the last time, and other topmost windows may have come in front.
    const Rect area = virtual_screen();
    SetWindowPos(state_->window, HWND_TOPMOST, area.x, area.y, area.width, area.height,
                 SWP_SHOWWINDOW | SWP_NOACTIVATE);
    InvalidateRect(state_->window, nullptr, FALSE);
}

void ScreenCover::hide() {
    ShowWindow(state_->window, SW_HIDE);
}

struct InputLock::State {
    /// Low-level hooks are called through the message loop of the thread that set them.
    Result<> input_lock_thread(const MessageThread::Loop& loop) {
        const win::OwnedHook keyboard(SetWindowsHookExW(WH_KEYBOARD_LL, keyboard_block_hook, nullptr, 0));
        const win::OwnedHook mouse(SetWindowsHookExW(WH_MOUSE_LL, mouse_block_hook, nullptr, 0));
        complete = keyboard && mouse;
        loop();
        return {};
    }

    bool complete = false;
    std::unique_ptr<MessageThread> thread;
};

Result<InputLock> InputLock::engage() {
    auto state = std::make_unique<State>();
    state->thread = TRY(MessageThread::start(std::bind_front(&State::input_lock_thread, state.get())));
    return InputLock(std::move(state));
}

InputLock::InputLock(std::unique_ptr<State> state) : state_(std::move(state)) {}
InputLock::InputLock(InputLock&&) noexcept = default;
InputLock::~InputLock() = default;

bool InputLock::is_complete() const {
    return state_->complete;
}

}  // namespace tulm::platform
