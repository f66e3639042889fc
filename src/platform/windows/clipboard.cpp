#include "platform/clipboard.h"

#include <cstring>
#include <cwchar>
#include <mutex>

#include "platform/windows/win32.h"

namespace tulm::platform {
namespace {

/// Other programs hold the clipboard for a moment after every change.
constexpr int OPEN_ATTEMPTS = 5;
constexpr DWORD OPEN_RETRY_MILLISECONDS = 10;

/// Windows does not keep apart two threads that both open the clipboard without a window.
std::mutex clipboard_turn;

class OpenedClipboard {
public:
    OpenedClipboard() {
        for (int attempt = 0; attempt < OPEN_ATTEMPTS && !open_; ++attempt) {
            if (attempt > 0) Sleep(OPEN_RETRY_MILLISECONDS);
            open_ = OpenClipboard(nullptr);
        }
    }
    ~OpenedClipboard() {
        if (open_) CloseClipboard();
    }

    explicit operator bool() const { return open_; }

private:
    std::lock_guard<std::mutex> turn_{clipboard_turn};
    bool open_ = false;
};

using GlobalMemory = std::unique_ptr<void, FreeWith<GlobalFree>>;

GlobalMemory global_copy(const std::wstring& text) {
    const size_t size = (text.size() + 1) * sizeof(wchar_t);
    GlobalMemory memory(GlobalAlloc(GMEM_MOVEABLE, size));
    void* const content = memory ? GlobalLock(memory.get()) : nullptr;
    if (!content) return nullptr;
    std::memcpy(content, text.c_str(), size);
    GlobalUnlock(memory.get());
    return memory;
}

}  // namespace

std::optional<std::string> clipboard_text() {
    const OpenedClipboard clipboard;
    const HANDLE memory = clipboard ? GetClipboardData(CF_UNICODETEXT) : nullptr;
    const auto* const text = static_cast<const wchar_t*>(memory ? GlobalLock(memory) : nullptr);
    if (!text) return std::nullopt;
    const ScopeExit unlock([&] { GlobalUnlock(memory); });
    // The program that put it there may have left out the terminator.
    return win::narrow({text, wcsnlen(text, GlobalSize(memory) / sizeof(wchar_t))});
}

bool set_clipboard_text(std::string_view text) {
    GlobalMemory memory = global_copy(win::widen(text));
    const OpenedClipboard clipboard;
    if (!memory || !clipboard || !EmptyClipboard() || !SetClipboardData(CF_UNICODETEXT, memory.get())) return false;
    (void)memory.release();  // The system owns it now.
    return true;
}

}  // namespace tulm::platform
