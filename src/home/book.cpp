#include "home/book.h"

namespace tulm {

std::vector<BookEntry> load_book() {
    return {};
}

Result<> save_book(const std::vector<BookEntry>&) {
    return fail("not written yet");
}

BookView load_book_view() {
    return BookView::Cards;
}

void save_book_view(BookView) {}

}  // namespace tulm
