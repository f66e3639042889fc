// Waits for the process of the named service to end, and ends with the same exit code.
#include <cstdio>

#include <windows.h>

int wmain(int /*count*/, wchar_t** words) {
    SC_HANDLE service =
        OpenServiceW(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT), words[1], SERVICE_QUERY_STATUS);
    SERVICE_STATUS_PROCESS status{};
    DWORD size = 0;
    QueryServiceStatusEx(service, SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&status), sizeof status, &size);
    HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, status.dwProcessId);
    if (!process) return -1;
    std::puts("watching");
    std::fflush(stdout);

    DWORD code = 0;
    WaitForSingleObject(process, INFINITE);
    GetExitCodeProcess(process, &code);
    return static_cast<int>(code);
}
