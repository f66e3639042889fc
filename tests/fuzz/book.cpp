// What the home window reads back from the data folder for its address book: book.txt, which the user may have
// edited, the view it was left in, and the thumbnail kept for a PC. Any editor or program may have written them.
#include <algorithm>
#include <filesystem>

#include "base/text.h"
#include "core/data_folder.h"
#include "core/wallpaper_store.h"
#include "core/whole_file.h"
#include "fuzz_support.h"
#include "home/book.h"
#include "media/jpeg.h"
#include "support/expect.h"
#include "support/pictures.h"

namespace tulm::fuzz {
namespace {

/// A PC that connects now and is never overtaken by a time in the file.
constexpr uint64_t LATEST = UINT64_MAX;

void expect_loaded(const Book& book) {
    expect(!book.unreadable, "a book that can be read is read");
    expect(std::ranges::is_sorted(book.entries, std::greater{}, &BookEntry::last_used), "the newest PC comes first");
    for (const BookEntry& entry : book.entries) {
        expect(!entry.id.empty(), "a PC in the book has an ID");
        expect(is_valid_utf8(entry.id) && is_valid_utf8(entry.name), "a PC's ID and name are UTF-8");
        expect(!entry.password || is_valid_utf8(*entry.password), "a PC's password is UTF-8");
        const std::string_view fields[] = {entry.id, entry.name};
        expect(std::ranges::none_of(fields, [](std::string_view f) { return f.contains('\t') || f.contains('\n'); }),
               "a field holds no separator");
    }
}

/// What a second save and load must give back unchanged: every PC, cut to its limits, in the same order.
void expect_saved(const Book& book) {
    expect(save_book(book).has_value(), "a book that was read can be saved");
    const Book again = load_book();
    expect_loaded(again);
    expect(again.entries.size() == book.entries.size(), "saving keeps every PC");
    for (size_t i = 0; i < std::min(again.entries.size(), book.entries.size()); ++i) {
        const BookEntry& was = book.entries[i];
        const BookEntry& is = again.entries[i];
        expect(is.last_used == was.last_used && is.password == was.password, "a PC keeps its time and password");
        expect(to_utf32(is.id).size() <= MAX_BOOK_FIELD_CHARS && to_utf32(is.name).size() <= MAX_BOOK_FIELD_CHARS,
               "a saved field is cut to its limit");
    }
    expect(save_book(again).has_value() && load_book().entries == again.entries, "a saved book reads back the same");
}

}  // namespace

std::vector<Bytes> seeds() {
    return {
        joined({as_bytes("\xEF\xBB\xBF"
                         "123456789\tHome\t\t1700000000\r\n192.168.1.20:47800\tB\xC3\xBCro\t0102\t5\n"),
                as_bytes("2"), test::must(encode_jpeg(RgbaFrame::filled({8, 8}, test::RED), 90)),
                as_bytes("987 654 321")}),
        joined({as_bytes("\t\t\t\n\xFF\n a \t\r\t\t\t18446744073709551616\n"), as_bytes("9"), as_bytes("\xFF\xD8"),
                as_bytes("")}),
    };
}

}  // namespace tulm::fuzz

/// book.txt, book-view.txt, the thumbnail of the book's first PC, and an ID that the user then connects to.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tulm;
    const auto parts = fuzz::pieces({data, size});
    const auto part = [&](size_t index) { return index < parts.size() ? parts[index] : ByteView{}; };
    std::filesystem::remove_all(data_dir());
    (void)store_file(data_dir() / "book.txt", part(0));
    if (parts.size() > 1) (void)store_file(data_dir() / "book-view.txt", part(1));

    Book book = load_book();
    fuzz::expect_loaded(book);
    const BookView view = load_book_view();
    fuzz::expect(view <= BookView::List, "the view is one of the three");
    save_book_view(view);
    fuzz::expect(load_book_view() == view, "the view reads back the same");

    if (!book.entries.empty() && parts.size() > 2) {
        (void)store_file(wallpaper_path(book.entries.front().id), part(2));
        const auto content = read_file(wallpaper_path(book.entries.front().id));
        if (const auto picture = content ? decode_stored_wallpaper(*content) : Result<RgbaFrame>(fail("unread"))) {
            fuzz::expect(picture->pixels.size() == picture->stride() * static_cast<size_t>(picture->height),
                         "a thumbnail has all its pixels");
            fuzz::expect(
                picture->width <= WALLPAPER_THUMBNAIL_SIZE.width && picture->height <= WALLPAPER_THUMBNAIL_SIZE.height,
                "a thumbnail is no larger than a wallpaper as hosts send it");
        }
    }
    fuzz::expect_saved(book);

    const std::string_view typed = as_text(part(3));
    // The connect panel takes any ID but the empty one. Left out of the file, a mark that editors write could make
    // an ID empty too; nobody types one.
    if (is_valid_utf8(typed) && !without_white_space(typed).empty() && !typed.contains("\uFEFF")) {
        (void)remember_book_entry(book, typed, "password", true, fuzz::LATEST);
        const Book reread = load_book();
        fuzz::expect(reread.entries.size() <= MAX_BOOK_ENTRIES, "a connection keeps at most the usual number of PCs");
        fuzz::expect(!reread.entries.empty() && reread.entries.front().last_used == fuzz::LATEST &&
                         reread.entries.front().password == "password",
                     "the PC connected to comes first");
    }
    return 0;
}
