#include "ui/typesetter.h"

#include <random>

#include <gmock/gmock.h>

#include "base/text.h"
#include "core/data_folder.h"
#include "core/whole_file.h"
#include "embedded/dejavusansmono_ttf.h"
#include "support/fresh_pc.h"

namespace tulm::ui {
namespace {

using testing::ElementsAre;

Typesetter built_in(Language language = Language::English) {
    return {install_ui_fonts(language), language};
}

/// Each line's cells from left to right, without blanks at the ends.
std::vector<std::string> as_seen(std::string_view text, const TextLayout& layout) {
    std::vector<std::string> lines;
    for (const TextLayout::Line& line : layout.lines) {
        std::string seen;
        for (const TextCell& cell : line.content->cells) {
            if (cell.right > cell.left) seen += text.substr(line.base + cell.begin, cell.end - cell.begin);
        }
        lines.emplace_back(trim(seen));
    }
    return lines;
}

/// Arabic letters in the order in which they stand from left to right.
std::string backwards(std::string_view word) {
    const std::u32string letters = to_utf32(word);
    return to_utf8(std::u32string(letters.rbegin(), letters.rend()));
}

std::vector<uint32_t> glyphs_of(const TextLayout& layout) {
    std::vector<uint32_t> glyphs;
    for (const auto& line : layout.lines) {
        for (const Glyph& glyph : line.content->glyphs) glyphs.push_back(glyph.index);
    }
    return glyphs;
}

TEST(Typesetter, OrdersMixedText) {
    struct Case {
        Language language;
        std::string text;
        std::string seen;
    };
    const std::string word = "جهاز";
    const Case cases[] = {
        {Language::English, word + " abc 12", "abc 12 " + backwards(word)},
        {Language::English, "abc " + word, "abc " + backwards(word)},
        {Language::Arabic, "abc " + word, backwards(word) + " abc"},
        {Language::Arabic, "123 456 789", "123 456 789"},
        {Language::Arabic, word + " " + left_to_right("123 456 789"), "123 456 789 " + backwards(word)},
    };
    for (const auto& [language, text, seen] : cases) {
        Typesetter typesetter = built_in(language);
        EXPECT_THAT(as_seen(text, typesetter.layout(text, {})), ElementsAre(seen));
    }
    Typesetter arabic = built_in(Language::Arabic);
    EXPECT_THAT(as_seen("dir " + word, arabic.layout("dir " + word, MONOSPACE_TEXT)),
                ElementsAre("dir " + backwards(word)));
}

TEST(Typesetter, JoinsArabicAndKeepsMarksOnTheirLetters) {
    Typesetter typesetter = built_in();
    EXPECT_EQ(glyphs_of(typesetter.layout("ببب", {})), glyphs_of(typesetter.layout("\uFE91\uFE92\uFE90", {})));
    const TextLayout marked = typesetter.layout("بَبُ", {});
    EXPECT_EQ(marked.size, typesetter.layout("بب", {}).size);
    EXPECT_EQ(marked.next_offset(0), std::string_view("بَ").size());

    const TextLayout ligature = typesetter.layout("لا", {});
    EXPECT_EQ(glyphs_of(ligature).size(), 1U);
    EXPECT_FLOAT_EQ(ligature.caret(ligature.next_offset(0)).min.x, ligature.size.x / 2);
}

TEST(Typesetter, WrapsInReadingOrder) {
    Typesetter typesetter = built_in();
    const std::string text = "واحد اثنان ثلاثة\n\nab";
    const TextLayout layout = typesetter.layout(text, {}, {typesetter.layout("واحد اثنان", {}).size.x});
    EXPECT_THAT(as_seen(text, layout), ElementsAre(backwards("واحد اثنان"), backwards("ثلاثة"), "", "ab"));
    EXPECT_NEAR(layout.lines[1].left + layout.lines[1].content->width, layout.size.x, 0.01);
    EXPECT_EQ(layout.lines[3].left, 0);

    const float four = typesetter.layout("abcd", MONOSPACE_TEXT).size.x;
    EXPECT_THAT(as_seen("a bcdefg", typesetter.layout("a bcdefg", MONOSPACE_TEXT, {four})),
                ElementsAre("a", "bcde", "fg"));
}

TEST(Typesetter, ElidesOnlyWhatDoesNotFit) {
    Typesetter typesetter = built_in();
    const TextFit four{typesetter.layout("abcd", MONOSPACE_TEXT).size.x, true};
    for (const auto& [text, shown] : {std::pair{"abcd", "abcd"}, {"abcde", "abc…"}, {"a\nb", "a b"}}) {
        EXPECT_EQ(glyphs_of(typesetter.layout(text, MONOSPACE_TEXT, four)),
                  glyphs_of(typesetter.layout(shown, MONOSPACE_TEXT)));
    }
}

TEST(Typesetter, BuiltInFontsHaveEveryCharacterOfEveryText) {
    Typesetter typesetter = built_in();
    std::string all = "✗ ● • → … · ،";
    for (const Language language : ALL_LANGUAGES) {
        all += language_name(language);
        for (int key = 0; key <= UINT8_MAX; ++key) all += ui_text(language, static_cast<TextKey>(key));
    }
    for (const auto family : {FontFamily::Proportional, FontFamily::Monospace}) {
        EXPECT_THAT(glyphs_of(typesetter.layout(all, {.family = family})), testing::Not(testing::Contains(0U)));
    }
}

TEST(Typesetter, KeepsParagraphsOnlyWhileTheyAreUsed) {
    Typesetter typesetter = built_in();
    const std::weak_ptr first = typesetter.layout("one\ntwo", {}).lines[0].paragraph;
    typesetter.forget_unused();
    EXPECT_EQ(typesetter.layout("one\ntwo and more", {}).lines[0].paragraph, first.lock());
    typesetter.forget_unused();
    typesetter.forget_unused();
    EXPECT_TRUE(first.expired());
}

// A peer chooses the text of a chat line and of a command's output.
TEST(Typesetter, CaretWalksThroughAnyText) {
    const std::string_view pieces[] = {"a",
                                       "fi",
                                       " ",
                                       "\n",
                                       "\r",
                                       "\t",
                                       "ل",
                                       "ا",
                                       "َ",
                                       "1",
                                       "(",
                                       ")",
                                       "\u200D",
                                       "\xFF",
                                       "😀",
                                       "🇹",
                                       "\u2029",
                                       "\xE2\x80\xAE",
                                       "\xE2\x81\xA6",
                                       "\xE2\x81\xA9",
                                       "\xE2\x80\xAC"};
    Typesetter typesetter = built_in(Language::Arabic);
    std::mt19937 random(1);
    for (int round = 0; round < 1000; ++round) {
        std::string text;
        for (auto left = random() % 24; left > 0; --left) text += pieces[random() % std::size(pieces)];
        const auto width = static_cast<float>(random() % 80);
        ASSERT_EQ(typesetter.layout(text, {}, {width, true}).lines.size(), 1U);
        const TextLayout layout = typesetter.layout(text, {}, {width});
        for (size_t offset = 0; offset < text.size();) {
            const size_t next = layout.next_offset(offset);
            ASSERT_GT(next, offset) << text;
            ASSERT_EQ(layout.previous_offset(next), offset) << text;
            ASSERT_EQ(layout.line_of(layout.offset_at(layout.caret(next).centre())), layout.line_of(next)) << text;
            offset = next;
        }
    }
}

using Fonts = test::FreshPc;

TEST_F(Fonts, FamiliesFollowTheLanguageAndSkipWhatCannotBeRead) {
    for (const auto* name : {"segoeui.ttf", "DUBAI-REGULAR.TTF", "DUBAI-MEDIUM.TTF", "tahoma.ttf"}) {
        ASSERT_TRUE(store_file(data_dir() / name, as_bytes(embedded::dejavusansmono_ttf())));
    }
    ASSERT_TRUE(store_file(data_dir() / "seguisb.ttf", as_bytes("no font")));
    const auto keys = [](Language language, FontFamily family) {
        const FontSet fonts = install_ui_fonts(language, data_dir());
        std::vector<std::string> found;
        for (const auto& font : fonts.family(family)) found.push_back(font->key());
        return join(found, " ");
    };
    EXPECT_EQ(keys(Language::French, FontFamily::Proportional), "segoe dubai tahoma built-in");
    EXPECT_EQ(keys(Language::Arabic, FontFamily::Proportional), "dubai segoe tahoma built-in");
    EXPECT_EQ(keys(Language::French, FontFamily::Bold), "dubai-md tahoma built-in");
    EXPECT_EQ(keys(Language::Arabic, FontFamily::Digits), "tahoma built-in");
}

}  // namespace
}  // namespace tulm::ui
