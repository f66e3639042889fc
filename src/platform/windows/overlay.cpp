#include "platform/overlay.h"

#include <algorithm>
#include <span>

#include "platform/windows/message_thread.h"
#include "platform/windows/painting.h"

namespace tulm::platform {
namespace {

using win::MessageThread;
using win::Selection;

constexpr UINT REPAINT_MESSAGE = WM_APP + 1;

/// GDI knows no alpha, so a colour that no shape has marks the pixels that stay clear.
constexpr uint32_t UNPAINTED = 0xFF00FF;
constexpr uint32_t COLOUR_BITS = 0xFFFFFF;
constexpr uint32_t ALPHA_SHIFT = 24;
constexpr uint32_t OPAQUE_ALPHA = 255;
constexpr uint32_t TRANSLUCENT_ALPHA = 110;

Selection select_pen(HDC context, const std::optional<shape::Pen>& pen) {
    return {context, pen ? CreatePen(PS_SOLID, pen->width, win::to_colorref(pen->colour)) : GetStockObject(NULL_PEN)};
}

Selection select_fill(HDC context, std::optional<Rgb> fill) {
    return {context, fill ? CreateSolidBrush(win::to_colorref(*fill)) : GetStockObject(NULL_BRUSH)};
}

std::vector<POINT> to_gdi(std::span<const Point> points) {
    std::vector<POINT> converted;
    for (const Point point : points) converted.push_back({point.x, point.y});
    return converted;
}

void draw(HDC context, const shape::Polyline& line) {
    const Selection pen = select_pen(context, line.pen);
    Polyline(context, to_gdi(line.points).data(), static_cast<int>(line.points.size()));
}

void draw(HDC context, const shape::Polygon& polygon) {
    const Selection pen = select_pen(context, polygon.pen);
    const Selection fill = select_fill(context, polygon.pen.colour);
    Polygon(context, to_gdi(polygon.corners).data(), static_cast<int>(polygon.corners.size()));
}

void draw(HDC context, const shape::Box& box) {
    const Selection pen = select_pen(context, box.pen);
    const Selection fill = select_fill(context, std::nullopt);
    Rectangle(context, box.bounds.x, box.bounds.y, box.bounds.right(), box.bounds.bottom());
}

void draw(HDC context, const shape::Ellipse& ellipse) {
    const Selection pen = select_pen(context, ellipse.pen);
    const Selection fill = select_fill(context, ellipse.fill);
    Ellipse(context, ellipse.bounds.x, ellipse.bounds.y, ellipse.bounds.right(), ellipse.bounds.bottom());
}

void draw(HDC context, const shape::Label& label) {
    // Smoothed edges would take on the marker colour.
    const win::TextStyle style{"Segoe UI", label.height, FW_BOLD, NONANTIALIASED_QUALITY, label.colour};
    const UINT format = DT_NOCLIP | (label.centred ? DT_CENTER | DT_VCENTER | DT_SINGLELINE : 0) |
                        (label.order == ReadingOrder::RightToLeft ? DT_RTLREADING : 0);
    win::draw_text(context, label.text, label.bounds, style, format);
}

/// A bitmap in memory with shapes painted on it.
class Layer {
public:
    Layer(Size size, std::span<const Shape> shapes) {
        const BITMAPINFO format{.bmiHeader{
            .biSize = sizeof(BITMAPINFOHEADER),
            .biWidth = size.width,
            .biHeight = -size.height,  // Rows from the top.
            .biPlanes = 1,
            .biBitCount = 32,
        }};
        void* bits = nullptr;
        bitmap_.emplace(context(), CreateDIBSection(context(), &format, DIB_RGB_COLORS, &bits, nullptr, 0));
        if (!context_ || !bits) return;

        pixels_ = {static_cast<uint32_t*>(bits), static_cast<size_t>(size.width) * static_cast<size_t>(size.height)};
        std::ranges::fill(pixels_, UNPAINTED);
        for (const Shape& shape : shapes) std::visit([&](const auto& one) { draw(context(), one); }, shape);
        GdiFlush();
    }

