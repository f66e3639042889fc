// screen_copy: prints the median milliseconds of a GDI copy of the whole screen into a DIB section, the way the
// host copies a monitor when it has no desktop duplication.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include <windows.h>

namespace {

constexpr int ROUNDS = 41;

}  // namespace

int wmain() {
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO format{.bmiHeader = {.biSize = sizeof(BITMAPINFOHEADER),
                                    .biWidth = width,
                                    .biHeight = -height,
                                    .biPlanes = 1,
                                    .biBitCount = 32,
                                    .biCompression = BI_RGB}};
    void* pixels = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &format, DIB_RGB_COLORS, &pixels, nullptr, 0);
    if (!screen || !memory || !bitmap) return 1;
    HGDIOBJ before = SelectObject(memory, bitmap);

    std::vector<double> times;
    for (int round = 0; round < ROUNDS; ++round) {
        const auto start = std::chrono::steady_clock::now();
        if (!BitBlt(memory, 0, 0, width, height, screen, 0, 0, SRCCOPY)) return 1;
        GdiFlush();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::ranges::nth_element(times, times.begin() + ROUNDS / 2);
    std::printf("%dx%d %.2f\n", width, height, times[ROUNDS / 2]);

    SelectObject(memory, before);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return 0;
}
