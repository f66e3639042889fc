// Sends the bytes of its standard input to the agent's pipe, and copies all that comes back to its standard output.
#include <array>

#include <windows.h>

namespace {

void copy(HANDLE from, HANDLE to) {
    std::array<char, 65536> buffer;
    for (DWORD size = 0; ReadFile(from, buffer.data(), buffer.size(), &size, nullptr) && size > 0;) {
        WriteFile(to, buffer.data(), size, &size, nullptr);
    }
}

}  // namespace

int wmain() {
    HANDLE pipe =
        CreateFileW(LR"(\\.\pipe\OskaTulm)", FILE_READ_DATA | FILE_WRITE_DATA, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (pipe == INVALID_HANDLE_VALUE) return 1;
    copy(GetStdHandle(STD_INPUT_HANDLE), pipe);
    copy(pipe, GetStdHandle(STD_OUTPUT_HANDLE));
    return 0;
}
