// The languages of the user interface and its texts. The texts themselves are in resources/ui_texts.inc.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tulm {

enum class Language : uint8_t { Arabic, English, French, Turkish, Spanish };

inline constexpr std::array ALL_LANGUAGES{Language::Arabic, Language::English, Language::French, Language::Turkish,
                                          Language::Spanish};

enum class TextKey : uint8_t {
#define UI_TEXT(number, name, ...) name = number,
#include "../../resources/ui_texts.inc"
#undef UI_TEXT
};

constexpr bool is_right_to_left(Language language) {
    return language == Language::Arabic;
}

/// The text in logical order, with its placeholders still in it. It lives as long as the program.
std::string_view ui_text(Language language, TextKey key);

/// `text` with every `placeholder` (braces included, such as "{n}") replaced by `value`.
std::string fill_placeholder(std::string_view text, std::string_view placeholder, std::string_view value);

/// What the language calls itself, such as "Français".
std::string_view language_name(Language language);

/// The language of a two-letter lower-case code, which may have white space around it.
std::optional<Language> parse_lang_code(std::string_view text);

inline constexpr std::string_view LANGUAGE_FILE = "lang.txt";

/// The language that the user chose, or else that of Windows, or else English. Read afresh on every call.
Language load_language();

/// Keeps the choice for windows opened later. A failure only costs the user that choice, so it is not reported.
void save_language(Language language);

}  // namespace tulm
