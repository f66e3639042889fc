// The address book card, played with the keyboard as a user without a mouse would: the widgets that take it are
// the view buttons, Run on several PCs, and then each entry's card and menu, or each list row's menu, Connect button
// and thumbnail.
#include <gmock/gmock.h>

#include "core/data_folder.h"
#include "core/wallpaper_store.h"
#include "fakes/files.h"
#include "home/book_widgets.h"
#include "home/panels.h"
#include "media/jpeg.h"
#include "net/scripted_server.h"
#include "support/expect.h"
#include "support/fresh_pc.h"
#include "support/ui_driver.h"

namespace tulm {
namespace {

using namespace test;
using fakes::FileFault;
using fakes::FileOperation;
using testing::ElementsAre;
using testing::Field;
using ui::KeyCode;

constexpr int VIEW_BUTTONS = 3;

class BookPanel : public FreshPc {
protected:
    BookPanel() { app.language = Language::English; }

    void show(std::vector<BookEntry> entries, BookView view = BookView::Cards) {
        app.book.list.entries = std::move(entries);
        app.book.view = view;
        user.show([this](ui::Ui& ui) { book_panel(app, ui); });
    }

    /// Tab `count` times from nowhere, then Enter.
    void activate(int count, ui::Modifiers modifiers = {}) {
        user.press(KeyCode::Escape);
        for (int i = 0; i < count; ++i) user.press(KeyCode::Tab, modifiers);
        user.press(KeyCode::Enter);
    }

    /// The item of the menu that the last `activate` opened, counted from 1.
    void choose(int item) {
        for (int i = 0; i < item; ++i) user.press(KeyCode::Down);
        user.press(KeyCode::Enter);
    }

    std::string notice_text() const { return app.notice ? app.notice->text : "(none)"; }
    static std::string stored_book() { return read_text(data_dir() / "book.txt"); }

