#include "platform/thread_desktop.h"

#include <array>
#include <type_traits>

#include "platform/windows/win32.h"

namespace tulm::platform {
namespace {

using Desktop = std::unique_ptr<std::remove_pointer_t<HDESK>, FreeWith<CloseDesktop>>;

HDESK current_desktop() {
    return GetThreadDesktop(GetCurrentThreadId());
}

/// Empty if it cannot be read.
std::wstring name_of(HDESK desktop) {
    std::array<wchar_t, 128> buffer{};
    if (!GetUserObjectInformationW(desktop, UOI_NAME, buffer.data(), sizeof(buffer), nullptr)) return {};
    return buffer.back() == L'\0' ? buffer.data() : L"";
}

}  // namespace

struct ThreadDesktop::State {
    /// Where the thread was before its first move.
    HDESK home = nullptr;
    Desktop entered;

    /// A desktop cannot be closed while a thread is on it.
    ~State() {
        if (entered) SetThreadDesktop(home);
    }
};

ThreadDesktop::ThreadDesktop() : state_(std::make_unique<State>()) {}
ThreadDesktop::ThreadDesktop(ThreadDesktop&&) noexcept = default;
ThreadDesktop::~ThreadDesktop() = default;

void ThreadDesktop::switch_to_input_desktop() {
    const HDESK current = current_desktop();
    Desktop input(OpenInputDesktop(0, FALSE, GENERIC_ALL));
    if (!input || name_of(input.get()) == name_of(current) || !SetThreadDesktop(input.get())) return;
    if (!state_->entered) state_->home = current;
    state_->entered = std::move(input);
}

}  // namespace tulm::platform
