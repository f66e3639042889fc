#include <algorithm>
#include <cmath>
#include <utility>

#include "ui/containers.h"
#include "ui/interaction.h"

namespace tulm::ui {
namespace {

constexpr float POINTS_PER_LINE = 50;
/// The strip that the bar runs in, and the bar's own measures.
constexpr float BAR_LANE = 10;
constexpr float BAR_THICKNESS = 5;
constexpr float BAR_END_GAP = 3;
constexpr float MIN_THUMB_LENGTH = 24;
constexpr Colour THUMB = colours::GREY.with_alpha(90);
constexpr Colour THUMB_IN_USE = colours::GREY.with_alpha(180);
constexpr float UNLIMITED = 100'000;

struct ScrollState {
    /// From the top, or from the leading edge.
    float offset = 0;
    Vec2 content;
    bool at_end = true;
    /// Where along the thumb the pointer holds it.
    float grip = 0;
};

/// The scrolling of one area in one frame, along either axis.
class Scroller {
public:
    Scroller(Ui& ui, Id id, Rect view, bool vertical)
        : ui_(ui),
          interaction_(ui.context().interaction()),
          id_(id),
          state_(ui.context().state<ScrollState>(id)),
          view_(view),
          vertical_(vertical) {}

    /// Lays the content out in `unscrolled`, moved by the offset, and then follows the wheel, the bar and the focus.
    void run(Rect unscrolled, Margin padding, bool stick_to_end, const Content& content) {
        const float drawn_at = state_.offset;
        const Vec2 shift = axis() * -drawn_at;
        const auto outer_reveal = std::exchange(interaction_.to_reveal, std::nullopt);
        ui_.remember(state_.content,
                     ui_.place(id_, unscrolled.inside(padding).moved(shift), view_, content) + padding.total());

        if (stick_to_end && state_.at_end) state_.offset = max_offset();
        scroll_to(state_.offset);
        if (interaction_.to_reveal) {
            reveal(*interaction_.to_reveal, vertical_ ? padding.y : padding.x);
            interaction_.to_reveal = interaction_.to_reveal->moved(axis() * (drawn_at - state_.offset));
        } else {
            interaction_.to_reveal = outer_reveal;
        }
        follow_wheel();
        if (max_offset() > 0) bar();
        state_.at_end = state_.offset >= max_offset() - 1;
        if (state_.offset != drawn_at) ui_.context().run_again();
    }

private:
    /// The direction in which the content runs.
    Vec2 axis() const { return vertical_ ? Vec2{0, 1} : Vec2{ui_.right_to_left() ? -1.0F : 1.0F, 0}; }
    float length(Vec2 size) const { return vertical_ ? size.y : size.x; }
    /// How far a point lies from the start of the view.
    float along(Vec2 point) const {
        const Vec2 distance = point - ui_.from_leading(view_, {});
        return distance.x * axis().x + distance.y * axis().y;
    }
    float max_offset() const { return std::max(0.0F, std::round(length(state_.content) - length(view_.size()))); }
    void scroll_to(float offset) { state_.offset = std::clamp(std::round(offset), 0.0F, max_offset()); }

    void reveal(Rect rect, float margin) {
        const auto [start, end] = std::minmax({along(rect.min), along(rect.max)});
        const float hidden_after = std::max(0.0F, end + margin - length(view_.size()));
        scroll_to(state_.offset + std::min(start - margin, hidden_after));
    }

    void follow_wheel() {
        if (!interaction_.is_over(view_.cut_to(ui_.painter().clip()), ui_.painter().layer())) return;
        const Vec2 wheel = interaction_.wheel;
        const float before = state_.offset;
        scroll_to(before - (wheel.y + wheel.x * axis().x) * POINTS_PER_LINE);
        if (state_.offset != before) interaction_.wheel = {};
    }

    /// The part of the bar's lane from `start` to `end`, `thickness` thick.
    Rect in_lane(float start, float end, float thickness) const {
        const float near = (BAR_LANE - thickness) / 2;
        const float far = near + thickness;
        if (vertical_)
            return Rect::spanning(ui_.from_trailing(view_, {near, start}), ui_.from_trailing(view_, {far, end}));
        return Rect::spanning(ui_.from_leading(view_, {start, view_.height() - near}),
                              ui_.from_leading(view_, {end, view_.height() - far}));
    }

    void bar() {
        const float view = length(view_.size());
        const float track = view - 2 * BAR_END_GAP;
        const float thumb = std::max(MIN_THUMB_LENGTH, track * view / length(state_.content));
        const float travel = std::max(1.0F, track - thumb);
        const float start = BAR_END_GAP + travel * state_.offset / max_offset();

        const Response lane = ui_.interact(in_lane(0, view, BAR_LANE), Sense::Pointer, child_id(id_, "bar"));
        const float pointer = along(interaction_.pointer());
        if (lane.pressed) state_.grip = pointer >= start && pointer <= start + thumb ? pointer - start : thumb / 2;
        if (lane.held) scroll_to((pointer - state_.grip - BAR_END_GAP) / travel * max_offset());
        ui_.painter().fill(in_lane(start, start + thumb, BAR_THICKNESS),
                           lane.hovered || lane.held ? THUMB_IN_USE : THUMB, BAR_THICKNESS / 2);
    }

    Ui& ui_;
    Interaction& interaction_;
    Id id_;
    ScrollState& state_;
    Rect view_;
    bool vertical_;
};

Id scroll_id(std::string_view name) {
    return child_id(named_id(name), "scroll area");
}

}  // namespace

Rect scroll_area(Ui& ui, std::string_view name, const ScrollOptions& options, const Content& content) {
    const Id id = scroll_id(name);
    const float content_height = ui.context().state<ScrollState>(id).content.y;
    const float height = std::min({content_height, options.max_height, ui.available_height()});
    const Rect view = ui.allocate({FILL_WIDTH, std::max(height, options.min_height)});

    // The bar runs in the padding where there is any, and takes its room from the content where there is none.
    const bool needs_lane = options.padding.x == 0 && content_height > view.height() + 1;
    const Rect unscrolled = Rect::spanning(
        ui.from_leading(view, {}), ui.from_trailing(view, {needs_lane ? BAR_LANE + BAR_END_GAP : 0, UNLIMITED}));
    Scroller(ui, id, view, true).run(unscrolled, options.padding, options.stick_to_end, content);
    return view;
}

Rect horizontal_scroll_area(Ui& ui, std::string_view name, const Content& content) {
    const Id id = scroll_id(name);
    const Vec2 content_size = ui.context().state<ScrollState>(id).content;
    const bool needs_lane = content_size.x > ui.available_width() + 1;
    const Rect view = ui.allocate({FILL_WIDTH, content_size.y + (needs_lane ? BAR_LANE : 0)});
    const Rect unscrolled = Rect::spanning(ui.from_leading(view, {}), ui.from_leading(view, {UNLIMITED, UNLIMITED}));
    Scroller(ui, id, view, false).run(unscrolled, {}, false, content);
    return view;
}

}  // namespace tulm::ui
