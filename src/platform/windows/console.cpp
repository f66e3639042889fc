#include "platform/console.h"

#include <mutex>

#include "platform/windows/win32.h"

namespace tulm::platform {

using namespace win;

namespace {

bool is_redirected(HANDLE stream) {
    const DWORD type = GetFileType(stream);
    return type == FILE_TYPE_DISK || type == FILE_TYPE_PIPE;
}

void write_stream(DWORD which, std::string_view text) {
    static std::mutex one_text_at_a_time;
    const std::lock_guard lock(one_text_at_a_time);
    const HANDLE stream = GetStdHandle(which);
    if (DWORD mode = 0; GetConsoleMode(stream, &mode)) {
        const std::wstring wide = widen(text);
        DWORD written = 0;
        WriteConsoleW(stream, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    } else {
        (void)write_handle(stream, as_bytes(text));
    }
}

}  // namespace

void attach_parent_console() {
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    const bool keep_output = is_redirected(output);
    const bool keep_error = is_redirected(error);
    AttachConsole(ATTACH_PARENT_PROCESS);
    if (keep_output) SetStdHandle(STD_OUTPUT_HANDLE, output);
    if (keep_error) SetStdHandle(STD_ERROR_HANDLE, error);
}

void write_output(std::string_view text) {
    write_stream(STD_OUTPUT_HANDLE, text);
}

void write_error(std::string_view text) {
    write_stream(STD_ERROR_HANDLE, text);
}

}  // namespace tulm::platform
