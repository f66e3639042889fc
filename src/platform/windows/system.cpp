#include "platform/system.h"

#include "platform/windows/win32.h"

#include <shellapi.h>

namespace tulm::platform {

using namespace win;

namespace {

/// For the calls that fill a buffer and return the length, or at least the buffer's size if it is too small.
Result<std::wstring> read_wide(auto call) {
    for (std::wstring text(MAX_PATH, L'\0');; text.resize(text.size() * 2)) {
        SetLastError(ERROR_SUCCESS);
        const DWORD size = call(text.data(), static_cast<DWORD>(text.size()));
        if (size == 0 && GetLastError() != ERROR_SUCCESS) return os_error();
        if (size < text.size()) return text.substr(0, size);
    }
}

}  // namespace

void become_dpi_aware() {
    // Looked up by name, because the earliest versions of Windows 10 lack it.
    using SetAwareness = BOOL(WINAPI*)(DPI_AWARENESS_CONTEXT);
    const FARPROC found = GetProcAddress(LoadLibraryExW(L"user32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32),
                                         "SetProcessDpiAwarenessContext");
    if (found) std::bit_cast<SetAwareness>(found)(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
}

void load_direct3d() {
    // Otherwise the capture thread of a service's agent would load them when it first tries duplication. Under Wine,
    // from then on no thread of that agent gets an answer from EnumDisplaySettings, and no picture goes out. A
    // failure shows later, as duplication's: their functions then return the error that says so (delay_load.cpp).
    for (const wchar_t* name : {L"d3d11.dll", L"dxgi.dll"}) LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
}

void exit_process(int code) {
    // `ExitProcess` would still run each DLL's clean-up, under locks that the threads it has just ended may hold.
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(code));
    std::unreachable();
}

std::vector<std::string> arguments() {
    int count = 0;
    const LocalMemory<wchar_t*> list(CommandLineToArgvW(GetCommandLineW(), &count));
    std::vector<std::string> texts;
    for (int i = 1; i < count; ++i) texts.push_back(narrow(list.get()[i]));
    return texts;
}

Result<Path> program_path() {
    // Remembered, since an update renames the running file and puts its successor in this place.
    static const auto path =
        read_wide([](wchar_t* text, DWORD size) { return GetModuleFileNameW(nullptr, text, size); });
    return Path(TRY(path));
}

uint32_t process_id() {
    return GetCurrentProcessId();
}

std::optional<std::string> env_var(std::string_view name) {
    const std::wstring wide_name = widen(name);
    const auto value =
        read_wide([&](wchar_t* text, DWORD size) { return GetEnvironmentVariableW(wide_name.c_str(), text, size); });
    if (!value) return std::nullopt;
    std::string text = narrow(*value);
    return widen(text) == *value ? std::optional(std::move(text)) : std::nullopt;
}

bool env_var_is_set(std::string_view name) {
    // The size that the value needs, which counts its terminating null, so that an empty value gives 1.
    return GetEnvironmentVariableW(widen(name).c_str(), nullptr, 0) != 0;
}

std::optional<std::string> machine_env_var(std::string_view name) {
    static constexpr const wchar_t* MACHINE_ENVIRONMENT =
        L"SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";
    const std::wstring wide_name = widen(name);
    DWORD size = 0;
    constexpr DWORD PLAIN_TEXT = RRF_RT_REG_SZ | RRF_NOEXPAND;
    for (std::wstring value;;) {
        const LSTATUS status = RegGetValueW(HKEY_LOCAL_MACHINE, MACHINE_ENVIRONMENT, wide_name.c_str(), PLAIN_TEXT,
                                            nullptr, value.empty() ? nullptr : value.data(), &size);
        if (status == ERROR_SUCCESS && !value.empty()) {
            value.resize(wcsnlen(value.c_str(), size / sizeof(wchar_t)));
            std::string text = narrow(value);
            return widen(text) == value ? std::optional(std::move(text)) : std::nullopt;
        }
        if (status != ERROR_SUCCESS && status != ERROR_MORE_DATA) return std::nullopt;
        value.assign(size / sizeof(wchar_t) + 1, L'\0');
        size = static_cast<DWORD>(value.size() * sizeof(wchar_t));
    }
}

void set_env_var(std::string_view name, std::string_view value) {
    SetEnvironmentVariableW(widen(name).c_str(), widen(value).c_str());
}

void remove_env_var(std::string_view name) {
    SetEnvironmentVariableW(widen(name).c_str(), nullptr);
}

Path windows_folder() {
    return read_wide(GetSystemWindowsDirectoryW).value_or(L"C:\\Windows");
}

Path temp_folder() {
    return read_wide([](wchar_t* text, DWORD size) { return GetTempPathW(size, text); }).value_or(L".");
}

LocalTime local_time() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    return {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond};
}

void error_box(std::string_view caption, std::string_view text, ReadingOrder order) {
    const UINT direction = order == ReadingOrder::RightToLeft ? MB_RIGHT | MB_RTLREADING : 0;
    MessageBoxW(nullptr, widen(text).c_str(), widen(caption).c_str(), MB_ICONERROR | direction);
}

}  // namespace tulm::platform
