/*
 * Turns one request line into the request that its verb names, or into none if it is malformed.
 * The verb and its number are read first, and the words after them go to the verb's own parser. A
 * bad number or key refuses the whole line, while a bad address in a registration is only left
 * out. Nothing is kept from one line to the next.
 */
#include "server/request.h"

#include <algorithm>
#include <span>

#include "base/text.h"

namespace tulm::server {
namespace {

using Words = std::span<const std::string_view>;

constexpr PcId FIRST_ID = 100'000'000;
constexpr PcId LAST_ID = 999'999'999;
constexpr size_t KEY_SIZE = 32;
constexpr size_t MAC_SIZE = 6;
constexpr size_t MAX_MAC_ADDRESSES = 4;
constexpr size_t MAX_LAN_ADDRESSES = 16;
// That is 45 characters of address, two brackets, a colon and five digits.
constexpr size_t MAX_LAN_ADDRESS_SIZE = 53;  // The longest IPv6 address, in brackets, with a port.

bool is_mac_address(std::string_view text) {
    const auto bytes = from_hex(text);
    return bytes && bytes->size() == MAC_SIZE;
}

bool looks_like_lan_address(std::string_view text) {
    return text.size() <= MAX_LAN_ADDRESS_SIZE && text.contains(':') &&
           text.find_first_not_of("0123456789abcdefABCDEF.:[]") == std::string_view::npos;
}

/// The first `count` entries of a list that pass the test.
std::string filter_list(std::string_view list, bool (*passes)(std::string_view), size_t count) {
    std::vector<std::string> kept;
    for (const std::string_view entry : split(list, ',')) {
        if (kept.size() < count && passes(entry)) kept.emplace_back(entry);
    }
    return join(kept, ",");
}

/// A "%" without two hexadecimal digits stands for itself.
std::string percent_decode(std::string_view text) {
    std::string decoded;
    // Each round consumes the text up to and including one "%". What was decoded is not scanned
    // again, so "%2541" becomes "%41" and not "A".
    while (const auto pair = split_once(text, '%')) {
        decoded += pair->before;
        text = pair->after;
        // A "%" at the very end leaves no digits. Without the test for an empty result,
        // `remove_prefix` could then run past the end of the text.
        if (const auto byte = from_hex(text.substr(0, 2)); byte && !byte->empty()) {
            decoded += as_text(*byte);
            text.remove_prefix(2);
        } else {
            decoded += '%';
        }
    }
    return decoded.append(text);
}

/// Help requests are read in a terminal, where control characters could do more than show.
std::string printable_text(std::string_view word) {
    const auto is_control = [](char32_t character) {
        return (character < U' ' && character != U'\n' && character != U'\t') ||
               (character >= 0x7F && character < 0xA0);
    };
    // Decoding comes first, or an encoded control character such as "%1B" would slip through. The
    // test needs whole characters, because in UTF-8 the bytes 0x80 to 0x9F are also parts of
    // ordinary letters.
    std::u32string characters = to_utf32(percent_decode(word));
    std::erase_if(characters, is_control);
    return to_utf8(characters);
}

std::optional<Request> parse_register(PcId id, Words words) {
    if (id < FIRST_ID || id > LAST_ID || words.empty()) return std::nullopt;
    const auto key = from_hex(words.front());
    if (!key || key->size() != KEY_SIZE) return std::nullopt;

    // The key is 256 random bits, so a plain digest hides it as well as a slow one would.
    RegisterRequest request{.id = id, .key_hash = sha256({*key})};
    for (const std::string_view word : words.subspan(1)) {
        // A word without "=" becomes a pair of empty texts and is passed over, as is an unknown
        // name. If a name is repeated, its last list counts.
        const auto [name, value] = split_once(word, '=').value_or(TextPair{});
        if (name == "lan") request.lan_addresses = filter_list(value, looks_like_lan_address, MAX_LAN_ADDRESSES);
        if (name == "mac") request.mac_addresses = filter_list(value, is_mac_address, MAX_MAC_ADDRESSES);
    }
    return request;
}

std::optional<Request> parse_help(PcId id, Words words) {
    // The line is split before it is decoded, so a space within a field has to arrive as "%20".
    if (words.size() != 4) return std::nullopt;
    return HelpRequest{.id = id,
                       .name = printable_text(words[0]),
                       .contact = printable_text(words[1]),
                       .problem = printable_text(words[2]),
                       .remark = printable_text(words[3])};
}

// One word that is not a number refuses the whole question. The IDs keep their order, and repeated
// ones stay.
std::optional<Request> parse_online(PcId first, Words words) {
    OnlineRequest request{.ids = {first}};
    for (const std::string_view word : words) {
        const auto id = parse_unsigned<PcId>(word);
        if (!id) return std::nullopt;
        request.ids.push_back(*id);
    }
    return request;
}

}  // namespace

std::optional<Request> parse_request(std::string_view line) {
    // Every request is a verb and a number, and some go on from there.
    const std::vector<std::string_view> words = split_words(line);
    if (words.size() < 2) return std::nullopt;
    const std::string_view verb = words[0];
    const auto number = parse_unsigned<uint64_t>(words[1]);
    const Words rest = Words(words).subspan(2);
    if (!number) return std::nullopt;

    if (verb == "REGISTER") return parse_register(*number, rest);
    if (verb == "HELP") return parse_help(*number, rest);
    if (verb == "ONLINE") return parse_online(*number, rest);
    // The verbs that take more words have returned by now, so "JOIN 5 x" is refused.
    if (!rest.empty()) return std::nullopt;
    if (verb == "CONNECT") return ConnectRequest{*number};
    if (verb == "JOIN") return JoinRequest{*number};
    if (verb == "WAKE") return WakeRequest{*number};
    if (verb == "LOOKUP") return LookupRequest{*number};
    return std::nullopt;
}

}  // namespace tulm::server
