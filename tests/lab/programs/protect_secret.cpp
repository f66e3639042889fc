// Prints, in hexadecimal, its argument protected for the current user, as the program keeps a saved PC's password.
#include <cstdio>
#include <string>

#include <windows.h>

#include <dpapi.h>

int wmain(int count, wchar_t** arguments) {
    if (count != 2) return 2;
    const int size = WideCharToMultiByte(CP_UTF8, 0, arguments[1], -1, nullptr, 0, nullptr, nullptr);
    std::string text(size > 0 ? size - 1 : 0, '\0');
    WideCharToMultiByte(CP_UTF8, 0, arguments[1], -1, text.data(), size, nullptr, nullptr);

    DATA_BLOB plain{static_cast<DWORD>(text.size()), reinterpret_cast<BYTE*>(text.data())};
    DATA_BLOB sealed{};
    if (!CryptProtectData(&plain, nullptr, nullptr, nullptr, nullptr, 0, &sealed)) return 1;
    for (DWORD index = 0; index < sealed.cbData; ++index) std::printf("%02x", sealed.pbData[index]);
    std::printf("\n");
    LocalFree(sealed.pbData);
    return 0;
}
