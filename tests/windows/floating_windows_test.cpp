#include "base/guarded.h"
#include "platform/injection.h"
#include "platform/overlay.h"
#include "platform/privacy.h"
#include "platform/windows/message_thread.h"
#include "platform/windows/painting.h"
#include "support/expect.h"

namespace tulm::platform {
namespace {

using namespace test;

constexpr Rgb GREEN{40, 170, 80};

Rect area_of(HWND window) {
    RECT area{};
    GetWindowRect(window, &area);
    return {area.left, area.top, area.right - area.left, area.bottom - area.top};
}

bool screen_shows(Point point, Rgb colour) {
    return eventually([&] {
        const HDC screen = GetDC(nullptr);
        const ScopeExit release([&] { ReleaseDC(nullptr, screen); });
        return GetPixel(screen, point.x, point.y) == win::to_colorref(colour);
    });
}

TEST(MessageThread, GivesTheErrorOfABodyThatCannotStart) {
    EXPECT_EQ(error_text(win::MessageThread::start([](const auto&) -> Result<> { return fail("no window"); })),
              "no window");
}

TEST(ScreenCover, CoversTheDesktopWithoutTakingTheFocusOrClicks) {
    ScreenCover cover = must(ScreenCover::open());
    const HWND window = FindWindowW(L"OskaTulmBlank", nullptr);
    EXPECT_FALSE(IsWindowVisible(window));

    cover.show({.background = GREEN});
    EXPECT_EQ(area_of(window), virtual_screen());
    EXPECT_TRUE(screen_shows({5, 5}, GREEN));
    EXPECT_NE(GetForegroundWindow(), window);
    EXPECT_TRUE(GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TRANSPARENT);
    cover.hide();
    EXPECT_FALSE(IsWindowVisible(window));
}

TEST(OverlayWindow, LiesOverItsAreaWhileThereAreShapes) {
    constexpr Rect AREA{100, 50, 300, 200};
    Guarded<OverlayScene> scene({
        .area = AREA,
        .translucent{shape::Polyline{{{0, 20}, {299, 20}}, {{255, 200, 0}, 14}}},
        .opaque{shape::Ellipse{.bounds{10, 10, 20, 20}, .fill = GREEN}},
    });
    const OverlayWindow overlay = must(OverlayWindow::open([&] { return scene.load(); }));
    const HWND window = FindWindowW(L"OskaTulmDraw", nullptr);

    overlay.request_repaint();
    EXPECT_TRUE(screen_shows({120, 70}, GREEN));
    EXPECT_EQ(area_of(window), AREA);

    scene.store({.area = AREA});
    overlay.request_repaint();
    EXPECT_TRUE(eventually([&] { return !IsWindowVisible(window); }));
    // Closing it must not hang on requests that are still pending.
    for (int i = 0; i < 1000; ++i) overlay.request_repaint();
}

}  // namespace
}  // namespace tulm::platform
