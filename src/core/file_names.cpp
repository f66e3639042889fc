#include "core/file_names.h"

#include <algorithm>
#include <array>
#include <utility>

#include "base/text.h"

namespace tulm {
namespace {

constexpr std::string_view FALLBACK_NAME = "file";

/// By `Destination`.
constexpr std::array<std::string_view, 4> DESTINATION_WORDS{"", "desktop", "documents", "downloads"};

bool is_forbidden(char32_t character) {
    const bool is_control = character < 0x20 || (character >= 0x7F && character <= 0x9F);
    // An unseen character could make "report\u202Efdp.exe" show as "reportexe.pdf", or two names look the same.
    return is_control || is_format_character(character) || std::u32string_view(U"<>:\"/\\|?*").contains(character);
}

std::string_view without_trailing(std::string_view text, std::string_view characters) {
    return text.substr(0, text.find_last_not_of(characters) + 1);
}

std::string_view last_component(std::string_view path) {
    path = without_trailing(path, "/\\");
    return path.substr(path.find_last_of("/\\") + 1);
}

/// Windows opens a device for these names in every folder, whatever their case and extension.
bool is_device_name(std::string_view name) {
    constexpr std::array<std::u32string_view, 6> DEVICES{U"CON", U"PRN", U"AUX", U"NUL", U"CONIN$", U"CONOUT$"};
    constexpr std::u32string_view PORT_NUMBERS = U"0123456789¹²³";

    const std::u32string stem = to_utf32(to_ascii_upper(without_trailing(name.substr(0, name.find('.')), " ")));
    const bool is_port = stem.size() == 4 && (stem.starts_with(U"COM") || stem.starts_with(U"LPT")) &&
                         PORT_NUMBERS.contains(stem.back());
    return is_port || std::ranges::find(DEVICES, stem) != DEVICES.end();
}

std::string safe_file_name(std::string_view text) {
    // Windows drops trailing dots and blanks itself, so the file would not have the name that is reported.
    const std::string name = clean_file_name(without_trailing(last_component(text), ". "));
    if (trim(name).empty()) return std::string(FALLBACK_NAME);
    return is_device_name(name) ? "_" + name : name;
}

}  // namespace

Destination parse_destination(std::string_view word) {
    const auto found = std::ranges::find(DESTINATION_WORDS, word);
    if (found == DESTINATION_WORDS.end()) return Destination::Default;
    return static_cast<Destination>(found - DESTINATION_WORDS.begin());
}

std::string display_file_name(const Path& path) {
    return path.has_filename() ? path_text(path.filename()) : std::string(FALLBACK_NAME);
}

std::string wire_file_name(Destination destination, std::string_view name) {
    if (destination == Destination::Default) return std::string(name);
    return fmt::format("{}/{}", DESTINATION_WORDS[std::to_underlying(destination)], name);
}

ReceivedName parse_wire_file_name(std::string_view text) {
    const auto [word, name] = split_once(text, '/').value_or(TextPair{.after = text});
    return {parse_destination(word), safe_file_name(name)};
}

std::string clean_file_name(std::string_view name) {
    std::string cleaned;
    while (!name.empty()) {
        const char32_t character = take_char(name);
        append_char(cleaned, is_forbidden(character) ? U'_' : character);
    }
    return cleaned;
}

std::string numbered_file_name(std::string_view name, int number) {
    const size_t dot = name.rfind('.');
    const size_t stem_size = dot == 0 ? name.size() : std::min(dot, name.size());
    return fmt::format("{} ({}){}", name.substr(0, stem_size), number, name.substr(stem_size));
}

}  // namespace tulm
