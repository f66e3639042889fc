// The "Address book" card: its header with the view picker, the saved PCs in the chosen view, and what the user asks
// of them.
#include "base/text.h"
#include "base/thread.h"
#include "core/display_id.h"
#include "home/book_widgets.h"
#include "home/panels.h"
#include "ui/containers.h"
#include "ui/widgets.h"

namespace tulm {
namespace {

using ui::Ui;

/// The newest so many are drawn; the others come back into view when they are connected to again.
constexpr size_t MAX_DRAWN_ENTRIES = 30;
constexpr float ENTRY_GAP = 10;
constexpr float LIST_ROW_GAP = 5;
constexpr float UNDER_SCROLLING_ROW = 6;
constexpr float VIEW_BUTTON_GAP = 4;
constexpr ui::TextStyle EMPTY_BOOK_TEXT{12.5F, ui::colours::GREY};
constexpr ui::FrameStyle LIST_ROW_FRAME{.fill = ui::colours::HOVER, .radius = 9, .padding = {8, 4}};

struct ChosenAction {
    BookAction action;
    size_t index;
};

/// Of several widgets that report an action in one frame, the last one drawn wins.
void note(std::optional<ChosenAction>& chosen, std::optional<BookAction> action, size_t index) {
    if (action) chosen = ChosenAction{*action, index};
}

ui::ViewMode view_mode(BookView view) {
    switch (view) {
        case BookView::ScrollingRow: return ui::ViewMode::ScrollingRow;
        case BookView::List: return ui::ViewMode::List;
        case BookView::Cards: break;
    }
    return ui::ViewMode::Cards;
}

void choose_view(HomeApp& app, BookView view) {
    if (view == app.book.view) return;
    app.book.view = view;
    save_book_view(view);
}

bool any_saved_password(const Book& book) {
    return std::ranges::any_of(book.entries, [](const BookEntry& entry) { return entry.password.has_value(); });
}

void book_view_mode_picker(HomeApp& app, Ui& ui) {
    constexpr std::pair<BookView, TextKey> VIEWS[] = {{BookView::List, TextKey::ViewList},
                                                      {BookView::ScrollingRow, TextKey::ViewScrollingRow},
                                                      {BookView::Cards, TextKey::ViewCards}};
    ui.set_spacing({VIEW_BUTTON_GAP, 0});
    for (const auto& [view, hint] : VIEWS) {
        if (ui::view_mode_button(ui, view_mode(view), view == app.book.view).tooltip(hint).clicked)
            choose_view(app, view);
    }
    if (!any_saved_password(app.book.list)) return;
    ui.space(6);
    if (ui::outline_button(ui, TextKey::RunOnSeveral).tooltip(TextKey::RunOnSeveralHint).clicked)
        app.multi_run.open = true;
}

void book_panel_header(HomeApp& app, Ui& ui) {
    ui.row([&](Ui& row) {
        row.trailing([&](Ui& end) { book_view_mode_picker(app, end); });
        ui::label(row, TextKey::AddressBook, ui::heading_text(17));
    });
    ui::accent_bar(ui);
    ui.space(10);
}

std::optional<ChosenAction> book_cards_row(HomeApp& app, Ui& ui, std::span<const DrawnEntry> entries, bool wrap) {
    std::optional<ChosenAction> chosen;
    ui.row({.wrap = wrap, .spacing = {ENTRY_GAP, ENTRY_GAP}}, [&](Ui& row) {
        for (size_t i = 0; i < entries.size(); ++i) note(chosen, book_card(app, row, entries[i]), i);
    });
    return chosen;
}

std::optional<ChosenAction> book_view(HomeApp& app, Ui& ui, std::span<const DrawnEntry> entries) {
    switch (app.book.view) {
        case BookView::Cards: return book_cards_row(app, ui, entries, true);
        case BookView::ScrollingRow: {
            std::optional<ChosenAction> chosen;
            ui::horizontal_scroll_area(ui, "address book row", [&](Ui& area) {
                chosen = book_cards_row(app, area, entries, false);
                area.space(UNDER_SCROLLING_ROW);
            });
            return chosen;
        }
        case BookView::List: {
            std::optional<ChosenAction> chosen;
            ui.column([&](Ui& list) {
                list.set_spacing({ui::ITEM_SPACING.x, LIST_ROW_GAP});
                for (size_t i = 0; i < entries.size(); ++i) {
                    ui::frame(list, LIST_ROW_FRAME,
                              [&](Ui& row) { note(chosen, book_row_body(app, row, entries[i]), i); });
                }
            });
            return chosen;
        }
    }
    return std::nullopt;
}

void set_notice(HomeApp& app, TextKey key, ui::Colour colour) {
    app.notice = HomeNotice::of(app.language, key, colour);
}

void connect_from_book(HomeApp& app, const BookEntry& entry) {
    app.connect.id = display_id(entry.id);
    if (!entry.password) {
        app.connect.password.clear();
        set_notice(app, TextKey::EnterIdAndPassword, ui::colours::AMBER);
        return;
    }
    app.connect.password = *entry.password;
    app.connect.remember_password = true;
    connect_to_pc(app);
}

void save_name(HomeApp& app, size_t index) {
    auto edited = std::exchange(app.book.rename, std::nullopt);
    if (!edited) return;
    app.book.list.entries[index].name = std::string(trim(edited->name));
    if (const auto saved = save_book(app.book.list); !saved) {
        app.notice = HomeNotice{saved.error().full_text(), ui::colours::RED};
        return;
    }
    set_notice(app, TextKey::NameSaved, ui::colours::GREEN);
}

void wake_up(HomeApp& app, const BookEntry& entry) {
    const auto id = parse_device_id(entry.id);
    if (!id) return;
    set_notice(app, TextKey::WakeSending, ui::colours::GREY);
    spawn_detached([notice = app.book.wake_notice, id = *id] { wake_request_worker(*notice, id); });
}

void apply(HomeApp& app, ChosenAction chosen) {
    // A copy: connecting reorders the book.
    const BookEntry entry = app.book.list.entries[chosen.index];
    switch (chosen.action) {
        case BookAction::Connect: connect_from_book(app, entry); break;
        case BookAction::Remove:
            app.book.list.entries.erase(app.book.list.entries.begin() + static_cast<ptrdiff_t>(chosen.index));
            (void)save_book(app.book.list);
            break;
        case BookAction::Rename: app.book.rename = BookPanelState::Rename{entry.id, entry.name}; break;
        case BookAction::SaveName: save_name(app, chosen.index); break;
        case BookAction::WakeUp: wake_up(app, entry); break;
    }
}

}  // namespace

void book_panel(HomeApp& app, Ui& ui) {
    book_panel_header(app, ui);
    const std::vector<BookEntry>& book = app.book.list.entries;
    if (book.empty()) {
        ui::label(ui, TextKey::AddressBookEmpty, EMPTY_BOOK_TEXT);
        return;
    }
    // Copies, so that the book may change while they are drawn.
    const std::vector<BookEntry> shown(book.begin(), book.begin() + std::min(book.size(), MAX_DRAWN_ENTRIES));
    std::vector<DrawnEntry> entries;
    for (const BookEntry& entry : shown)
        entries.push_back({entry, load_book_thumbnail(ui.context(), app.book.thumbnails, entry.id)});

    if (const auto chosen = book_view(app, ui, entries)) apply(app, *chosen);
}

}  // namespace tulm
