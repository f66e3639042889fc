#include "ui/ui.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "ui/interaction.h"

namespace tulm::ui {
namespace {

/// Lengths that differ by less are the same; the difference comes from rounding.
constexpr float TOLERANCE = 0.05F;

/// The part of `rect` that is `width` wide and lies at its left or its right edge. It may be the wider one.
Rect at_side(Rect rect, float width, bool right) {
    if (right) rect.min.x = rect.max.x - width;
    if (!right) rect.max.x = rect.min.x + width;
    return rect;
}

}  // namespace

const Response& Response::cursor(CursorShape shape) const {
    if (hovered || held) context->set_cursor(shape);
    return *this;
}

void Response::request_focus() const {
    if (context->interaction().focus(id) && !focused) context->run_again();
}

std::vector<WindowEvent> Response::pointer_events() const {
    return context->interaction().events_for(id);
}

Ui::Ui(Context& context, Painter painter, Id id, Rect bounds)
    : context_(&context), painter_(painter), id_(id), bounds_(bounds) {}

float Ui::available_width() const {
    return std::max(0.0F, bounds_.width() - cursor_.x - (row_ ? row_->reserved : 0));
}

float Ui::available_height() const {
    return std::max(0.0F, bounds_.height() - cursor_.y);
}

float Ui::max_item_width() const {
    return row_ && row_->options.wrap ? bounds_.width() : available_width();
}

Vec2 Ui::from_leading(Rect rect, Vec2 offset) const {
    return {right_to_left() ? rect.max.x - offset.x : rect.min.x + offset.x, rect.min.y + offset.y};
}

Vec2 Ui::from_trailing(Rect rect, Vec2 offset) const {
    return from_leading(rect, {rect.width() - offset.x, offset.y});
}

Rect Ui::allocate(Vec2 size) {
    if (size.x == FILL_WIDTH) size.x = available_width();
    wrap_for(size.x);
    const Rect slot = next_slot(size);
    advance(size);
    return slot;
}

void Ui::space(float points) {
    if (row_) {
        cursor_.x += points;
    } else {
        cursor_.y += points;
        used_.y += points;
    }
}

Rect Ui::cut(Edge edge, float extent) {
    Rect strip = bounds_;
    if (edge == Edge::Top) {
        strip.max.y = bounds_.min.y += extent;
    } else if (edge == Edge::Bottom) {
        strip.min.y = bounds_.max.y -= extent;
    } else if ((edge == Edge::Leading) == right_to_left()) {
        strip.min.x = bounds_.max.x -= extent;
    } else {
        strip.max.x = bounds_.min.x += extent;
    }
    return strip;
}

Response Ui::interact(Rect rect, Sense sense, std::string_view name) {
    // Labels come and go; they are not counted, so that the widgets after them keep their IDs.
    return interact(rect, sense, child_id(sense == Sense::Hover ? id_ : child_id(id_, ~widgets_++), name));
}

Response Ui::interact(Rect rect, Sense sense, Id id) {
    Interaction& interaction = context_->interaction();
    // A disabled widget still keeps the pointer from what lies under it.
    const Sense allowed = enabled_ || sense == Sense::Hover ? sense : Sense::Pointer;
    Response response = interaction.add({id, rect.cut_to(painter_.clip()), painter_.layer(), allowed});
    if (!enabled_) response = {.id = id, .under_pointer = response.under_pointer};
    response.context = context_;
    response.rect = rect;
    if (interaction.was_tabbed_to(id)) interaction.to_reveal = rect;
    return response;
}

Rect Ui::row(const RowOptions& options, const Content& content) {
    return measured([&](Rect, Rect room) { return run_row(next_id(), room, {options}, content); });
}

Rect Ui::column(const Content& content) {
    return measured([&](Rect, Rect room) { return place(room, content); });
}

Rect Ui::column(float width, const Content& content) {
    return measured(
        [&](Rect, Rect room) { return Vec2{width, place(at_side(room, width, right_to_left()), content).y}; });
}

Rect Ui::columns(const std::vector<Content>& contents, float gap) {
    const float width = (available_width() + gap) / static_cast<float>(contents.size()) - gap;
    return measured([&](Rect, Rect room) {
        Rect place_of_next = at_side(room, width, right_to_left());
        float height = 0;
        for (const Content& content : contents) {
            height = std::max(height, place(place_of_next, content).y);
            place_of_next = place_of_next.moved({right_to_left() ? -(width + gap) : width + gap, 0});
        }
        return Vec2{room.width(), height};
    });
}

void Ui::trailing(const Content& content) {
    if (!row_) {
        row([&](Ui& line) { line.trailing(content); });
        return;
    }
    const Id id = next_id();
    Vec2& last = context_->state<Vec2>(id);
    wrap_for(last.x);
    Rect room = at_side(bounds_, bounds_.width() - row_->reserved, fills_leftwards());
    room = at_side(room, max_item_width(), !fills_leftwards());
    room.min.y = next_slot(last).min.y;
    const Vec2 size = run_row(id, room, {.options = {.spacing = spacing_}, .reversed = !row_->reversed}, content);
    remember(last, size);
    row_->reserved += size.x + spacing_.x;
    row_->line_height = std::max(row_->line_height, size.y);
    used_.x = bounds_.width();
}

void Ui::enabled_if(bool enabled, const Content& content) {
    const bool before = std::exchange(enabled_, enabled_ && enabled);
    content(*this);
    enabled_ = before;
}

Vec2 Ui::place(Rect rect, const Content& content) {
    return place(next_id(), rect, painter_.clip(), content);
}

Vec2 Ui::place(Id id, Rect rect, Rect clip, const Content& content) {
    Ui column = child(id, rect);
    column.painter_ = painter_.clipped(clip);
    content(column);
    return column.used_;
}

Rect Ui::measured(const std::function<Vec2(Rect last, Rect room)>& draw) {
    Vec2& last = context_->state<Vec2>(next_id());
    wrap_for(last.x);
    const Rect slot = next_slot(last);
    Rect room = at_side(slot, max_item_width(), right_to_left());
    room.max.y = bounds_.max.y;
    const Vec2 size = draw(slot, room);
    remember(last, size);
    const Rect placed = next_slot(size);
    advance(size);
    return placed;
}

Ui Ui::child(Id id, Rect bounds) const {
    Ui region(*context_, painter_, id, bounds);
    region.enabled_ = enabled_;
    return region;
}

Vec2 Ui::run_row(Id id, Rect bounds, const RowState& row, const Content& content) const {
    Ui region = child(id, bounds);
    region.row_ = row;
    region.spacing_ = row.options.spacing;
    content(region);
    region.end_line();
    return region.used_;
}

bool Ui::fills_leftwards() const {
    return right_to_left() != (row_ && row_->reversed);
}

void Ui::wrap_for(float width) {
    if (row_ && row_->options.wrap && cursor_.x > 0 && width > available_width() + TOLERANCE) end_line();
}

void Ui::end_line() {
    const float height = std::max(row_->line_height, row_->options.min_height);
    remember(last_line_size(), {0, height});
    used_.y = cursor_.y + height;
    cursor_ = {0, used_.y + spacing_.y};
    *row_ = {.options = row_->options, .reversed = row_->reversed, .line = row_->line + 1};
}

Vec2& Ui::last_line_size() const {
    return context_->state<Vec2>(child_id(child_id(id_, "line"), row_->line));
}

void Ui::remember(Vec2& last, Vec2 size) const {
    if ((last - size).length() > TOLERANCE) context_->run_again();
    last = size;
}

Rect Ui::next_slot(Vec2 size) const {
    const float left = fills_leftwards() ? bounds_.max.x - cursor_.x - size.x : bounds_.min.x + cursor_.x;
    const float drop = row_ ? std::max(0.0F, last_line_size().y - size.y) / 2 : 0;
    return Rect::at({left, bounds_.min.y + cursor_.y + drop}, size);
}

void Ui::advance(Vec2 size) {
    used_.x = std::max(used_.x, cursor_.x + size.x);
    if (row_) {
        row_->line_height = std::max(row_->line_height, size.y);
        cursor_.x += size.x + spacing_.x;
    } else {
        used_.y = cursor_.y + size.y;
        cursor_.y = used_.y + spacing_.y;
    }
}

}  // namespace tulm::ui
