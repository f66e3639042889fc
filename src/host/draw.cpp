#include "host/draw.h"

#include <optional>
#include <thread>
#include <utility>

#include "base/guarded.h"
#include "base/thread.h"
#include "host/drawing.h"
#include "host/drawing_scene.h"
#include "platform/overlay.h"

namespace tulm {
namespace {

constexpr Duration EXPIRY_TICK = 250ms;

struct DrawOverlay {
    Drawing drawing;
    /// Made on first use, and only hidden afterwards.
    std::optional<platform::OverlayWindow> window;
    bool ticker_running = false;

    void request_repaint() const {
        if (window) window->request_repaint();
    }
};

Locked<DrawOverlay> lock_overlay() {
    // Never destroyed, because the window's thread and the ticker may run until the process ends.
    static auto& overlay = *new Guarded<DrawOverlay>;
    return overlay.lock();
}

platform::OverlayScene current_scene() {
    const Drawing drawing = lock_overlay()->drawing;
    return drawing_scene(drawing.area(), drawing.items());
}

bool ensure_draw_overlay(DrawOverlay& overlay, Rect shared_rect) {
    if (!overlay.window) {
        auto window = platform::OverlayWindow::open(current_scene);
        if (!window) return false;
        overlay.window.emplace(std::move(*window));
    }
    overlay.drawing.set_area(shared_rect);
    return true;
}

void annot_expiry_ticker() {
    for (;;) {
        std::this_thread::sleep_for(EXPIRY_TICK);
        const auto overlay = lock_overlay();
        if (overlay->drawing.expire(Clock::now())) overlay->request_repaint();
        overlay->ticker_running = has_expiring_items(overlay->drawing.items());
        if (!overlay->ticker_running) return;
    }
}

void ensure_annot_ticker(DrawOverlay& overlay) {
    if (overlay.ticker_running || !has_expiring_items(overlay.drawing.items())) return;
    overlay.ticker_running = try_spawn_detached(annot_expiry_ticker);
}

template <typename Change>
void apply_change(Rect shared_rect, Change change) {
    const auto overlay = lock_overlay();
    if (adds_to_drawing(change) && !ensure_draw_overlay(*overlay, shared_rect)) return;
    overlay->drawing.apply(std::move(change), Clock::now());
    ensure_annot_ticker(*overlay);
    overlay->request_repaint();
}

}  // namespace

void apply_annot_payload(Rect shared_rect, ByteView payload) {
    if (auto op = decode_annot_op(payload)) apply_change(shared_rect, std::move(*op));
}

void apply_draw_stroke(Rect shared_rect, const Draw& draw) {
    apply_change(shared_rect, draw);
}

void clear_draw_overlay() {
    const auto overlay = lock_overlay();
    overlay->drawing.reset();
    overlay->request_repaint();
}

}  // namespace tulm