    UiDriver user;
    HomeApp app;
};

TEST_F(BookPanel, ConnectsASavedPcOrAsksForItsPassword) {
    show({{.id = "111111111", .name = "Home", .password = "pw", .last_used = 2}, {.id = "10.0.0.5", .last_used = 1}});
    app.connect.password = "typed before";
    constexpr int RUN_BUTTON = 1;
    activate(VIEW_BUTTONS + RUN_BUTTON + 3);  // the second card
    EXPECT_EQ(app.connect.id, "10.0.0.5");
    EXPECT_EQ(app.connect.password, "");
    EXPECT_EQ(notice_text(), "Enter the remote ID and its password.");
    EXPECT_EQ(app.notice->colour, ui::colours::AMBER);

    activate(VIEW_BUTTONS + RUN_BUTTON + 1);
    EXPECT_EQ(app.connect.id, "111 111 111");
    EXPECT_EQ(app.connect.password, "pw");
    EXPECT_TRUE(app.connect.remember_password);
}

TEST_F(BookPanel, OffersARunOnSeveralPcsOnlyWithASavedPassword) {
    show({{.id = "111111111"}});
    activate(VIEW_BUTTONS + 1);
    EXPECT_FALSE(app.multi_run.open);
    EXPECT_EQ(notice_text(), "Enter the remote ID and its password.");

    app.book.list.entries.push_back({.id = "222222222", .password = ""});
    activate(VIEW_BUTTONS + 1);
    EXPECT_TRUE(app.multi_run.open);
}

TEST_F(BookPanel, AnEmptyBookTakesNoKeyboardBeyondItsViews) {
    show({});
    activate(VIEW_BUTTONS + 1);  // round to the first view button: List
    EXPECT_EQ(app.book.view, BookView::List);
    EXPECT_EQ(app.notice, std::nullopt);
}

TEST_F(BookPanel, KeepsTheViewOnlyWhenItChanges) {
    show({{.id = "111111111"}});
    activate(3);
    EXPECT_EQ(read_text(data_dir() / "book-view.txt"), "(missing)");
    activate(2);
    EXPECT_EQ(app.book.view, BookView::ScrollingRow);
    EXPECT_EQ(read_text(data_dir() / "book-view.txt"), "1");
    activate(1);
    EXPECT_EQ(app.book.view, BookView::List);
    EXPECT_EQ(load_book_view(), BookView::List);
}

TEST_F(BookPanel, RenamesInPlaceAndEnterSavesTheTrimmedName) {
    for (const BookView view : {BookView::List, BookView::Cards}) {
        show({{.id = "111111111", .name = "Old", .last_used = 5}}, view);
        const int menu = view == BookView::List ? VIEW_BUTTONS + 1 : VIEW_BUTTONS + 2;
        activate(menu);
        choose(2);  // Wake up, Rename
        ASSERT_TRUE(app.book.rename) << static_cast<int>(view);
        EXPECT_EQ(app.book.rename->name, "Old");
        app.book.rename->name.clear();
        user.type("  Office PC ");
        user.press(KeyCode::Enter);
        EXPECT_EQ(app.book.rename, std::nullopt);
        EXPECT_EQ(app.book.list.entries[0].name, "Office PC");
        EXPECT_EQ(stored_book(), "111111111\tOffice PC\t\t5\n");
        EXPECT_EQ(notice_text(), "Name saved");
        EXPECT_EQ(app.notice->colour, ui::colours::GREEN);
    }
}

TEST_F(BookPanel, ANameThatCouldNotBeStoredSaysSoInRed) {
    show({{.id = "111111111", .name = "Old", .last_used = 5}}, BookView::List);
    must(save_book(app.book.list));
    activate(VIEW_BUTTONS + 1);
    choose(2);
    user.type(" PC");
    const FileFault disk_full(FileOperation::Write, "book.txt");
    user.press(KeyCode::Enter);
    EXPECT_EQ(app.book.rename, std::nullopt);
    EXPECT_NE(notice_text(), "Name saved");
    EXPECT_EQ(app.notice->colour, ui::colours::RED);
    EXPECT_EQ(stored_book(), "111111111\tOld\t\t5\n");
}

TEST_F(BookPanel, RenamingAnotherPcDropsTheUnsavedName) {
    show({{.id = "111111111", .name = "One", .last_used = 2}, {.id = "10.0.0.5", .name = "Two", .last_used = 1}},
         BookView::List);
    activate(VIEW_BUTTONS + 1);
    choose(2);
    user.type(" changed");
    // The editor keeps the keyboard, so the other name is clicked: it is the lowest place with the text cursor.
    std::optional<Vec2> other_name;
    for (Vec2 point{250, 0}; point.y < 300; point.y += 2) {
        user.move(point);
        if (user.window.cursor == ui::CursorShape::Text) other_name = point;
    }
    ASSERT_TRUE(other_name);
    user.click(*other_name);
    ASSERT_TRUE(app.book.rename);
    EXPECT_EQ(app.book.rename->id, "10.0.0.5");
    EXPECT_EQ(app.book.rename->name, "Two");
    EXPECT_THAT(app.book.list.entries, ElementsAre(Field(&BookEntry::name, "One"), Field(&BookEntry::name, "Two")));
}

TEST_F(BookPanel, RemovesAPcAndKeepsItsPicture) {
    store_wallpaper("10.0.0.5", as_bytes("\xFF\xD8picture"));
    show({{.id = "10.0.0.5", .last_used = 2}, {.id = "222222222", .last_used = 1}}, BookView::List);
    activate(VIEW_BUTTONS + 1);
    choose(2);  // An address cannot be woken up: Rename, Remove.
    EXPECT_THAT(app.book.list.entries, ElementsAre(Field(&BookEntry::id, "222222222")));
    EXPECT_EQ(stored_book(), "222222222\t\t\t1\n");
    EXPECT_EQ(notice_text(), "(none)");
    EXPECT_EQ(read_text(wallpaper_path("10.0.0.5")), "\xFF\xD8picture");
}

TEST_F(BookPanel, WakesAPcAndShowsTheAnswerLater) {
    const ScriptedServer server;
    show({{.id = "123 456 789"}});
    activate(VIEW_BUTTONS + 2);
    choose(1);
    EXPECT_EQ(notice_text(), "Sending the wake-up request…");
    EXPECT_EQ(app.notice->colour, ui::colours::GREY);
    server.answer("WAKE 123456789", "WAKE OK 3");
    EXPECT_TRUE(eventually([&] { return app.book.wake_notice->load() == static_cast<uint8_t>(TextKey::WakeSent); }));
}

TEST_F(BookPanel, DrawsTheNewestThirty) {
    std::vector<BookEntry> entries;
    for (int n = 1; n <= 31; ++n) entries.push_back({.id = std::to_string(n)});
    show(entries, BookView::List);
    activate(1, {.shift = true});  // the last row's thumbnail
    EXPECT_EQ(app.connect.id, "30");
}

TEST_F(BookPanel, TheDotFollowsThePresenceMap) {
    const BookEntry entry{.id = "+042"};
    EXPECT_EQ(entry_presence(app, entry), std::nullopt);
    app.book.online->store({{42, false}});
    EXPECT_EQ(entry_presence(app, entry), false);
    EXPECT_EQ(entry_presence(app, {.id = "42 "}), std::nullopt);
    app.book.online->store({{42, true}});
    EXPECT_EQ(entry_presence(app, entry), true);
}

TEST_F(BookPanel, AThumbnailIsReadAgainOnlyWhenItsFileChanges) {
    const auto picture = [](int width) { return must(encode_jpeg(RgbaFrame::filled({width, 1}, {}), 90)); };
    const Path path = wallpaper_path("111111111");
    BookPanelState::Thumbnails cache;
    const auto load = [&] { return load_book_thumbnail(user.context, cache, "111111111"); };
    EXPECT_EQ(load(), nullptr);

    write_text(path, as_text(picture(2)));
    const ui::Texture* first = load();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->size(), Vec2(2, 1));
    EXPECT_EQ(load(), first);
    EXPECT_EQ(user.window.textures.size(), 1u);

    const auto later = [&] { std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + 1s); };
    write_text(path, as_text(picture(3)));
    later();
    ASSERT_NE(load(), nullptr);
    EXPECT_EQ(load()->size(), Vec2(3, 1));
    EXPECT_EQ(user.window.textures.size(), 1u);

    write_text(path, "\xFF\xD8 not a picture");
    later();
    EXPECT_EQ(load(), nullptr);
    EXPECT_EQ(load(), nullptr);
}

TEST_F(BookPanel, AThumbnailIsNoLargerThanTheWallpaperThatHostsSend) {
    const auto [width, height] = WALLPAPER_THUMBNAIL_SIZE;
    for (const auto& [size, shown] :
         {std::pair{Size{width, height}, true}, {{width + 1, 1}, false}, {{1, height + 1}, false}}) {
        const std::string id = fmt::format("{}x{}", size.width, size.height);
        write_text(wallpaper_path(id), as_text(must(encode_jpeg(RgbaFrame::filled(size, {}), 90))));
        BookPanelState::Thumbnails cache;
        const ui::Texture* thumbnail = load_book_thumbnail(user.context, cache, id);
        EXPECT_EQ(thumbnail != nullptr, shown) << id;
        if (thumbnail) {
            EXPECT_EQ(thumbnail->size(), Vec2(size.width, size.height));
        }
    }
}

}  // namespace
}  // namespace tulm
