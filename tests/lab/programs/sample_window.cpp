// sample_window LEFT TOP WIDTH HEIGHT [moving]: shows a known picture and prints the input it receives, one event a
// line. ../sample_window.py describes both.
#include <cstdio>
#include <string_view>

#include <fmt/core.h>
#include <windows.h>
#include <windowsx.h>

namespace {

// From left to right, one for each quarter of the upper half.
constexpr COLORREF BLOCKS[] = {RGB(200, 40, 40), RGB(40, 160, 70), RGB(40, 80, 200), RGB(230, 190, 40)};
// Picked by whether the number of left presses is even or odd, so every press changes the colour.
constexpr COLORREF MARKER[] = {RGB(0, 0, 0), RGB(255, 0, 255)};
constexpr COLORREF PAPER = RGB(245, 245, 245);
constexpr COLORREF BAR = RGB(60, 60, 70);
constexpr int MARKER_RADIUS = 48;
constexpr int LINE_HEIGHT = 22;
constexpr int BAR_WIDTH = 120;
constexpr int BAR_STEP = 8;
constexpr UINT FRAME_MILLISECONDS = 16;
constexpr std::wstring_view SENTENCE = L"The quick brown fox jumps over the lazy dog. 0123456789";

int presses = 0;
// Stays zero unless the timer runs, and `draw` leaves out the bar while it is zero.
int frame = 0;

// Flushes after each line, because output to a pipe is held back otherwise and a reader would wait
// for events that have already happened.
template <typename... Values>
void report(fmt::format_string<Values...> format, Values&&... values) {
    std::puts(fmt::format(format, std::forward<Values>(values)...).c_str());
    std::fflush(stdout);
}

// The stock brush takes its colour from the canvas, so there is no brush to create and delete for
// each colour.
void fill(HDC canvas, RECT area, COLORREF colour) {
    SetDCBrushColor(canvas, colour);
    FillRect(canvas, &area, GetStockBrush(DC_BRUSH));
}

// Later parts cover earlier ones: the bar runs over blocks and text, and the marker comes last so
// that the bar never hides it.
void draw(HDC canvas, int width, int height) {
    const int middle_x = width / 2, middle_y = height / 2;
    // Multiplying before dividing makes neighbours share an edge and the last block reach the
    // border: a width of 402 gives edges at 0, 100, 201, 301 and 402.
    for (int i = 0; i < 4; ++i) fill(canvas, {width * i / 4, 0, width * (i + 1) / 4, middle_y}, BLOCKS[i]);
    fill(canvas, {0, middle_y, width, height}, PAPER);
    SetBkMode(canvas, TRANSPARENT);
    for (int y = middle_y + LINE_HEIGHT; y < height; y += LINE_HEIGHT) {
        TextOutW(canvas, LINE_HEIGHT, y, SENTENCE.data(), SENTENCE.size());
    }
    if (frame > 0) {
        // Starts again at the left edge: with a width of 800, frame 99 puts the bar at 792 and
        // frame 100 at 0.
        const int left = frame * BAR_STEP % width;
        fill(canvas, {left, 0, left + BAR_WIDTH, height}, BAR);
    }
    fill(canvas,
         {middle_x - MARKER_RADIUS, middle_y - MARKER_RADIUS, middle_x + MARKER_RADIUS, middle_y + MARKER_RADIUS},
         MARKER[presses % 2]);
}

/// Draws out of sight first, so that a screen copy never catches half a picture.
void paint(HWND window) {
    RECT area;
    GetClientRect(window, &area);
    PAINTSTRUCT painting;
    HDC screen = BeginPaint(window, &painting);
    // Made once, at the first paint, and as large as the window is then. That is enough while the
    // window keeps its size; one that grows would need a new bitmap.
    static HDC canvas = [&] {
        HDC memory = CreateCompatibleDC(screen);
        SelectObject(memory, CreateCompatibleBitmap(screen, area.right, area.bottom));
        return memory;
    }();
    draw(canvas, area.right, area.bottom);
    BitBlt(screen, 0, 0, area.right, area.bottom, canvas, 0, 0, SRCCOPY);
    EndPaint(window, &painting);
}

void advance(HWND window, int& counter) {
    ++counter;
    // RDW_UPDATENOW paints before the call returns. A left press is therefore painted before its
    // line is printed, and whoever reads the line can look for the new colour.
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

LRESULT CALLBACK handle(HWND window, UINT message, WPARAM word, LPARAM place) {
    const auto report_at = [&](const char* what) {
        // These macros keep the sign, which a plain LOWORD would lose: a position left of or above
        // the window's client area is negative.
        report("{} {} {}", what, GET_X_LPARAM(place), GET_Y_LPARAM(place));
    };
    switch (message) {
        case WM_LBUTTONDOWN:
            advance(window, presses);
            report_at("down left");
            break;
        case WM_LBUTTONUP: report_at("up left"); break;
        case WM_RBUTTONDOWN: report_at("down right"); break;
        case WM_RBUTTONUP: report_at("up right"); break;
        case WM_MBUTTONDOWN: report_at("down middle"); break;
        case WM_MBUTTONUP: report_at("up middle"); break;
        case WM_MOUSEMOVE: report_at("move"); break;
        // Signed as well: one notch is 120 forwards and -120 backwards.
        case WM_MOUSEWHEEL: report("wheel {}", GET_WHEEL_DELTA_WPARAM(word)); break;
        case WM_MOUSEHWHEEL: report("sideways {}", GET_WHEEL_DELTA_WPARAM(word)); break;
        case WM_KEYDOWN:
        // System keys end here too and do not reach DefWindowProcW, so Alt+F4 is printed and does
        // not close the window.
        case WM_SYSKEYDOWN: report("key down {}", word); break;
        case WM_KEYUP:
        case WM_SYSKEYUP: report("key up {}", word); break;
        // One UTF-16 unit a line, so a character beyond the first 65,536 arrives as two.
        case WM_CHAR: report("char {}", word); break;
        case WM_TIMER: advance(window, frame); break;
        case WM_PAINT: paint(window); break;
        case WM_DESTROY: PostQuitMessage(0); break;
        default: return DefWindowProcW(window, message, word, place);
    }
    return 0;
}

}  // namespace

int wmain(int count, wchar_t** words) {
    if (count < 5) return 2;
    // Must come before the window is made, so that its place and size, and the positions it
    // reports, are real pixels on a scaled screen.
    SetProcessDPIAware();
    const WNDCLASSW kind{.lpfnWndProc = handle, .hCursor = LoadCursorW(nullptr, IDC_ARROW), .lpszClassName = L"sample"};
    RegisterClassW(&kind);
    HWND window = CreateWindowExW(WS_EX_APPWINDOW, kind.lpszClassName, L"Sample window",
                                  WS_POPUP | WS_SYSMENU | WS_VISIBLE, _wtoi(words[1]), _wtoi(words[2]), _wtoi(words[3]),
                                  _wtoi(words[4]), nullptr, nullptr, nullptr, nullptr);
    if (count > 5) SetTimer(window, 1, FRAME_MILLISECONDS, nullptr);
    // Paints at once, without waiting for the message loop, so that the picture is drawn before
    // "ready" is printed.
    UpdateWindow(window);
    report("ready");

    // GetMessageW returns 0 for the quit message and -1 for an error, and both end the loop.
    for (MSG message; GetMessageW(&message, nullptr, 0, 0) > 0;) {
        // Turns key presses into the WM_CHAR messages that `handle` reports; without it there
        // would be no "char" lines from the keyboard.
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
