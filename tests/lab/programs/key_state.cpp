// key_state VIRTUAL_KEY...: prints each of these keys that the system holds down, whoever pressed it.
#include <cstdio>
#include <cwchar>

#include <windows.h>

int wmain(int count, wchar_t** words) {
    constexpr SHORT DOWN = SHRT_MIN;  // the high bit
    for (int i = 1; i < count; ++i) {
        const auto key = static_cast<int>(std::wcstol(words[i], nullptr, 10));
        if (GetAsyncKeyState(key) & DOWN) std::printf("%d\n", key);
    }
    return 0;
}
