#include "platform/desktop.h"

#include "platform/windows/win32.h"

#include <shellapi.h>

namespace tulm::platform {
namespace {

struct WindowSearch {
    DWORD process_id = 0;
    HWND found = nullptr;
};

BOOL CALLBACK find_process_window(HWND window, LPARAM record) {
    auto& search = *reinterpret_cast<WindowSearch*>(record);
    DWORD owner_process = 0;
    GetWindowThreadProcessId(window, &owner_process);
    if (owner_process != search.process_id || !IsWindowVisible(window) || GetWindow(window, GW_OWNER)) return TRUE;
    search.found = window;
    return FALSE;
}

}  // namespace

bool raise_process_window(uint32_t process_id) {
    WindowSearch search{.process_id = process_id};
    EnumWindows(find_process_window, reinterpret_cast<LPARAM>(&search));
    if (!search.found) return false;
    if (IsIconic(search.found)) ShowWindow(search.found, SW_RESTORE);
    SetForegroundWindow(search.found);
    return true;
}

void open_web_page(std::string_view url) {
    ShellExecuteW(nullptr, L"open", win::widen(url).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace tulm::platform
