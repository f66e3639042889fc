#include "core/i18n.h"

#include <map>
#include <regex>
#include <set>

#include <gmock/gmock.h>

#include "base/text.h"
#include "core/bidi.h"
#include "core/data_folder.h"
#include "core/display_id.h"
#include "fakes/ui_language.h"
#include "support/fresh_pc.h"

namespace tulm {
namespace {

constexpr TextKey ALL_KEYS[] = {
#define UI_TEXT(number, name, ...) TextKey::name,
#include "../../../resources/ui_texts.inc"
#undef UI_TEXT
};

/// What a translation must carry over.
std::multiset<std::string> fixed_parts(std::string_view text) {
    static const std::regex pattern(R"(\{[a-z]*\}?|OSKA TULM|BRENNIK( Halvora)?)");
    return {std::cregex_token_iterator(text.begin(), text.end(), pattern), std::cregex_token_iterator()};
}

TEST(UiTexts, EveryTranslationKeepsThePlaceholdersAndNames) {
    EXPECT_EQ(std::set(std::begin(ALL_KEYS), std::end(ALL_KEYS)).size(), std::size(ALL_KEYS));
    for (const TextKey key : ALL_KEYS) {
        const std::string_view english = ui_text(Language::English, key);
        for (const Language language : ALL_LANGUAGES) {
            const std::string_view text = ui_text(language, key);
            EXPECT_FALSE(text.empty()) << english;
            EXPECT_EQ(fixed_parts(text), fixed_parts(english)) << text;
            const bool has_arabic = paragraph_direction(to_utf32(text), Language::Arabic) == Direction::RightToLeft;
            EXPECT_EQ(has_arabic, language == Language::Arabic) << text;
        }
    }
    EXPECT_EQ(fill_placeholder(ui_text(Language::Turkish, TextKey::Finished), "{n}", "-1"), "Bitti (kod -1)");
}

TEST(UiTexts, OnlyThePasswordFieldsShareTheirTexts) {
    for (const Language language : ALL_LANGUAGES) {
        std::map<std::string_view, TextKey> seen;
        for (const TextKey key : ALL_KEYS) {
            const auto [first, added] = seen.try_emplace(ui_text(language, key), key);
            if (!added) {
                EXPECT_EQ(std::pair(first->second, key), std::pair(TextKey::RemotePassword, TextKey::Password))
                    << ui_text(language, key);
            }
        }
    }
}

class LanguageSetting : public test::FreshPc {
    void TearDown() override { fake::ui_language_id = before_; }

    uint16_t before_ = fake::ui_language_id;
};

TEST_F(LanguageSetting, FollowsWindowsUntilTheUserChooses) {
    const std::pair<uint16_t, Language> cases[] = {{0x0401, Language::Arabic},  {0x3801, Language::Arabic},
                                                   {0x0C0C, Language::French},  {0x041F, Language::Turkish},
                                                   {0x0416, Language::English}, {0x0121, Language::English},
                                                   {0x080A, Language::Spanish}};
    for (const auto& [windows, language] : cases) {
        fake::ui_language_id = windows;
        EXPECT_EQ(load_language(), language) << windows;
    }
    for (const Language language : ALL_LANGUAGES) {
        save_language(language);
        EXPECT_EQ(load_language(), language);
    }
}

TEST_F(LanguageSetting, TakesOnlyExactCodes) {
    for (const auto& [content, language] :
         {std::pair{" fr\r\n", Language::French}, {"FR", Language::English}, {"fra", Language::English}}) {
        ASSERT_TRUE(write_setting("lang.txt", content));
        EXPECT_EQ(load_language(), language) << content;
    }
}

TEST(Bidi, ResolvesTheLevelsOfMixedText) {
    const std::pair<std::u32string_view, std::string_view> cases[] = {
        {U"خادم OSKA TULM...", "11111222222222111"},
        {U"رمز (15) x", "1111122112"},
        {U"عبر 10.0.0.2, 7", "111122222222112"},
    };
    for (const auto& [text, expected] : cases) {
        const BidiParagraph paragraph(text, Direction::RightToLeft);
        std::string levels;
        for (size_t i = 0; i < text.size(); ++i) levels += std::to_string(paragraph.level(i));
        EXPECT_EQ(levels, expected);
    }
}

TEST(Bidi, ReversesLeftToRightRunsForDrawingFromTheRight) {
    const std::pair<std::string_view, std::string_view> cases[] = {{"", ""},
                                                                   {"abc 123", "abc 123"},
                                                                   {"abc ", "cba "},
                                                                   {"عام 2024", "عام 4202"},
                                                                   {"اترك OSKA TULM مفتوحًا", "اترك MLUT AKSO مفتوحًا"}};
    for (const auto& [line, expected] : cases) EXPECT_EQ(rtl_visual_line(line), expected);
    EXPECT_EQ(to_display_order(Language::Arabic, "عام 12\n\nab.\n"), "عام 21\n\nba.\n");
    EXPECT_EQ(to_display_order(Language::English, "عام 12"), "عام 12");
    EXPECT_EQ(ui_text_display(Language::Arabic, TextKey::WindowsKey), "مفتاح swodniW");
}

TEST(DisplayId, GroupsNineDigitsAndLeavesAllElse) {
    EXPECT_EQ(display_id(" 1234 56789\t"), "123 456 789");
    for (const auto* typed : {"12345678", "1234567890", " pc office ", "192.168.1.20"})
        EXPECT_EQ(display_id(typed), typed);
}

}  // namespace
}  // namespace tulm
