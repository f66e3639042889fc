#include "viewer/annot_pointer.h"

#include <algorithm>
#include <string>
#include <utility>

namespace tulm {
namespace {

using platform::ButtonChanged;
using platform::KeyChanged;
using platform::PointerButton;
using platform::PointerMoved;
using platform::WindowEvent;

/// How many points beside an item a press still takes it.
constexpr float GRAB_DISTANCE = 8;

constexpr std::nullopt_t PASSED_ON = std::nullopt;

bool is_freehand(AnnotTool tool) {
    return tool == AnnotTool::Pen || tool == AnnotTool::Highlight;
}

bool draws_by_dragging(AnnotTool tool) {
    return is_freehand(tool) || tool == AnnotTool::Line || tool == AnnotTool::Arrow || tool == AnnotTool::Box ||
           tool == AnnotTool::Circle;
}

bool is_escape_press(const WindowEvent& event) {
    const auto* key = std::get_if<KeyChanged>(&event);
    return key && key->pressed && key->key == platform::KeyCode::Escape;
}

std::vector<RemotePoint> moved_points(std::vector<RemotePoint> points, RemotePoint from, RemotePoint to) {
    const auto limited = [](int value) { return static_cast<uint16_t>(std::clamp<int>(value, 0, RemotePoint::MAX)); };
    for (RemotePoint& point : points) point = {limited(point.x + to.x - from.x), limited(point.y + to.y - from.y)};
    return points;
}

/// Applies events to the tools, at one time and under one layout.
class ToolDriver {
public:
    ToolDriver(AnnotState& state, const PictureLayout& layout, Instant now)
        : state_(state), layout_(layout), now_(now) {}

    Handled handle(const WindowEvent& event) {
        if (state_.text_entry) return while_typing(event);
        if (state_.tool == AnnotTool::Laser) return with_laser(event);
        if (is_escape_press(event) && escape_ends_zoom(state_)) return show_whole_picture();
        return state_.tool == AnnotTool::Zoom ? with_zoom(event) : with_drawing_tool(event);
    }

private:
    Messages while_typing(const WindowEvent& event) {
        const auto* change = std::get_if<ButtonChanged>(&event);
        if (!change || !change->pressed) return {};
        const auto& popup = state_.text_entry->text_area;
        return popup && popup->contains(change->position) ? Messages{} : commit_text_entry(state_, now_);
    }

    Handled with_laser(const WindowEvent& event) {
        if (std::holds_alternative<platform::PointerLeft>(event)) return remove_laser(state_);
        const auto* move = std::get_if<PointerMoved>(&event);
        if (!move || !layout_.picture_area.contains(move->position)) return PASSED_ON;

        const RemotePoint point = layout_.to_remote_point(move->position);
        if (state_.board.find(state_.laser_id)) {
            state_.board.change(*state_.laser_id, now_, [&](AnnotItem& dot) { dot.points = {point}; });
        } else {
            state_.laser_id = state_.board.add(state_.style.make_item(AnnotKind::Laser, {point}), now_);
        }
        state_.live = state_.laser_id;
        return Messages{};
    }

    Handled with_zoom(const WindowEvent& event) {
        if (const auto* move = std::get_if<PointerMoved>(&event)) {
            if (state_.gesture) state_.gesture->position = move->position;
            return Messages{};
        }
        if (const auto* other = as_button(event, PointerButton::Secondary); other && other->pressed) {
            state_.gesture.reset();
            return show_whole_picture();
        }
        const auto* change = as_button(event, PointerButton::Primary);
        if (!change) return PASSED_ON;
        if (change->pressed) {
            begin_gesture(change->position);
        } else if (const auto drag = std::exchange(state_.gesture, std::nullopt)) {
            state_.zoom = zoom_to_frame(state_.zoom, ui::Rect::spanning(drag->press, drag->position), layout_);
        }
        return Messages{};
    }

    Messages show_whole_picture() {
        state_.zoom.reset();
        return {};
    }

