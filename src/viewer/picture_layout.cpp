#include "viewer/picture_layout.h"

#include <algorithm>
#include <cmath>

namespace tulm {
namespace {

/// A frame must be wider and higher than this many points.
constexpr float ZOOM_MIN_DRAG = 20;
/// The least and the most of the picture's width that a zoom shows.
constexpr float SMALLEST_ZOOM = 0.05F;
constexpr float WHOLE_PICTURE = 0.999F;

uint16_t to_remote_unit(float fraction) {
    if (std::isnan(fraction)) return 0;
    return static_cast<uint16_t>(std::lround(std::clamp(fraction, 0.0F, 1.0F) * RemotePoint::MAX));
}

Vec2 scaled(Vec2 value, Vec2 factors) {
    return {value.x * factors.x, value.y * factors.y};
}

Vec2 divided(Vec2 value, Vec2 divisors) {
    return {value.x / divisors.x, value.y / divisors.y};
}

}  // namespace

RemotePoint PictureLayout::to_remote_point(Vec2 position) const {
    const Vec2 fractions = to_fractions(position);
    return {to_remote_unit(fractions.x), to_remote_unit(fractions.y)};
}

Vec2 PictureLayout::to_fractions(Vec2 position) const {
    return divided(position - picture_rect.min, picture_rect.size());
}

Vec2 PictureLayout::to_window(Vec2 fractions) const {
    return picture_rect.min + scaled(fractions, picture_rect.size());
}

float PictureLayout::aspect() const {
    return picture_rect.width() / std::max(picture_rect.height(), 1.0F);
}

PictureLayout lay_out_picture(ui::Rect panel, Vec2 picture_size, const std::optional<Zoom>& zoom) {
    const float scale = std::min(panel.width() / picture_size.x, panel.height() / picture_size.y);
    const auto area = ui::Rect::around(panel.centre(), picture_size * scale);
    if (!zoom) return {area, area};
    const Vec2 full_size = divided(area.size(), zoom->size());
    return {area, ui::Rect::at(area.min - scaled(zoom->min, full_size), full_size)};
}

std::optional<Zoom> zoom_to_frame(const std::optional<Zoom>& current, ui::Rect frame, const PictureLayout& layout) {
    const ui::Rect visible = frame.cut_to(layout.picture_area);
    if (visible.width() <= ZOOM_MIN_DRAG || visible.height() <= ZOOM_MIN_DRAG) return current;

    // The view has the picture's shape, so in fractions of the picture a zoom is always a square.
    const Zoom chosen{layout.to_fractions(visible.min), layout.to_fractions(visible.max)};
    const float side = std::max({chosen.width(), chosen.height(), SMALLEST_ZOOM});
    if (side >= WHOLE_PICTURE) return std::nullopt;
    const auto start = [side](float centre) { return std::clamp(centre - side / 2, 0.0F, 1 - side); };
    return Zoom::at({start(chosen.centre().x), start(chosen.centre().y)}, {side, side});
}

}  // namespace tulm
