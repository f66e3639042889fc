// What floats over a window's panels: dialogs, menus, drop-down boxes and free areas. Each takes a `name` that must
// be unique in the window, takes no room in `ui`, and keeps itself inside the window.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "ui/ui.h"

namespace tulm::ui {

/// A dialog in the middle of the dimmed window, shown in every frame that calls this; a later one covers an earlier
/// one. Its content is `width` wide, less in a narrow window, and scrolls in a low one. Returns true when the user
/// clicked the backdrop, or pressed Escape with no dialog or menu above: the caller decides whether that closes it.
bool modal(Ui& ui, std::string_view name, float width, const Content& content);

/// A framed column `width` wide with its top left corner at `position`. Returns its outer rectangle.
Rect floating_area(Ui& ui, std::string_view name, Vec2 position, float width, const Content& content);

/// A menu under `opener`, whose click opens it. A click elsewhere, Escape or a `menu_item` closes it; check boxes
/// and separators may stand in it too. Returns whether it is open.
bool menu(Ui& ui, std::string_view name, const Response& opener, const Content& content, float min_width = 0);

struct MenuItemOptions {
    Colour colour = colours::INK;
    /// Marks the current one of several choices.
    bool selected = false;
};

/// An entry of a menu. A click closes the menu.
Response menu_item(Ui& ui, Text text, const MenuItemOptions& options = {});

/// A button with a small arrow, to open a menu with.
Response drop_down_button(Ui& ui, Text text, const ButtonStyle& style = {});

/// A drop-down box that shows `shown` and offers `choices`, of which `current` is marked. Returns the index that the
/// user chose in this frame, if it is another one.
std::optional<size_t> combo(Ui& ui, std::string_view name, Text shown, std::span<const std::string> choices,
                            size_t current, const ButtonStyle& style = {});

}  // namespace tulm::ui
