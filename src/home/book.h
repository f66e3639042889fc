// The address book: the PCs that this user has connected to, newest first, in `book.txt` of the data folder, and the
// view that the address book panel shows them in. Each PC's thumbnail is its wallpaper, kept by core/wallpaper_store.h.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace tulm {

struct BookEntry {
    /// As typed, without white space: as a rule nine digits, but an address is kept as it is.
    std::string id;
    std::string name;
    std::optional<std::string> password;
    /// Unix seconds of the last connection started to it; 0 when the file gave no usable time.
    uint64_t last_used = 0;

    bool operator==(const BookEntry&) const = default;
};

/// The book as the window holds it.
struct Book {
    std::vector<BookEntry> entries;
    /// `book.txt` exists but could not be read. It is then never replaced, since that would lose every PC in it.
    bool unreadable = false;
};

enum class BookView : uint8_t { Cards = 0, ScrollingRow = 1, List = 2 };

/// What a connection keeps; a longer file that was written by hand is read whole.
inline constexpr size_t MAX_BOOK_ENTRIES = 100;
/// Of the ID and of the name, as they are written.
inline constexpr size_t MAX_BOOK_FIELD_CHARS = 60;

/// Sorted newest first. A missing file is an empty book; a line that is not UTF-8 or has no ID is left out.
[[nodiscard]] Book load_book();
/// One line of `book.txt` without its line end. A password that cannot be read leaves the entry without one.
[[nodiscard]] std::optional<BookEntry> parse_book_line(std::string_view line);
/// The whole text of `book.txt`.
[[nodiscard]] std::string book_text(std::span<const BookEntry> entries);
/// Replaces `book.txt` in one step: a reader sees the old book or the new one.
Result<> save_book(const Book& book);

/// Now, in whole Unix seconds; 0 before 1970.
[[nodiscard]] uint64_t unix_seconds_now();
/// For a connection that starts now: the PC goes to the front with the name it had, and keeps the password only if
/// `remember` is set. Then the book is saved.
Result<> remember_book_entry(Book& book, std::string_view typed_id, std::string_view password, bool remember,
                             uint64_t now = unix_seconds_now());
/// Equal once all white space is taken out of both.
[[nodiscard]] bool same_device_id(std::string_view a, std::string_view b);

[[nodiscard]] BookView load_book_view();
/// A failure only costs the user that choice, so it is not reported.
void save_book_view(BookView view);

/// Thumbnails were once kept in a folder of their own.
void remove_old_thumbs();

}  // namespace tulm
