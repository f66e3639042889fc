#include "platform/screen.h"

#include <array>
#include <thread>

#include <gtest/gtest.h>

#include "platform/thread_desktop.h"
#include "platform/windows/win32.h"
#include "support/expect.h"
#include "support/pictures.h"

namespace tulm {
namespace {

using namespace platform;
using namespace test;

TEST(Screen, GdiCopiesWhatThePrimaryMonitorShows) {
    const auto monitors = must(list_monitors());
    ASSERT_EQ(monitors.size(), 1u);
    EXPECT_TRUE(is_primary_monitor(monitors[0]));
    const Rect area = must(monitor_position_and_size(monitors[0]));
    EXPECT_EQ(area, (Rect{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}));

    const HWND window = CreateWindowExW(WS_EX_TOPMOST, L"static", L"", WS_POPUP | WS_VISIBLE, 100, 50, 40, 30, nullptr,
                                        nullptr, nullptr, nullptr);
    const HDC canvas = GetDC(window);
    const ScopeExit close([&] {
        ReleaseDC(window, canvas);
        DestroyWindow(window);
    });
    GdiCapture gdi;
    RgbaFrame frame = RgbaFrame::filled(area.size(), OPAQUE_BLACK);
    for (const Rgba colour : {RED, BLUE}) {
        EXPECT_TRUE(eventually([&] {
            for (MSG message; PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE);) DispatchMessageW(&message);
            SetPixel(canvas, 10, 5, RGB(colour.r, colour.g, colour.b));
            must(gdi.capture_monitor_gdi(monitors[0],
                                         [&](const BgraView& seen) { paste(frame, {}, seen, Alpha::MakeOpaque); }));
            return frame.at(110, 55) == colour;
        }));
    }
}

TEST(Screen, AMonitorThatIsGoneIsAnError) {
    const MonitorHandle gone{0x7777};
    EXPECT_FALSE(is_primary_monitor(gone));
    EXPECT_FALSE(GdiCapture().capture_monitor_gdi(gone, [](const BgraView&) { FAIL(); }));
}

std::wstring own_desktop_name() {
    std::array<wchar_t, 64> name{};
    GetUserObjectInformationW(GetThreadDesktop(GetCurrentThreadId()), UOI_NAME, name.data(), sizeof(name), nullptr);
    return name.data();
}

TEST(ThreadDesktop, MovesItsThreadToTheInputDesktopAndBack) {
    const std::wstring input = own_desktop_name();
    const HDESK aside = CreateDesktopW(L"aside", nullptr, nullptr, 0, GENERIC_ALL, nullptr);
    const ScopeExit close([&] { CloseDesktop(aside); });
    std::thread([&] {
        ASSERT_TRUE(SetThreadDesktop(aside));
        {
            ThreadDesktop desktop;
            desktop.switch_to_input_desktop();
            desktop.switch_to_input_desktop();
            EXPECT_EQ(own_desktop_name(), input);
        }
        EXPECT_EQ(own_desktop_name(), L"aside");
    }).join();
}

}  // namespace
}  // namespace tulm
