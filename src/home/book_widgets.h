// The pieces of the address book card: one saved PC as a card or as a list row, its name and its menu. Each draws
// one entry and returns what the user asked of it; the card itself applies that (home/book_panel.cpp).
#pragma once

#include <cstdint>
#include <optional>

#include "home/home_app.h"
#include "ui/ui.h"

namespace tulm {

/// What the user asked of one saved PC in this frame.
enum class BookAction : uint8_t { Connect, Remove, Rename, SaveName, WakeUp };

/// Both views of an entry take one of its drawn copies and its thumbnail, if it has one.
struct DrawnEntry {
    const BookEntry& entry;
    const ui::Texture* thumbnail = nullptr;
};

[[nodiscard]] std::optional<BookAction> book_card(HomeApp& app, ui::Ui& ui, const DrawnEntry& drawn);
[[nodiscard]] std::optional<BookAction> book_row_body(HomeApp& app, ui::Ui& ui, const DrawnEntry& drawn);

/// The name, or the field that edits it while `app.book.rename` is this entry.
[[nodiscard]] std::optional<BookAction> save_to_book_dialog(HomeApp& app, ui::Ui& ui, const BookEntry& entry,
                                                            float width);

enum class MenuForm : uint8_t { Card, List };
[[nodiscard]] std::optional<BookAction> book_entry_menu(ui::Ui& ui, const BookEntry& entry, MenuForm form);

/// Online or offline, or none while the server has not said or the ID is no device number.
[[nodiscard]] std::optional<bool> entry_presence(const HomeApp& app, const BookEntry& entry);

/// The entry's wallpaper as a texture, read again only when its file changes.
[[nodiscard]] const ui::Texture* load_book_thumbnail(ui::Context& context, BookPanelState::Thumbnails& cache,
                                                     const std::string& id);

}  // namespace tulm
