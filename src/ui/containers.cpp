#include "ui/containers.h"

#include <algorithm>

namespace tulm::ui {
namespace {

/// Paints a panel and lays its content out `drop` below the top of its inside. Returns the content's height.
float fill_panel(Ui& ui, Id id, Rect rect, const FrameStyle& style, float drop, const Content& content) {
    ui.painter().frame(rect, style);
    Rect inside = rect.inside(style.padding);
    inside.min.y += drop;
    return ui.place(id, inside, rect, content).y;
}

}  // namespace

Rect frame(Ui& ui, const FrameStyle& style, const Content& content, float min_height) {
    return ui.measured([&](Rect last, Rect room) {
        ui.painter().frame(last, style);
        const Vec2 size = ui.place(room.inside(style.padding), content) + style.padding.total();
        return Vec2{ui.is_row() ? size.x : room.width(), std::max(size.y, min_height)};
    });
}

Rect bar_panel(Ui& ui, Edge edge, const FrameStyle& style, float min_height, const Content& content) {
    const Id id = ui.next_id();
    Vec2& last = ui.context().state<Vec2>(id);
    const float needed = last.y + style.padding.total().y;
    const Rect rect = ui.cut(edge, std::max(needed, min_height));
    ui.remember(last, {0, fill_panel(ui, id, rect, style, (rect.height() - needed) / 2, content)});
    return rect;
}

Rect side_panel(Ui& ui, Edge edge, const FrameStyle& style, float width, const Content& content) {
    const Rect rect = ui.cut(edge, width);
    fill_panel(ui, ui.next_id(), rect, style, 0, content);
    return rect;
}

Rect central_panel(Ui& ui, const FrameStyle& style, const Content& content) {
    const Rect rect = ui.bounds();
    // Its ID does not depend on the other panels, so a drag in it survives their coming and going.
    fill_panel(ui, named_id("central panel"), rect, style, 0, content);
    return rect;
}

}  // namespace tulm::ui
