/*
 * Decodes, encodes, cuts and recases text. UTF-8 is decoded in one place, `first_sequence`, which
 * classifies the sequence at the start of a text; `take_char` builds on it and shortens the
 * caller's view, so the loops here run until their view is empty. The views that the trimming and
 * splitting functions return point into the caller's text and are valid only as long as it is.
 * Lower-casing first converts the whole text to UTF-32, since the form of a sigma depends on the
 * characters on both sides of it.
 */
#include "base/text.h"

#include <algorithm>
#include <ranges>

#include "base/case_data.h"
#include "base/format_data.h"

namespace tulm {
namespace {

constexpr char32_t FIRST_HIGH_SURROGATE = 0xD800;
constexpr char32_t FIRST_LOW_SURROGATE = 0xDC00;
constexpr char32_t LAST_SURROGATE = 0xDFFF;
constexpr char32_t FIRST_SUPPLEMENTARY = 0x10000;

bool is_continuation(char byte) {
    return (static_cast<uint8_t>(byte) & 0xC0) == 0x80;
}

bool is_ascii_digit(char byte) {
    return byte >= '0' && byte <= '9';
}

// For an invalid or unfinished sequence, `size` is the number of bytes to skip, at least 1, and
// `character` keeps its default.
struct Sequence {
    enum class State { Valid, Invalid, Unfinished } state;
    size_t size;
    char32_t character = REPLACEMENT_CHARACTER;
};

/// Reads the first sequence of a text that is not empty. An invalid one ends before the first byte that cannot
/// continue it, which is the substitution that the Unicode standard recommends.
Sequence first_sequence(std::string_view text) {
    const auto lead = static_cast<uint8_t>(text[0]);
    if (lead < 0x80) return {Sequence::State::Valid, 1, lead};
    // 80 to BF only continue a sequence, C0 and C1 could only start overlong forms, and F5 and up
    // would pass U+10FFFF.
    if (lead < 0xC2 || lead > 0xF4) return {Sequence::State::Invalid, 1};

    const size_t size = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // The second byte's range rules out overlong forms, surrogates and values past U+10FFFF.
    uint8_t lowest = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
    uint8_t highest = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
    // Keeps the lead byte's payload bits. For three bytes the mask is 0x7F >> 3 = 0x0F, so E2 82
    // AC gives 2, then 0x82, then 0x20AC.
    char32_t character = lead & (0x7FU >> size);
    for (size_t i = 1; i < size; ++i) {
        // Every byte so far fitted and the text ran out, so more bytes could still complete the
        // character.
        if (i == text.size()) return {Sequence::State::Unfinished, i};
        const auto byte = static_cast<uint8_t>(text[i]);
        if (byte < lowest || byte > highest) return {Sequence::State::Invalid, i};
        character = character << 6 | (byte & 0x3FU);
        // Only the second byte has a special range; the later ones may be any continuation byte.
        lowest = 0x80;
        highest = 0xBF;
    }
    return {Sequence::State::Valid, size, character};
}

/// The start of the text whose characters all are, or all are not, white space.
std::string_view take_run(std::string_view& text, bool white) {
    const std::string_view start = text;
    // `rest` reads one character ahead, and `text` catches up only after that character has
    // matched, so the first one that does not match stays in `text`.
    for (std::string_view rest = text; !rest.empty() && is_white_space(take_char(rest)) == white;) text = rest;
    return start.substr(0, start.size() - text.size());
}

std::string shift_letters(std::string_view text, char from, char to) {
    std::string shifted(text);
    for (char& byte : shifted) {
        // Covers the 26 letters that start at `from`. Bytes of multi-byte characters fall outside
        // the range whether `char` is signed or not.
        if (byte >= from && byte <= from + ('z' - 'a')) byte = static_cast<char>(byte - from + to);
    }
    return shifted;
}

constexpr char32_t CAPITAL_I_WITH_DOT = 0x130;  // whose lower case is an i with a combining dot above
constexpr char32_t CAPITAL_SIGMA = 0x3A3;
constexpr char32_t FINAL_SIGMA = 0x3C2;

/// The one of the sorted and separate entries whose `first` comes last before the character, if any.
template <typename Entry>
const Entry* entry_before(std::span<const Entry> entries, char32_t character) {
    // Finds the first entry that starts after the character, so the one before it is the only
    // entry that can contain it.
    const auto after = std::ranges::upper_bound(entries, character, {}, &Entry::first);
    return after == entries.begin() ? nullptr : &*std::prev(after);
}

bool is_in(std::span<const case_data::CharRange> ranges, char32_t character) {
    const auto* range = entry_before(ranges, character);
    return range && character <= range->last;
}

char32_t simple_lower_case(char32_t character) {
    const auto* run = entry_before(case_data::lower_case(), character);
    // A run maps only every `stride`-th character from `first`: with a stride of 2 from U+0100,
    // U+0102 would be mapped and U+0101 returned as it is.
    if (!run || character > run->last || (character - run->first) % run->stride != 0) return character;
    // Signed, because a lower-case letter can lie below its capital, as U+00FF does below U+0178.
    return static_cast<char32_t>(static_cast<int32_t>(character) + run->delta);
}

/// Whether the first character that may not be skipped has case.
bool next_is_cased(auto characters) {
    const auto next = std::ranges::find_if_not(
        characters, [](char32_t character) { return is_in(case_data::only_case_ignorable(), character); });
    return next != characters.end() && is_in(case_data::cased(), *next);
}

/// A sigma after a letter, with no letter after it, takes its final form.
bool ends_a_word(std::u32string_view before, std::u32string_view after) {
    // The text before is read backwards, so both calls look outwards from the sigma. In "ΑΣ Β" it
    // follows a letter and the space ends the search after it, so it is final; a sigma on its own
    // is not.
    return next_is_cased(before | std::views::reverse) && !next_is_cased(after);
}

}  // namespace

char32_t take_char(std::string_view& text) {
    // The sequence has at least one byte even if it is invalid or unfinished, which is why loops
    // over `take_char` come to an end.
    const Sequence sequence = first_sequence(text);
    text.remove_prefix(sequence.size);
    return sequence.character;
}

void append_char(std::string& text, char32_t character) {
    if (character < 0x80) {
        text += static_cast<char>(character);
        return;
    }
    const int continuations = character < 0x800 ? 1 : character < FIRST_SUPPLEMENTARY ? 2 : 3;
    // The shifted mask sets one high bit for each byte of the sequence, and the cast drops the
    // rest. For U+20AC, 0xFF80 >> 2 ends in E0, and 0x20AC >> 12 = 2 makes it E2; the loop then
    // adds 82 and AC.
    text += static_cast<char>(0xFF80U >> continuations | character >> 6 * continuations);
    for (int i = continuations - 1; i >= 0; --i) text += static_cast<char>(0x80U | (character >> 6 * i & 0x3FU));
}

bool is_valid_utf8(std::string_view text) {
    while (!text.empty()) {
        const Sequence sequence = first_sequence(text);
        if (sequence.state != Sequence::State::Valid) return false;
        text.remove_prefix(sequence.size);
    }
    return true;
}

std::string decode_utf8_lossy(ByteView bytes) {
    std::string_view rest = as_text(bytes);
    // Valid text is copied whole; only text with a bad sequence is rebuilt character by character.
    if (is_valid_utf8(rest)) return std::string(rest);
    std::string text;
    while (!rest.empty()) append_char(text, take_char(rest));
    return text;
}

size_t unfinished_char_size(ByteView bytes) {
    // Three bytes are enough, since a character has at most four and an unfinished one lacks at
    // least one. For a text that ends in E2 82, size 1 sees a stray 82 and goes on, and size 2
    // sees the unfinished start.
    for (size_t size = 1; size <= std::min<size_t>(3, bytes.size()); ++size) {
        if (first_sequence(as_text(bytes.last(size))).state == Sequence::State::Unfinished) return size;
    }
    return 0;
}

std::u32string to_utf32(std::string_view text) {
    std::u32string characters;
    while (!text.empty()) characters += take_char(text);
    return characters;
}

std::string to_utf8(std::u32string_view text) {
    std::string encoded;
    for (const char32_t character : text) append_char(encoded, character);
    return encoded;
}

std::u16string to_utf16(std::string_view text) {
    std::u16string units;
    while (!text.empty()) {
        const char32_t character = take_char(text);
        if (character < FIRST_SUPPLEMENTARY) {
            units += static_cast<char16_t>(character);
        } else {
            // U+1F600 less 0x10000 is 0xF600, whose upper bits, 0x3D, give D83D. The lower ten
            // bits, 0x200, give DE00; the subtraction does not change them, so the next line takes
            // them from the character itself.
            units += static_cast<char16_t>(FIRST_HIGH_SURROGATE + ((character - FIRST_SUPPLEMENTARY) >> 10));
            units += static_cast<char16_t>(FIRST_LOW_SURROGATE + (character & 0x3FFU));
        }
    }
    return units;
}

std::string to_utf8(std::u16string_view text) {
    const auto is_high = [](char32_t unit) { return unit >= FIRST_HIGH_SURROGATE && unit < FIRST_LOW_SURROGATE; };
    const auto is_low = [](char32_t unit) { return unit >= FIRST_LOW_SURROGATE && unit <= LAST_SURROGATE; };
    std::string encoded;
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t character = text[i];
        // A pair is used up together, through the `++i` below. A high surrogate without its
        // partner is replaced alone, and the unit after it is then read in its own right.
        if (is_high(character) && i + 1 < text.size() && is_low(text[i + 1])) {
            character = FIRST_SUPPLEMENTARY + ((character & 0x3FFU) << 10 | (text[++i] & 0x3FFU));
        } else if (is_high(character) || is_low(character)) {
            character = REPLACEMENT_CHARACTER;
        }
        append_char(encoded, character);
    }
    return encoded;
}

