// Keeps Wine's desktop, and with it the clipboard, alive for as long as a lab PC is on.
#include <cstdio>

#include <windows.h>

int wmain() {
    GetDesktopWindow();
    std::puts("ready");
    std::fflush(stdout);
    Sleep(INFINITE);
    return 0;
}
