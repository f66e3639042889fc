#include "platform/screen.h"

#include <algorithm>
#include <type_traits>

#include "platform/windows/win32.h"

namespace tulm::platform {
namespace {

struct ReleaseScreenDc {
    void operator()(HDC dc) const { ReleaseDC(nullptr, dc); }
};
using ScreenDc = std::unique_ptr<std::remove_pointer_t<HDC>, ReleaseScreenDc>;
using MemoryDc = std::unique_ptr<std::remove_pointer_t<HDC>, FreeWith<DeleteDC>>;
using Bitmap = std::unique_ptr<std::remove_pointer_t<HBITMAP>, FreeWith<DeleteObject>>;

Result<MONITORINFOEXW> monitor_info(MonitorHandle monitor) {
    MONITORINFOEXW info{};
    info.cbSize = sizeof(info);
    TRY(win::check(GetMonitorInfoW(reinterpret_cast<HMONITOR>(monitor), &info)));
    return info;
}

BOOL CALLBACK add_monitor(HMONITOR monitor, HDC, RECT*, LPARAM list) {
    reinterpret_cast<std::vector<MonitorHandle>*>(list)->push_back(MonitorHandle{reinterpret_cast<uintptr_t>(monitor)});
    return TRUE;
}

}  // namespace

Result<std::vector<MonitorHandle>> list_monitors() {
    std::vector<MonitorHandle> monitors;
    TRY(win::check(EnumDisplayMonitors(nullptr, nullptr, add_monitor, reinterpret_cast<LPARAM>(&monitors))));
    return monitors;
}

bool is_primary_monitor(MonitorHandle monitor) {
    const auto info = monitor_info(monitor);
    return info && info->dwFlags == MONITORINFOF_PRIMARY;
}

Result<Rect> monitor_position_and_size(MonitorHandle monitor) {
    const MONITORINFOEXW info = TRY(monitor_info(monitor));
    DEVMODEW mode{};
    mode.dmSize = sizeof(mode);
    if (!EnumDisplaySettingsW(info.szDevice, ENUM_CURRENT_SETTINGS, &mode))
        return fail("could not read the display mode");
    return Rect{mode.dmPosition.x, mode.dmPosition.y, static_cast<int>(mode.dmPelsWidth),
                static_cast<int>(mode.dmPelsHeight)};
}

/// A bitmap whose pixels lie in this process's memory, so that they are read without another copy.
struct GdiCapture::State {
    Bitmap bitmap;
    Size size;
    void* pixels = nullptr;

    /// It only grows, so that monitors of different sizes can take turns.
    Result<> make_room(Size needed) {
        if (bitmap && needed.width <= size.width && needed.height <= size.height) return {};
        size = {std::max(size.width, needed.width), std::max(size.height, needed.height)};
        const BITMAPINFO format{.bmiHeader{.biSize = sizeof(BITMAPINFOHEADER),
                                           .biWidth = size.width,
                                           .biHeight = -size.height,  // Rows from the top.
                                           .biPlanes = 1,
                                           .biBitCount = 8 * BgraView::PIXEL_SIZE,
                                           .biCompression = BI_RGB}};
        bitmap.reset(CreateDIBSection(nullptr, &format, DIB_RGB_COLORS, &pixels, nullptr, 0));
        return win::check(bitmap != nullptr);
    }
};

GdiCapture::GdiCapture() : state_(std::make_unique<State>()) {}
GdiCapture::GdiCapture(GdiCapture&&) noexcept = default;
GdiCapture::~GdiCapture() = default;

Result<> GdiCapture::capture_monitor_gdi(MonitorHandle monitor, const BgraSink& take) {
    const Rect area = TRY(monitor_position_and_size(monitor));
    TRY(state_->make_room(area.size()));

    // A device context belongs to one desktop, and the thread may be on another one next time.
    const ScreenDc screen(GetDC(nullptr));
    if (!screen) return win::os_error();
    const MemoryDc memory(CreateCompatibleDC(screen.get()));
    if (!memory || !SelectObject(memory.get(), state_->bitmap.get())) return win::os_error();
    TRY(win::check(BitBlt(memory.get(), 0, 0, area.width, area.height, screen.get(), area.x, area.y, SRCCOPY)));
    GdiFlush();

    take({static_cast<const uint8_t*>(state_->pixels), area.size(), state_->size.width * BgraView::PIXEL_SIZE});
    return {};
}

}  // namespace tulm::platform
