#include "host/drawing.h"

#include <utility>

#include "base/utility.h"

namespace tulm {

bool adds_to_drawing(const AnnotOp& op) {
    return std::holds_alternative<AnnotPut>(op);
}

bool adds_to_drawing(const Draw& draw) {
    return draw.kind < draw_kind::CLEAR || draw.kind > draw_kind::FADE_OFF;
}

void Drawing::set_area(Rect area) {
    if (std::exchange(area_, area) != area) items_.clear();
}

void Drawing::apply(AnnotOp op, Instant now) {
    std::visit(Overloaded{
                   [&](AnnotPut& added) { put(std::move(added.item), now); },
                   [&](AnnotRemove removed) { remove_annot_items(items_, removed.id); },
                   [&](AnnotClear) { items_.clear(); },
               },
               op);
}

void Drawing::apply(const Draw& draw, Instant now) {
    switch (draw.kind) {
        case draw_kind::CLEAR: items_.clear(); break;
        case draw_kind::UNDO:
            if (!items_.empty()) items_.pop_back();
            break;
        case draw_kind::FADE_ON: stroke_fade_ = true; break;
        case draw_kind::FADE_OFF: stroke_fade_ = false; break;
        default: add_stroke_point(draw, now);
    }
}

void Drawing::reset() {
    items_.clear();
    stroke_fade_ = false;
}

void Drawing::put(AnnotItem item, Instant now) {
    if (AnnotEntry* known = find_annot_entry(items_, item.id)) {
        *known = {std::move(item), now};
    } else {
        append(std::move(item), now);
    }
}

void Drawing::append(AnnotItem item, Instant now) {
    if (items_.size() == MAX_ITEMS) items_.erase(items_.begin());
    items_.push_back({std::move(item), now});
}

void Drawing::add_stroke_point(const Draw& draw, Instant now) {
    constexpr uint8_t STROKE_WIDTH = 5;
    constexpr uint8_t STROKE_COLOURS = 4;

    const bool coloured = draw.kind >= draw_kind::START_COLOURED;
    if (coloured || draw.kind == draw_kind::START || items_.empty()) {
        const auto colour =
            static_cast<uint8_t>(coloured ? (draw.kind - draw_kind::START_COLOURED) % STROKE_COLOURS : 0);
        append({.id = ++stroke_counter_, .fade = stroke_fade_, .colour = colour, .width = STROKE_WIDTH}, now);
    }
    AnnotEntry& stroke = items_.back();
    if (stroke.item.points.size() < MAX_ANNOT_POINTS) stroke.item.points.push_back({draw.x, draw.y});
    stroke.added = now;
}

}  // namespace tulm
