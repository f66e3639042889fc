#include "core/i18n.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "base/text.h"
#include "core/data_folder.h"
#include "platform/ui_language.h"

namespace tulm {
namespace {

constexpr uint16_t PRIMARY_LANGUAGE_MASK = 0x3FF;

struct LanguageInfo {
    Language language;
    std::string_view code;
    std::string_view name;
    uint16_t windows_number;
};

constexpr std::array<LanguageInfo, ALL_LANGUAGES.size()> LANGUAGES{{
    {Language::Arabic, "ar", "العربية", 0x01},
    {Language::English, "en", "English", 0x09},
    {Language::French, "fr", "Français", 0x0C},
    {Language::Turkish, "tr", "Türkçe", 0x1F},
    {Language::Spanish, "es", "Español", 0x0A},
}};

/// Has a row for every value of a byte, so that no key can reach past it.
constexpr auto TEXTS = [] {
    std::array<std::array<std::string_view, ALL_LANGUAGES.size()>, std::numeric_limits<uint8_t>::max() + 1> rows{};
#define UI_TEXT(number, name, arabic, english, french, turkish, spanish) \
    rows[number] = {arabic, english, french, turkish, spanish};
#include "../../resources/ui_texts.inc"
#undef UI_TEXT
    return rows;
}();

std::optional<Language> find_language(auto value, auto field) {
    const auto found = std::ranges::find(LANGUAGES, value, field);
    return found == LANGUAGES.end() ? std::nullopt : std::optional(found->language);
}

}  // namespace

std::string_view ui_text(Language language, TextKey key) {
    return TEXTS[std::to_underlying(key)][std::to_underlying(language)];
}

std::string fill_placeholder(std::string_view text, std::string_view placeholder, std::string_view value) {
    return replace_all(text, placeholder, value);
}

std::string_view language_name(Language language) {
    return LANGUAGES[std::to_underlying(language)].name;
}

std::optional<Language> parse_lang_code(std::string_view text) {
    return find_language(trim(text), &LanguageInfo::code);
}

Language load_language() {
    if (const auto chosen = parse_lang_code(read_setting(LANGUAGE_FILE).value_or(""))) return *chosen;
    const int windows_number = platform::ui_language_id() & PRIMARY_LANGUAGE_MASK;
    return find_language(windows_number, &LanguageInfo::windows_number).value_or(Language::English);
}

void save_language(Language language) {
    (void)write_setting(LANGUAGE_FILE, LANGUAGES[std::to_underlying(language)].code);
}

}  // namespace tulm
