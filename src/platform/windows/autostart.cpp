#include "platform/autostart.h"

#include "platform/windows/win32.h"

namespace tulm::platform {

using namespace win;

constexpr const wchar_t* RUN_KEY = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

bool has_run_value(std::string_view name) {
    DWORD size = 0;
    return RegGetValueW(HKEY_CURRENT_USER, RUN_KEY, widen(name).c_str(), RRF_RT_REG_SZ, nullptr, nullptr, &size) ==
           ERROR_SUCCESS;
}

bool set_run_value(std::string_view name, std::string_view command_line) {
    const std::wstring data = widen(command_line);
    const auto size = static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t));
    return RegSetKeyValueW(HKEY_CURRENT_USER, RUN_KEY, widen(name).c_str(), REG_SZ, data.c_str(), size) ==
           ERROR_SUCCESS;
}

bool remove_run_value(std::string_view name) {
    return RegDeleteKeyValueW(HKEY_CURRENT_USER, RUN_KEY, widen(name).c_str()) == ERROR_SUCCESS;
}

}  // namespace tulm::platform