size_t char_count(std::string_view text) {
    size_t count = 0;
    for (; !text.empty(); ++count) take_char(text);
    return count;
}

std::string_view first_chars(std::string_view text, size_t count) {
    std::string_view rest = text;
    for (; count > 0 && !rest.empty(); --count) take_char(rest);
    // What `rest` has lost is the answer, so a `count` larger than the text gives all of it.
    return text.substr(0, text.size() - rest.size());
}

// Moves the cut back while it would fall just before a continuation byte: "é" is C3 A9, so a size
// of 1 becomes 0. A size past the end keeps the whole text.
std::string_view first_bytes(std::string_view text, size_t size) {
    while (size > 0 && size < text.size() && is_continuation(text[size])) --size;
    return text.substr(0, size);
}

std::string quoted_excerpt(std::string_view text) {
    const std::string_view start = first_chars(text, MAX_QUOTED_CHARS);
    // The cut is made before the decoding, which can change the length, so that the sizes compared
    // below both count source bytes.
    std::string excerpt = decode_utf8_lossy(as_bytes(start));
    if (start.size() < text.size()) excerpt += "…";
    return excerpt;
}

bool is_white_space(char32_t character) {
    constexpr std::u32string_view SINGLES = U" \u0085\u00A0\u1680\u2028\u2029\u202F\u205F\u3000";
    return (character >= U'\t' && character <= U'\r') || (character >= 0x2000 && character <= 0x200A) ||
           SINGLES.contains(character);
}

