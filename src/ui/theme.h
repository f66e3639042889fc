// The look that both windows share: colours, spacing, and the styles of texts, frames and buttons.
#pragma once

#include <cstdint>

#include "ui/geometry.h"

namespace tulm::ui {

/// The alpha is straight, not premultiplied: white at a tenth of its strength is `WHITE.with_alpha(26)`.
struct Colour {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint8_t alpha = 255;

    constexpr Colour with_alpha(uint8_t value) const { return {red, green, blue, value}; }

    friend constexpr bool operator==(Colour, Colour) = default;
};

/// The opaque colour 0xRRGGBB.
constexpr Colour rgb(uint32_t hex) {
    return {static_cast<uint8_t>(hex >> 16), static_cast<uint8_t>(hex >> 8), static_cast<uint8_t>(hex)};
}

/// The colour that lies `share` (0 to 1) of the way between two others.
constexpr Colour mix(Colour from, Colour to, float share) {
    const auto between = [share](float a, float b) { return static_cast<uint8_t>(a + (b - a) * share); };
    return {between(from.red, to.red), between(from.green, to.green), between(from.blue, to.blue),
            between(from.alpha, to.alpha)};
}

namespace colours {
inline constexpr Colour NONE{0, 0, 0, 0};
inline constexpr Colour BLACK = rgb(0x000000);
inline constexpr Colour WHITE = rgb(0xFFFFFF);
inline constexpr Colour INK = rgb(0x1C2434);
inline constexpr Colour GREY = rgb(0x687284);
inline constexpr Colour HINT = rgb(0x98A1B2);
inline constexpr Colour DARK_BLUE = rgb(0x162E68);
inline constexpr Colour ACCENT = rgb(0x348CE2);
inline constexpr Colour GREEN = rgb(0x169650);
inline constexpr Colour AMBER = rgb(0xC88C14);
/// The fill of buttons that end or stop something.
inline constexpr Colour DANGER = rgb(0xC82D2D);
/// The text of errors.
inline constexpr Colour RED = rgb(0xFF0000);
inline constexpr Colour PANEL = rgb(0xF3F5F9);
inline constexpr Colour BORDER = rgb(0xE1E6EE);
inline constexpr Colour HOVER = rgb(0xEFF3FA);
inline constexpr Colour FIELD = rgb(0xF8FAFD);
inline constexpr Colour SELECTION = rgb(0xC8DCF6);
inline constexpr Colour WIDGET = rgb(0xF0F3F8);
inline constexpr Colour WIDGET_HOVERED = rgb(0xE4EAF4);
inline constexpr Colour WIDGET_BORDER = rgb(0xD0D7E3);
}  // namespace colours

inline constexpr Vec2 ITEM_SPACING{8, 6};
inline constexpr Margin BUTTON_PADDING{12, 6};
inline constexpr float WIDGET_HEIGHT = 28;
inline constexpr float WIDGET_RADIUS = 8;
inline constexpr float WINDOW_RADIUS = 14;
inline constexpr float BODY_SIZE = 14;

struct Stroke {
    float width = 0;
    Colour colour = colours::NONE;
};

/// Around a widget that is pressed or has the keyboard.
inline constexpr Stroke ACTIVE_BORDER{1.5F, colours::ACCENT};

enum class FontFamily : uint8_t { Proportional, Bold, Digits, Monospace };

struct TextStyle {
    /// The size of the em.
    float size = BODY_SIZE;
    Colour colour = colours::INK;
    FontFamily family = FontFamily::Proportional;
    float letter_spacing = 0;
};

inline constexpr TextStyle MONOSPACE_TEXT{.size = 13, .family = FontFamily::Monospace};

/// The style of titles.
constexpr TextStyle heading_text(float size, Colour colour = colours::DARK_BLUE) {
    return {size, colour, FontFamily::Bold};
}

inline constexpr TextStyle DIALOG_TITLE = heading_text(18);
/// What a dialog says under its title.
inline constexpr TextStyle DIALOG_NOTE{.colour = colours::GREY};
/// The small grey line over a value or a field in a card.
inline constexpr TextStyle CARD_LABEL{.size = 13, .colour = colours::GREY};

struct Shadow {
    Vec2 offset{};
    float blur = 0;
    Colour colour = colours::NONE;
};

struct FrameStyle {
    Colour fill = colours::NONE;
    Stroke border{};
    float radius = 0;
    Margin padding{};
    Shadow shadow{};
};

inline constexpr FrameStyle CARD_FRAME{.fill = colours::WHITE,
                                       .border = {1, colours::BORDER},
                                       .radius = WINDOW_RADIUS,
                                       .padding = {18, 14},
                                       .shadow = {{0, 2}, 10, colours::DARK_BLUE.with_alpha(18)}};

/// As a width: all the room that is left.
inline constexpr float FILL_WIDTH = -1;

/// The looks while hovered, pressed and disabled follow from these.
struct ButtonStyle {
    TextStyle text{};
    Colour fill = colours::WIDGET;
    Stroke border{1, colours::WIDGET_BORDER};
    float radius = WIDGET_RADIUS;
    Margin padding = BUTTON_PADDING;
    /// The width may be `FILL_WIDTH`.
    Vec2 min_size{0, WIDGET_HEIGHT};

    constexpr ButtonStyle at_least(Vec2 size) const {
        ButtonStyle style = *this;
        style.min_size = size;
        return style;
    }
};

/// White text on a colour.
constexpr ButtonStyle filled_style(Colour fill, float text_size = BODY_SIZE,
                                   FontFamily family = FontFamily::Proportional) {
    return {.text = {text_size, colours::WHITE, family}, .fill = fill, .border = {}};
}

inline constexpr ButtonStyle PRIMARY_BUTTON = filled_style(colours::DARK_BLUE).at_least({90, 30});
/// Stands beside a filled button, and is as high.
inline constexpr ButtonStyle PLAIN_BUTTON = ButtonStyle{}.at_least({90, 30});
inline constexpr ButtonStyle OUTLINE_BUTTON{
    .text = {13, colours::DARK_BLUE}, .fill = colours::WHITE, .border = {1, colours::BORDER}, .radius = 7};
inline constexpr ButtonStyle SMALL_BUTTON{.text = {12}, .radius = 6, .padding = {8, 3}, .min_size = {0, 22}};

}  // namespace tulm::ui