    Handled with_drawing_tool(const WindowEvent& event) {
        if (const auto* move = std::get_if<PointerMoved>(&event); move && state_.gesture) {
            drag(*state_.gesture, move->position);
            return Messages{};
        }
        const auto* change = as_button(event, PointerButton::Primary);
        if (!change) return PASSED_ON;
        if (change->pressed) {
            if (begin_gesture(change->position) && state_.tool == AnnotTool::Select) select_at(change->position);
            return Messages{};
        }
        const auto gesture = std::exchange(state_.gesture, std::nullopt);
        if (!gesture) return PASSED_ON;
        return release(*gesture, change->position);
    }

    bool begin_gesture(Vec2 position) {
        if (!layout_.picture_area.contains(position)) return false;
        state_.gesture = AnnotGesture{.press = position, .position = position};
        return true;
    }

    void select_at(Vec2 position) {
        const float tolerance = GRAB_DISTANCE / std::max(layout_.picture_rect.height(), 1.0F);
        const AnnotPoint point = to_fractions(layout_.to_remote_point(position));
        const AnnotItem* hit = state_.board.topmost_annot_at(point, layout_.aspect(), tolerance);
        if (!hit) {
            state_.selected.reset();
        } else if (hit->id == state_.selected && hit->kind == AnnotKind::Text) {
            edit_text(state_, *hit);
            state_.gesture.reset();
        } else {
            state_.selected = hit->id;
            state_.gesture->grab = AnnotGesture::Grab{hit->id, hit->points};
        }
    }

    void drag(AnnotGesture& gesture, Vec2 position) {
        gesture.position = position;
        if (!gesture.stroke && (position - gesture.press).length() > CLICK_SLOP) gesture.stroke = begin_stroke(gesture);
        if (!gesture.stroke) return;
        state_.board.change(*gesture.stroke, now_, [&](AnnotItem& item) { follow_pointer(item, gesture); });
        state_.live = gesture.stroke;
    }

    std::optional<uint32_t> begin_stroke(const AnnotGesture& gesture) {
        if (gesture.grab) {
            state_.board.push_undo_snapshot();
            return gesture.grab->id;
        }
        if (!draws_by_dragging(state_.tool)) return std::nullopt;
        return add_annot_item(state_, static_cast<AnnotKind>(state_.tool),
                              {layout_.to_remote_point(gesture.press), layout_.to_remote_point(gesture.position)}, {},
                              now_);
    }

    void follow_pointer(AnnotItem& item, const AnnotGesture& gesture) const {
        const RemotePoint point = layout_.to_remote_point(gesture.position);
        if (gesture.grab) {
            item.points = moved_points(gesture.grab->points, layout_.to_remote_point(gesture.press), point);
        } else if (!is_freehand(state_.tool)) {
            item.points.back() = point;
        } else if (item.points.back() != point && item.points.size() < MAX_ANNOT_POINTS) {
            item.points.push_back(point);
        }
    }

    Messages release(const AnnotGesture& gesture, Vec2 position) {
        if (gesture.stroke) {
            state_.live.reset();
            return state_.board.annot_put_message(*gesture.stroke);
        }
        if ((position - gesture.press).length() > CLICK_SLOP) return {};
        return click(layout_.to_remote_point(gesture.press));
    }

    Messages click(RemotePoint point) {
        if (state_.tool == AnnotTool::Text) {
            state_.text_entry = TextEntry{.anchor = point};
            return {};
        }
        if (state_.tool == AnnotTool::StepNumber) {
            const std::string number = std::to_string(state_.board.next_marker_number());
            return state_.board.annot_put_message(add_annot_item(state_, AnnotKind::StepNumber, {point}, number, now_));
        }
        return state_.tool == AnnotTool::Select && state_.selected ? Messages{} : remote_click(point);
    }

    AnnotState& state_;
    const PictureLayout& layout_;
    Instant now_;
};

}  // namespace

Handled route_annotation(AnnotState& state, const WindowEvent& event, const PictureLayout& layout, Instant now) {
    return ToolDriver(state, layout, now).handle(event);
}

Messages send_live_item(AnnotState& state, Instant now) {
    if (!state.live || (state.last_live && now - *state.last_live < LIVE_INTERVAL)) return {};
    state.last_live = now;
    return state.board.annot_put_message(*std::exchange(state.live, std::nullopt));
}

bool escape_ends_zoom(const AnnotState& state) {
    return state.enabled && state.zoom && state.tool != AnnotTool::Laser;
}

}  // namespace tulm
