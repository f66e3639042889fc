// Labels, buttons and the other small widgets. Each takes the next place in `ui` and returns what the user did.
#pragma once

#include <cstdint>

#include "ui/ui.h"

namespace tulm::ui {

/// Wraps at the room that is left.
Response label(Ui& ui, Text text, const TextStyle& style = {});
/// One line in a box of `size` (whose width may be `FILL_WIDTH`), at its leading side and cut short with "…".
Response boxed_label(Ui& ui, Text text, Vec2 size, const TextStyle& style = {}, Sense sense = Sense::Hover);
Response link(Ui& ui, Text text, float size = BODY_SIZE);
/// A title with an accent bar under it, then the subtitle unless it is empty.
void card_heading(Ui& ui, Text title, Text subtitle = {});
/// The short bar under a card's title.
void accent_bar(Ui& ui);

/// A toggle is a button whose caller picks the style by its state.
Response button(Ui& ui, Text text, const ButtonStyle& style = {});
Response outline_button(Ui& ui, Text text);
bool outline_button_clicked(Ui& ui, Text text);
/// The size of a button around content that is `content_width` wide and one line high.
Vec2 button_size(float content_width, const ButtonStyle& style);
/// Paints a button without its text, in the state that `response` gives, and returns the colour for what is on it.
Colour paint_button(const Ui& ui, const Response& response, const ButtonStyle& style);

/// A click flips `checked` and sets `changed`.
Response checkbox(Ui& ui, Text text, bool& checked, const TextStyle& style = {});
Response radio_button(Ui& ui, Text text, bool selected);
/// A row of two radio buttons, "PowerShell" and "CMD".
void shell_choice(Ui& ui, bool& powershell);

enum class ViewMode : uint8_t { Cards, ScrollingRow, List };

Response view_mode_button(Ui& ui, ViewMode mode, bool selected);

/// A filled circle in a square of side `box`.
Response status_dot(Ui& ui, Colour colour, float radius = 5, float box = 12);
Response image(Ui& ui, const Texture& texture, Vec2 size, float radius = 0);
/// As wide as the room that is left. `fraction` is limited to 0..1.
void progress_bar(Ui& ui, float fraction);
/// Keeps asking for frames while it is shown.
void spinner(Ui& ui, Colour colour = colours::ACCENT);
/// A thin line across a column.
void separator(Ui& ui);

/// One line of a chat: at the trailing side when it was written here, else at the leading side. `max_width` limits
/// the text, which wraps.
void chat_bubble(Ui& ui, std::string_view text, bool from_here, float max_width);

}  // namespace tulm::ui
