// The colours and button styles that several parts of the viewer window share.
#pragma once

#include "base/colour.h"
#include "ui/theme.h"

namespace tulm::viewer_style {

inline constexpr ui::Colour BAR{16, 32, 74};
/// Of a button on a bar that is switched on.
inline constexpr ui::Colour SELECTED{52, 92, 170};
inline constexpr ui::Colour BAR_BUTTON = ui::colours::WHITE.with_alpha(22);
inline constexpr ui::Stroke BAR_BUTTON_BORDER{1, ui::colours::WHITE.with_alpha(40)};
inline constexpr Vec2 BAR_SPACING{6, 4};

inline constexpr ui::ButtonStyle DANGER_BUTTON = ui::filled_style(ui::colours::DANGER).at_least({90, 30});

constexpr ui::ButtonStyle bar_button(float text_size, float height, float radius, bool selected) {
    return {.text = {text_size, ui::colours::WHITE},
            .fill = selected ? SELECTED : BAR_BUTTON,
            .border = BAR_BUTTON_BORDER,
            .radius = radius,
            .padding = {10, 3},
            .min_size = {0, height}};
}

constexpr ui::Colour opaque(Rgb colour) {
    return {colour.red, colour.green, colour.blue};
}

}  // namespace tulm::viewer_style
