// handle_count EXE_NAME: prints how many handles the process of that name holds.
#include <algorithm>
#include <cstdio>
#include <span>
#include <vector>

#include <windows.h>
// These need windows.h first.
#include <tlhelp32.h>
#include <winternl.h>

namespace {

DWORD find_process(const wchar_t* name) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32W entry{.dwSize = sizeof entry};
    bool found = Process32FirstW(snapshot, &entry);
    while (found && lstrcmpiW(entry.szExeFile, name) != 0) found = Process32NextW(snapshot, &entry);
    CloseHandle(snapshot);
    return found ? entry.th32ProcessID : 0;
}

}  // namespace

int wmain(int count, wchar_t** words) {
    const DWORD process = count > 1 ? find_process(words[1]) : 0;
    // Wine's own counts are either zero or the size of the handle table, but it does list every handle.
    std::vector<std::byte> buffer(1 << 22);
    if (!process || NtQuerySystemInformation(SystemHandleInformation, buffer.data(), buffer.size(), nullptr)) return 1;
    const auto& list = *reinterpret_cast<const SYSTEM_HANDLE_INFORMATION*>(buffer.data());
    const auto held = std::ranges::count(std::span(list.Handle, list.Count), process, &SYSTEM_HANDLE_ENTRY::OwnerPid);
    std::printf("%d\n", static_cast<int>(held));
    return 0;
}
