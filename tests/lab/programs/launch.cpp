// Runs the rest of its command line and writes the exit code to C:\lab\exit-code: Linux would keep only 8 bits of it.
#include <fstream>
#include <string>

#include <windows.h>

int wmain() {
    // Wine always puts the program's own name in quotes.
    std::wstring command = GetCommandLineW();
    command.erase(0, command.find(L"\" ") + 2);

    STARTUPINFOW startup{.cb = sizeof startup,
                         .dwFlags = STARTF_USESTDHANDLES,
                         .hStdInput = GetStdHandle(STD_INPUT_HANDLE),
                         .hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE),
                         .hStdError = GetStdHandle(STD_ERROR_HANDLE)};
    PROCESS_INFORMATION child{};
    DWORD code = 0;
    if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &child)) {
        WaitForSingleObject(child.hProcess, INFINITE);
        GetExitCodeProcess(child.hProcess, &code);
    } else {
        code = HRESULT_FROM_WIN32(GetLastError());
    }
    std::ofstream("C:\\lab\\exit-code") << static_cast<int>(code);
    return 0;
}