bool is_format_character(char32_t character) {
    return is_in(format_data::format_characters(), character);
}

std::string_view trim(std::string_view text) {
    // The run itself is not needed; the call moves `text` past the leading white space.
    take_run(text, true);
    return trim_end(text);
}

std::string_view trim_end(std::string_view text) {
    size_t size = 0;
    for (std::string_view rest = text; !rest.empty();) {
        // Records where the latest character that is not white space ended: "a b " gives 1, then
        // 3. Text that is all white space leaves 0.
        if (!is_white_space(take_char(rest))) size = text.size() - rest.size();
    }
    return text.substr(0, size);
}

std::string without_white_space(std::string_view text) {
    std::string kept;
    for (const std::string_view word : split_words(text)) kept += word;
    return kept;
}

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    while (const auto pair = split_once(text, separator)) {
        pieces.push_back(pair->before);
        text = pair->after;
    }
    // The piece after the last separator is added even if empty, so "a," gives "a" and "".
    pieces.push_back(text);
    return pieces;
}

std::vector<std::string_view> split_words(std::string_view text) {
    std::vector<std::string_view> words;
    // White space is skipped before the first word and after each one, so the body always takes at
    // least one character.
    for (take_run(text, true); !text.empty(); take_run(text, true)) words.push_back(take_run(text, false));
    return words;
}

