#include "home/book.h"

#include <filesystem>

#include <gmock/gmock.h>

#include "core/data_folder.h"
#include "fakes/files.h"
#include "fakes/system.h"
#include "support/expect.h"
#include "support/fresh_pc.h"

namespace tulm {
namespace {

using namespace test;
using fakes::FileFault;
using fakes::FileOperation;
using testing::ElementsAre;
using testing::Field;
using testing::MatchesRegex;

class AddressBook : public FreshPc {
protected:
    static std::string stored() { return read_text(data_dir() / "book.txt"); }
    static void store(std::string_view text) { write_text(data_dir() / "book.txt", text); }
    static size_t files_in_data_folder() {
        return static_cast<size_t>(std::ranges::distance(std::filesystem::directory_iterator(data_dir())));
    }

    static BookEntry entry(std::string id, uint64_t last_used = 0, std::string name = {},
                           std::optional<std::string> password = {}) {
        return {std::move(id), std::move(name), std::move(password), last_used};
    }

    static std::vector<std::string> ids(const Book& book) {
        std::vector<std::string> found;
        for (const BookEntry& e : book.entries) found.push_back(e.id);
        return found;
    }
};

TEST_F(AddressBook, ReadsEachLineByItsFourFields) {
    struct Case {
        std::string_view line;
        std::optional<BookEntry> entry;
    };
    const Case cases[] = {
        {"", std::nullopt},
        {"\tname\t\t42", std::nullopt},
        {"\r\tname\t\t42", std::nullopt},
        {"\uFEFF\tname\t\t42", std::nullopt},
        {"1\uFEFF\tname\t\t42", entry("1\uFEFF", 42, "name")},
        {"\r\r1\r\t\r\t\t42", entry("\r\r1\r", 42, "\r")},
        {"123456789", entry("123456789")},
        {" 12 \t Home PC \t\t7", entry(" 12 ", 7, " Home PC ")},
        {"a\tb\t\t+42", entry("a", 42, "b")},
        {"a\tb\t\t18446744073709551615\tlater fields are ignored", entry("a", UINT64_MAX, "b")},
        {"a\tb\t\t18446744073709551616", entry("a", 0, "b")},
        {"a\tb\t\t-1", entry("a", 0, "b")},
        {"a\tb\t\t42\r", entry("a", 0, "b")},
        {"a\tb\tabc\t5", entry("a", 5, "b")},
        {"a\tb\tzz\t5", entry("a", 5, "b")},
        {"a\tb\t0102\t5", entry("a", 5, "b")},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_book_line(c.line), c.entry) << c.line;
}

TEST_F(AddressBook, WritesTheLinesThatItReads) {
    const std::string long_name = std::string(30, 'x') + "\t" + std::string(40, 'y');
    // A mark that some editors put first in a file would be skipped as one when it opens the ID of the first line.
    Book book{{entry("\uFEFF192.168.1.20:47800", 9, "Büro\r\n"), entry("123456789", 5, long_name)}};
    must(save_book(book));
    EXPECT_EQ(stored(),
              "192.168.1.20:47800\tBüro\t\t9\n123456789\t" + std::string(30, 'x') + std::string(30, 'y') + "\t\t5\n");
    EXPECT_EQ(book.entries[1].name, long_name);

    EXPECT_THAT(load_book().entries, ElementsAre(entry("192.168.1.20:47800", 9, "Büro"),
                                                 entry("123456789", 5, std::string(30, 'x') + std::string(30, 'y'))));
}

TEST_F(AddressBook, KeepsPasswordsProtectedAndOnlyForTheirOwner) {
    must(save_book({{entry("111111111", 3, "", "pass wörd"), entry("222222222", 2, "", ""), entry("333333333", 1)}}));
    EXPECT_THAT(stored(), MatchesRegex("111111111\t\t[0-9a-f]+\t3\n222222222\t\t[0-9a-f]+\t2\n333333333\t\t\t1\n"));
    EXPECT_EQ(stored().find("pass"), std::string::npos);
    EXPECT_THAT(load_book().entries,
                ElementsAre(Field(&BookEntry::password, "pass wörd"), Field(&BookEntry::password, ""),
                            Field(&BookEntry::password, std::nullopt)));

    fakes::system().lock()->account = 2;
    EXPECT_THAT(load_book().entries, ElementsAre(entry("111111111", 3), entry("222222222", 2), entry("333333333", 1)));

    // A password that cannot be protected is not written in the clear: the PC stays, without it.
    fakes::system().lock()->can_protect_secrets = false;
    must(save_book({{entry("111111111", 3, "", "secret")}}));
    EXPECT_EQ(stored(), "111111111\t\t\t3\n");
}

TEST_F(AddressBook, LoadsNewestFirstAndSkipsOnlyWhatCannotBeRead) {
    store("\uFEFF\uFEFFfive\t\t\t5\r\n\nnine\t\t\t9\n\xFF\xFE\t\t\t7\nalso five\t\t\t5\n\t\t\t8\nlast\tno line end\r");
    EXPECT_THAT(ids(load_book()), ElementsAre("nine", "five", "also five", "last"));
    EXPECT_EQ(load_book().entries.back().name, "no line end\r");
    EXPECT_FALSE(load_book().unreadable);
}

TEST_F(AddressBook, AMissingBookIsEmptyAndCanBeSaved) {
    const Book book = load_book();
    EXPECT_TRUE(book.entries.empty());
    EXPECT_FALSE(book.unreadable);
    must(save_book(book));
    EXPECT_EQ(stored(), "");
}

TEST_F(AddressBook, ABookThatCouldNotBeReadIsNeverReplaced) {
    store("111111111\tHome\t\t5\n");
    Book book;
    {
        const FileFault unreadable(FileOperation::Read, "book.txt");
        book = load_book();
    }
    EXPECT_TRUE(book.unreadable);
    EXPECT_TRUE(book.entries.empty());
    EXPECT_FALSE(remember_book_entry(book, "222222222", "pw", true, 9));
    EXPECT_THAT(ids(book), ElementsAre("222222222"));
    EXPECT_EQ(stored(), "111111111\tHome\t\t5\n");
}

TEST_F(AddressBook, AFailedSaveLeavesTheOldBookWholeAndNoLitter) {
    must(save_book({{entry("111111111", 5)}}));
    {
        const FileFault disk_full(FileOperation::Write, "book.txt");
        EXPECT_FALSE(save_book({{entry("222222222", 6)}}));
    }
    {
        const FileFault locked(FileOperation::RenameTo, "book.txt");
        EXPECT_FALSE(save_book({{entry("333333333", 7)}}));
    }
    EXPECT_EQ(stored(), "111111111\t\t\t5\n");
    EXPECT_EQ(files_in_data_folder(), 1u);
}

TEST_F(AddressBook, AConnectionMovesThePcToTheFrontWithItsNameAndANewTime) {
    Book book{{entry("111111111", 30, "first", "old"), entry("222222222", 20, "Home", "old"),
               entry("222222222", 10, "copy")}};
    must(remember_book_entry(book, " 222 222\u00A0222 ", "new", false, 40));
    EXPECT_THAT(book.entries, ElementsAre(entry("222222222", 40, "Home"), entry("111111111", 30, "first", "old"),
                                          entry("222222222", 10, "copy")));

    must(remember_book_entry(book, "111 111 111", "", true, 50));
    EXPECT_EQ(book.entries.front(), entry("111111111", 50, "first", ""));

    must(remember_book_entry(book, "10.0.0.5", "pw", true, 60));
    EXPECT_EQ(book.entries.front(), entry("10.0.0.5", 60, "", "pw"));
    EXPECT_EQ(load_book().entries, book.entries);
}

TEST_F(AddressBook, KeepsTheHundredNewestPcs) {
    Book book;
    for (uint64_t n = 1; n <= MAX_BOOK_ENTRIES; ++n) must(remember_book_entry(book, std::to_string(n), "", false, n));
    EXPECT_EQ(book.entries.back().id, "1");
    must(remember_book_entry(book, "101", "", false, 101));
    EXPECT_EQ(book.entries.size(), MAX_BOOK_ENTRIES);
    EXPECT_EQ(book.entries.front().id, "101");
    EXPECT_EQ(book.entries.back().id, "2");

    // A longer book written by hand is read whole.
    std::string text;
    for (int n = 0; n < 150; ++n) text += fmt::format("{}\t\t\t{}\n", n, n);
    store(text);
    EXPECT_EQ(load_book().entries.size(), 150u);
}

TEST_F(AddressBook, TheSamePcWhateverTheWhiteSpace) {
    EXPECT_TRUE(same_device_id("123 456 789", "123456789"));
    EXPECT_TRUE(same_device_id("\t123\u3000456 789\n", "123456789"));
    EXPECT_FALSE(same_device_id("0123456789", "123456789"));
    EXPECT_FALSE(same_device_id("MyPC", "mypc"));
}

TEST_F(AddressBook, KeepsTheChosenView) {
    EXPECT_EQ(load_book_view(), BookView::Cards);
    const std::pair<std::string_view, BookView> files[] = {
        {" 2\r\n", BookView::List}, {"+1", BookView::ScrollingRow}, {"0", BookView::Cards},   {"3", BookView::Cards},
        {"-1", BookView::Cards},    {"1 1", BookView::Cards},       {"257", BookView::Cards},
    };
    for (const auto& [text, view] : files) {
        write_text(data_dir() / "book-view.txt", text);
        EXPECT_EQ(load_book_view(), view) << text;
    }
    save_book_view(BookView::ScrollingRow);
    EXPECT_EQ(read_text(data_dir() / "book-view.txt"), "1");
    EXPECT_EQ(load_book_view(), BookView::ScrollingRow);
}

TEST_F(AddressBook, TheOldThumbnailFolderGoes) {
    write_text(data_dir() / "thumbs" / "123456789.jpg", "\xFF\xD8");
    write_text(data_dir() / "wallpapers" / "123456789.jpg", "\xFF\xD8");
    remove_old_thumbs();
    remove_old_thumbs();
    EXPECT_FALSE(std::filesystem::exists(data_dir() / "thumbs"));
    EXPECT_TRUE(std::filesystem::exists(data_dir() / "wallpapers" / "123456789.jpg"));
}

}  // namespace
}  // namespace tulm
