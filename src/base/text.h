// UTF-8 text. A "character" is a Unicode scalar value, and "white space" is the Unicode White_Space property.
#pragma once

#include <charconv>
#include <concepts>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"

namespace tulm {

inline constexpr char32_t REPLACEMENT_CHARACTER = 0xFFFD;

/// Removes the first character of a text that is not empty. An invalid sequence reads as U+FFFD.
char32_t take_char(std::string_view& text);
void append_char(std::string& text, char32_t character);

[[nodiscard]] bool is_valid_utf8(std::string_view text);
/// Every invalid sequence becomes U+FFFD.
[[nodiscard]] std::string decode_utf8_lossy(ByteView bytes);
/// How many bytes at the end (0 to 3) are the start of a character that more bytes could still complete.
[[nodiscard]] size_t unfinished_char_size(ByteView bytes);

[[nodiscard]] std::u32string to_utf32(std::string_view text);
[[nodiscard]] std::string to_utf8(std::u32string_view text);
[[nodiscard]] std::u16string to_utf16(std::string_view text);
/// An unpaired surrogate becomes U+FFFD.
[[nodiscard]] std::string to_utf8(std::u16string_view text);

[[nodiscard]] size_t char_count(std::string_view text);
/// The first `count` characters.
[[nodiscard]] std::string_view first_chars(std::string_view text, size_t count);
/// The longest start of at most `size` bytes that cuts no character.
[[nodiscard]] std::string_view first_bytes(std::string_view text, size_t size);

/// How many characters of a text from outside an error message quotes: enough to tell what it was, and too few to
/// flood a log, a console or a window's status line with whatever a server, a peer or a file holds.
inline constexpr size_t MAX_QUOTED_CHARS = 300;
/// The start of a text that came from outside, to put into an error message: at most `MAX_QUOTED_CHARS` characters,
/// each invalid sequence as U+FFFD, and "…" where it was cut.
[[nodiscard]] std::string quoted_excerpt(std::string_view text);

[[nodiscard]] bool is_white_space(char32_t character);
/// Unicode's general category Cf, such as U+202E, which shows the text after it backwards, or U+200B, which is not
/// seen.
[[nodiscard]] bool is_format_character(char32_t character);
[[nodiscard]] std::string_view trim(std::string_view text);
[[nodiscard]] std::string_view trim_end(std::string_view text);
[[nodiscard]] std::string without_white_space(std::string_view text);

/// The pieces between separators, empty ones included; never an empty list.
[[nodiscard]] std::vector<std::string_view> split(std::string_view text, char separator);
/// The runs of characters between white space.
[[nodiscard]] std::vector<std::string_view> split_words(std::string_view text);
/// The lines without their "\n" or "\r\n". A final line end starts no further line.
[[nodiscard]] std::vector<std::string_view> split_lines(std::string_view text);

struct TextPair {
    std::string_view before;
    std::string_view after;
};
/// The two sides of the first separator, if there is one.
[[nodiscard]] std::optional<TextPair> split_once(std::string_view text, char separator);

[[nodiscard]] std::string join(std::span<const std::string> pieces, std::string_view separator);
[[nodiscard]] std::string replace_all(std::string_view text, std::string_view from, std::string_view to);
/// Unicode's full lower-case mapping, with the final form of a sigma that ends a word, and without regard to language.
[[nodiscard]] std::string to_lower(std::string_view text);
[[nodiscard]] std::string to_ascii_lower(std::string_view text);
[[nodiscard]] std::string to_ascii_upper(std::string_view text);
/// True if the text is exactly `count` ASCII digits.
[[nodiscard]] bool is_digits(std::string_view text, size_t count);

/// Leaves the unreserved characters of RFC 3986 and writes every other byte as "%XX".
[[nodiscard]] std::string percent_encode(std::string_view text);

/// Decimal digits with an optional "+" before them and nothing else; none if the value does not fit.
template <std::unsigned_integral T>
[[nodiscard]] std::optional<T> parse_unsigned(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    T value{};
    const char* const end = text.data() + text.size();
    // NOLINTNEXTLINE(bugprone-suspicious-stringview-data-usage): from_chars stops at `end`, it needs no terminator
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc{} || stop != end) return std::nullopt;
    return value;
}

}  // namespace tulm