std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (const auto pair = split_once(text, '\n')) {
        lines.push_back(pair->before.substr(0, pair->before.size() - (pair->before.ends_with('\r') ? 1 : 0)));
        text = pair->after;
    }
    // A last line without "\n" is kept as it stands, including a "\r" at its end.
    if (!text.empty()) lines.push_back(text);
    return lines;
}

std::optional<TextPair> split_once(std::string_view text, char separator) {
    const size_t at = text.find(separator);
    if (at == std::string_view::npos) return std::nullopt;
    return TextPair{text.substr(0, at), text.substr(at + 1)};
}

std::string join(std::span<const std::string> pieces, std::string_view separator) {
    std::string joined;
    for (const std::string& piece : pieces) {
        // Compares addresses, not contents, so that only the piece in first place goes without a
        // separator.
        if (&piece != pieces.data()) joined += separator;
        joined += piece;
    }
    return joined;
}

std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
    std::string replaced;
    // An empty `from` is found at 0 every time and would never end the loop. The search goes on
    // behind each match, so text that came from `to` is not replaced again.
    for (size_t at = text.find(from); at != std::string_view::npos && !from.empty(); at = text.find(from)) {
        replaced.append(text.substr(0, at)).append(to);
        text.remove_prefix(at + from.size());
    }
    return replaced.append(text);
}

std::string to_lower(std::string_view text) {
    const std::u32string characters = to_utf32(text);
    const std::u32string_view all = characters;
    std::string lower;
    for (size_t i = 0; i < all.size(); ++i) {
        if (all[i] == CAPITAL_I_WITH_DOT) {
            // One character becomes two here, which adding a single `delta` cannot do.
            lower += "i\u0307";
        } else if (all[i] == CAPITAL_SIGMA && ends_a_word(all.substr(0, i), all.substr(i + 1))) {
            append_char(lower, FINAL_SIGMA);
        } else {
            append_char(lower, simple_lower_case(all[i]));
        }
    }
    return lower;
}

std::string to_ascii_lower(std::string_view text) {
    return shift_letters(text, 'A', 'a');
}

std::string to_ascii_upper(std::string_view text) {
    return shift_letters(text, 'a', 'A');
}

bool is_digits(std::string_view text, size_t count) {
    // Counts bytes, which is the same as characters once all are ASCII digits. A count of 0
    // accepts the empty text.
    return text.size() == count && std::ranges::all_of(text, is_ascii_digit);
}

std::string percent_encode(std::string_view text) {
    std::string encoded;
    for (const char byte : text) {
        const bool letter = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
        if (letter || is_ascii_digit(byte) || std::string_view("-._~").contains(byte)) {
            encoded += byte;
        } else {
            // The cast keeps bytes above 7F from being printed as negative numbers where `char` is
            // signed: "é" gives "%C3%A9".
            encoded += fmt::format("%{:02X}", static_cast<uint8_t>(byte));
        }
    }
    return encoded;
}

}  // namespace tulm
