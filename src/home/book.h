// The address book: the PCs that this user has connected to, newest first, in `book.txt` of the data folder, and the
// view that the address book panel shows them in.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/path.h"

namespace tulm {

struct BookEntry {
    /// As typed, without white space: as a rule nine digits, but an address is kept as it is.
    std::string id;
    std::string name;
    std::optional<std::string> password;
    /// Unix seconds of the last connection started to it.
    uint64_t last_used = 0;

    bool operator==(const BookEntry&) const = default;
};

enum class BookView : uint8_t { Cards = 0, ScrollingRow = 1, List = 2 };

[[nodiscard]] std::vector<BookEntry> load_book();
[[nodiscard]] Result<> save_book(const std::vector<BookEntry>& book);
[[nodiscard]] BookView load_book_view();
void save_book_view(BookView view);

}  // namespace tulm
