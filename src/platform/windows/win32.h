// The Windows headers, and what every file here needs around them: wide strings, errors and owned handles.
#pragma once

#include <memory>
#include <string>
#include <string_view>

// Winsock must come first, or windows.h brings in its predecessor.
#include <winsock2.h>

#include <windows.h>

#include "base/bytes.h"
#include "base/error.h"
#include "base/path.h"
#include "base/time.h"
#include "base/utility.h"

namespace tulm::platform::win {

[[nodiscard]] std::wstring widen(std::string_view text);
[[nodiscard]] std::string narrow(std::wstring_view text);

/// The system's text for a Win32 or Winsock error code, with the matching kind.
[[nodiscard]] Failure os_error(DWORD code = GetLastError());
/// For a call that returns a `BOOL` and sets the last error: `TRY(check(SetEvent(event)))`.
[[nodiscard]] Result<> check(BOOL succeeded);
/// For a COM call: `TRY(check_hresult(device->CreateTexture2D(...)))`.
[[nodiscard]] Result<> check_hresult(HRESULT result);

using Handle = std::unique_ptr<void, FreeWith<CloseHandle>>;
/// Memory that the system allocated with `LocalAlloc`.
template <typename T>
using LocalMemory = std::unique_ptr<T, FreeWith<LocalFree>>;

/// The 64-bit number that Windows hands over, or takes, as two 32-bit halves.
[[nodiscard]] constexpr uint64_t join_halves(uint32_t high, uint32_t low) {
    return uint64_t{high} << 32 | low;
}

/// Owns what a call has just returned, or gives the last error if that is null or `INVALID_HANDLE_VALUE`.
[[nodiscard]] Result<Handle> own_handle(HANDLE handle);

/// The time left, rounded up, as the wait functions take it.
[[nodiscard]] DWORD wait_milliseconds(Instant deadline);
/// A process's exit code, or `ErrorKind::TimedOut` if it still runs at the deadline.
Result<int> wait_for_exit(const Handle& process, Instant deadline);
/// Replaces a job's `JOB_OBJECT_LIMIT_` flags. A process that asks to leave the job always may.
Result<> set_job_limits(const Handle& job, DWORD flags);

/// Opens a file or folder, or a link itself rather than what it points to.
[[nodiscard]] Result<Handle> open_without_following(const Path& path, DWORD rights);
/// A folder, and not a link to one.
[[nodiscard]] Result<bool> is_real_folder(const Handle& entry);

/// Reading and writing a file or pipe that was opened without `FILE_FLAG_OVERLAPPED`. The end reads as 0 bytes.
[[nodiscard]] Result<size_t> read_handle(HANDLE handle, ByteSpan buffer);
Result<> write_handle(HANDLE handle, ByteView bytes);

}  // namespace tulm::platform::win
