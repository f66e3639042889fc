#include "platform/windows/win32.h"

#include <algorithm>

#include "base/text.h"

namespace tulm::platform::win {
namespace {

/// One call moves at most this much, since the size is a `DWORD`.
constexpr size_t MAX_TRANSFER = 1 << 30;

ErrorKind kind_of(DWORD code) {
    switch (code) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND: return ErrorKind::NotFound;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS: return ErrorKind::AlreadyExists;
        case ERROR_ACCESS_DENIED: return ErrorKind::PermissionDenied;
        case ERROR_BROKEN_PIPE:
        case ERROR_NO_DATA:
        case WSAESHUTDOWN: return ErrorKind::BrokenPipe;
        case ERROR_TIMEOUT:
        case ERROR_SEM_TIMEOUT:
        case WSAETIMEDOUT: return ErrorKind::TimedOut;
        default: return ErrorKind::Other;
    }
}

std::string system_text(DWORD code) {
    std::array<wchar_t, 512> text;
    const DWORD size =
        FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_MAX_WIDTH_MASK,
                       nullptr, code, 0, text.data(), text.size(), nullptr);
    return size == 0 ? "system error" : std::string(trim(narrow({text.data(), size})));
}

}  // namespace

std::wstring widen(std::string_view text) {
    const std::u16string units = to_utf16(text);
    return {units.begin(), units.end()};
}

std::string narrow(std::wstring_view text) {
    return to_utf8(std::u16string(text.begin(), text.end()));
}

Failure os_error(DWORD code) {
    return fail(kind_of(code), "{} (os error {})", system_text(code), code);
}

Result<> check(BOOL succeeded) {
    if (!succeeded) return os_error();
    return {};
}

Result<> check_hresult(HRESULT result) {
    const auto code = static_cast<DWORD>(result);
    if (FAILED(result)) return fail("{} (0x{:08X})", system_text(code), code);
    return {};
}

Result<Handle> own_handle(HANDLE handle) {
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return os_error();
    return Handle(handle);
}

DWORD wait_milliseconds(Instant deadline) {
    if (deadline == NEVER) return INFINITE;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    return static_cast<DWORD>(std::clamp<int64_t>(left.count(), 0, INFINITE - 1));
}

Result<int> wait_for_exit(const Handle& process, Instant deadline) {
    if (WaitForSingleObject(process.get(), wait_milliseconds(deadline)) == WAIT_TIMEOUT) return os_error(ERROR_TIMEOUT);
    DWORD code = 0;
    TRY(check(GetExitCodeProcess(process.get(), &code)));
    return static_cast<int>(code);
}

Result<> set_job_limits(const Handle& job, DWORD flags) {
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = flags | JOB_OBJECT_LIMIT_BREAKAWAY_OK;
    return check(SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits));
}

Result<Handle> open_without_following(const Path& path, DWORD rights) {
    return own_handle(CreateFileW(path.c_str(), rights, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

Result<bool> is_real_folder(const Handle& entry) {
    BY_HANDLE_FILE_INFORMATION info;
    TRY(check(GetFileInformationByHandle(entry.get(), &info)));
    return (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) ==
           FILE_ATTRIBUTE_DIRECTORY;
}

Result<size_t> read_handle(HANDLE handle, ByteSpan buffer) {
    DWORD size = 0;
    if (!ReadFile(handle, buffer.data(), static_cast<DWORD>(std::min(buffer.size(), MAX_TRANSFER)), &size, nullptr) &&
        GetLastError() != ERROR_BROKEN_PIPE && GetLastError() != ERROR_PIPE_NOT_CONNECTED) {
        return os_error();
    }
    return size;
}

Result<> write_handle(HANDLE handle, ByteView bytes) {
    while (!bytes.empty()) {
        DWORD size = 0;
        TRY(check(
            WriteFile(handle, bytes.data(), static_cast<DWORD>(std::min(bytes.size(), MAX_TRANSFER)), &size, nullptr)));
        bytes = bytes.subspan(size);
    }
    return {};
}

}  // namespace tulm::platform::win
