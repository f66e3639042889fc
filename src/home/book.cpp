#include "home/book.h"

#include <algorithm>
#include <chrono>
#include <functional>

#include "base/bytes.h"
#include "base/text.h"
#include "core/data_folder.h"
#include "core/whole_file.h"
#include "platform/files.h"
#include "platform/secrets.h"

namespace tulm {
namespace {

constexpr std::string_view BOOK_FILE = "book.txt";
constexpr std::string_view BOOK_VIEW_FILE = "book-view.txt";
constexpr std::string_view OLD_THUMBNAIL_FOLDER = "thumbs";
/// U+FEFF, which some editors put at the start of a file they save.
constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";

/// The fields of a line, in this order, between tabs.
enum Field : size_t { IdField, NameField, PasswordField, TimeField };

Path book_path() {
    return data_dir() / BOOK_FILE;
}

std::optional<std::string> unprotect_password(std::string_view hex) {
    if (hex.empty()) return std::nullopt;
    const auto blob = from_hex(hex);
    const auto password = blob ? platform::unprotect_secret(*blob) : std::nullopt;
    if (!password || !is_valid_utf8(as_text(*password))) return std::nullopt;
    return std::string(as_text(*password));
}

/// Empty when there is no password or it could not be protected: the PC is kept, only without its password.
std::string protected_password(const std::optional<std::string>& password) {
    const auto blob = password ? platform::protect_secret(as_bytes(*password), secret_scope()) : std::nullopt;
    return blob ? to_hex(*blob) : std::string();
}

std::string_view without_byte_order_marks(std::string_view text) {
    while (text.starts_with(BYTE_ORDER_MARK)) text.remove_prefix(BYTE_ORDER_MARK.size());
    return text;
}

/// A field must not break the line that holds it.
std::string without_separators(std::string_view text) {
    std::string field(text);
    std::erase_if(field, [](char c) { return c == '\t' || c == '\r' || c == '\n'; });
    return field;
}

std::string written_field(std::string_view text) {
    return std::string(first_chars(without_separators(text), MAX_BOOK_FIELD_CHARS));
}

/// The ID starts the file when its line comes first, where reading skips the marks that some editors put there.
std::string written_id(std::string_view id) {
    return std::string(first_chars(without_byte_order_marks(without_separators(id)), MAX_BOOK_FIELD_CHARS));
}

std::string book_line(const BookEntry& entry) {
    return fmt::format("{}\t{}\t{}\t{}\n", written_id(entry.id), written_field(entry.name),
                       protected_password(entry.password), entry.last_used);
}

}  // namespace

Book load_book() {
    const auto content = read_file_or_empty(book_path());
    if (!content) return {.unreadable = true};
    const std::string_view text = without_byte_order_marks(as_text(*content));

    Book book;
    for (const std::string_view line : split_lines(text)) {
        if (!is_valid_utf8(line)) continue;
        if (auto entry = parse_book_line(line)) book.entries.push_back(std::move(*entry));
    }
    std::ranges::stable_sort(book.entries, std::greater{}, &BookEntry::last_used);
    return book;
}

std::optional<BookEntry> parse_book_line(std::string_view line) {
    const std::vector<std::string_view> fields = split(line, '\t');
    const auto field = [&](Field index) { return index < fields.size() ? fields[index] : std::string_view(); };
    // An ID that would be written as none would lose the PC at the next save.
    if (written_id(field(IdField)).empty()) return std::nullopt;
    return BookEntry{.id = std::string(field(IdField)),
                     .name = std::string(field(NameField)),
                     .password = unprotect_password(field(PasswordField)),
                     .last_used = parse_unsigned<uint64_t>(field(TimeField)).value_or(0)};
}

std::string book_text(std::span<const BookEntry> entries) {
    std::string text;
    for (const BookEntry& entry : entries) text += book_line(entry);
    return text;
}

Result<> save_book(const Book& book) {
    if (book.unreadable) return fail("the address book could not be read, so it is left as it is");
    return store_file(book_path(), as_bytes(book_text(book.entries)));
}

uint64_t unix_seconds_now() {
    const auto since_1970 = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<uint64_t>(std::max<int64_t>(std::chrono::floor<std::chrono::seconds>(since_1970).count(), 0));
}

Result<> remember_book_entry(Book& book, std::string_view typed_id, std::string_view password, bool remember,
                             uint64_t now) {
    BookEntry entry{.id = without_white_space(typed_id),
                    .password = remember ? std::optional<std::string>(password) : std::nullopt,
                    .last_used = now};
    auto& entries = book.entries;
    const auto known =
        std::ranges::find_if(entries, [&](const BookEntry& e) { return same_device_id(e.id, entry.id); });
    if (known != entries.end()) {
        entry.name = std::move(known->name);
        entries.erase(known);
    }
    entries.insert(entries.begin(), std::move(entry));
    if (entries.size() > MAX_BOOK_ENTRIES) entries.resize(MAX_BOOK_ENTRIES);
    return save_book(book);
}

bool same_device_id(std::string_view a, std::string_view b) {
    return without_white_space(a) == without_white_space(b);
}

BookView load_book_view() {
    const auto text = read_setting(BOOK_VIEW_FILE);
    const auto number = text ? parse_unsigned<uint8_t>(*text) : std::nullopt;
    if (!number || *number > static_cast<uint8_t>(BookView::List)) return BookView::Cards;
    return static_cast<BookView>(*number);
}

void save_book_view(BookView view) {
    (void)write_setting(BOOK_VIEW_FILE, fmt::format("{}", static_cast<int>(view)));
}

void remove_old_thumbs() {
    (void)platform::remove_folder(data_dir() / OLD_THUMBNAIL_FOLDER);
}

}  // namespace tulm