    [[nodiscard]] HDC context() const { return context_.get(); }
    /// Empty if there was no memory for the bitmap.
    [[nodiscard]] std::span<uint32_t> pixels() const { return pixels_; }

private:
    std::unique_ptr<HDC__, FreeWith<DeleteDC>> context_{CreateCompatibleDC(nullptr)};
    std::optional<Selection> bitmap_;
    std::span<uint32_t> pixels_;
};

/// One pixel of both layers, with premultiplied alpha.
uint32_t compose(uint32_t opaque, uint32_t translucent) {
    if ((opaque & COLOUR_BITS) != UNPAINTED) return opaque | OPAQUE_ALPHA << ALPHA_SHIFT;
    if ((translucent & COLOUR_BITS) == UNPAINTED) return 0;
    uint32_t pixel = TRANSLUCENT_ALPHA << ALPHA_SHIFT;
    for (const int shift : {0, 8, 16})
        pixel |= (translucent >> shift & 0xFF) * TRANSLUCENT_ALPHA / OPAQUE_ALPHA << shift;
    return pixel;
}

void show_scene(HWND window, const OverlayScene& scene) {
    const Layer below(scene.area.size(), scene.translucent);
    const Layer above(scene.area.size(), scene.opaque);
    if (below.pixels().empty() || above.pixels().empty()) return;
    std::ranges::transform(above.pixels(), below.pixels(), above.pixels().begin(), compose);

    POINT corner{scene.area.x, scene.area.y};
    POINT origin{};
    SIZE size{scene.area.width, scene.area.height};
    BLENDFUNCTION blend{.BlendOp = AC_SRC_OVER, .SourceConstantAlpha = OPAQUE_ALPHA, .AlphaFormat = AC_SRC_ALPHA};
    UpdateLayeredWindow(window, nullptr, &corner, &size, above.context(), &origin, 0, &blend, ULW_ALPHA);
    SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
}

void drop_pending_repaints(HWND window) {
    MSG request;
    while (PeekMessageW(&request, window, REPAINT_MESSAGE, REPAINT_MESSAGE, PM_REMOVE)) {
        // The filter lets this one through, and the message loop must still see it.
        if (request.message == WM_QUIT) return PostQuitMessage(0);
    }
}

LRESULT CALLBACK draw_overlay_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message != REPAINT_MESSAGE) return DefWindowProcW(window, message, wparam, lparam);
    drop_pending_repaints(window);
    const OverlayScene scene = (*win::window_owner<OverlayWindow::SceneSource>(window))();
    if (scene.empty()) {
        ShowWindow(window, SW_HIDE);
    } else {
        show_scene(window, scene);
    }
    return 0;
}

}  // namespace

struct OverlayWindow::State {
    Result<> draw_overlay_thread(const MessageThread::Loop& loop) {
        const auto owned = TRY(win::create_floating_window(L"OskaTulmDraw", draw_overlay_proc, {0, 0, 1, 1}, &source));
        window = owned.get();
        loop();
        return {};
    }

    SceneSource source;
    HWND window = nullptr;
    std::unique_ptr<MessageThread> thread;
};

Result<OverlayWindow> OverlayWindow::open(SceneSource source) {
    auto state = std::make_unique<State>(std::move(source));
    state->thread = TRY(MessageThread::start(std::bind_front(&State::draw_overlay_thread, state.get())));
    return OverlayWindow(std::move(state));
}

OverlayWindow::OverlayWindow(std::unique_ptr<State> state) : state_(std::move(state)) {}
OverlayWindow::OverlayWindow(OverlayWindow&&) noexcept = default;
OverlayWindow::~OverlayWindow() = default;

void OverlayWindow::request_repaint() const {
    PostMessageW(state_->window, REPAINT_MESSAGE, 0, 0);
}

}  // namespace tulm::platform
