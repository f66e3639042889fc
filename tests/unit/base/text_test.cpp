#include "base/text.h"

#include <gmock/gmock.h>

#include "support/expect.h"

namespace tulm {
namespace {

using testing::ElementsAre;

TEST(Text, InvalidSequencesBecomeOneReplacementEach) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"aé€😀", "aé€😀"},           {"a\xFFz", "a�z"}, {"\xE2\x82z", "�z"},  // cut short
        {"\xC0\xAF", "��"},                                                    // overlong
        {"\xED\xA0\x80", "���"},                                               // a surrogate
        {"\xF4\x90\x80\x80", "����"},                                          // past U+10FFFF
        {"z\xF0\x9F\x98", "z�"},
    };
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(decode_utf8_lossy(as_bytes(bytes)), text);
        EXPECT_EQ(is_valid_utf8(bytes), bytes == text);
    }
}

TEST(Text, OnlyACharacterThatCanStillBeCompletedIsUnfinished) {
    const std::pair<std::string_view, size_t> cases[] = {
        {"", 0}, {"a€", 0}, {"a\xE2", 1}, {"a\xF0\x9F\x98", 3}, {"a\xFF", 0}, {"\xED\xA0", 0}, {"\x80", 0},
    };
    for (const auto& [bytes, size] : cases) EXPECT_EQ(unfinished_char_size(as_bytes(bytes)), size) << bytes;
}

TEST(Text, ConvertsBetweenEncodings) {
    EXPECT_EQ(to_utf16("aم€😀"), u"aم€😀");
    EXPECT_EQ(to_utf8(u"aم€😀"), "aم€😀");
    EXPECT_EQ(to_utf8(to_utf32("aم€😀")), "aم€😀");
    EXPECT_EQ(to_utf8(std::u16string{u'a', 0xD83D, u'b', 0xDE00}), "a�b�");
}

TEST(Text, CutsNeverSplitACharacter) {
    EXPECT_EQ(first_chars("مرحبا", 2), "مر");
    EXPECT_EQ(first_bytes("a€b", 3), "a");
    EXPECT_EQ(first_bytes("a€b", 4), "a€");
    EXPECT_EQ(first_bytes("a€b", 99), "a€b");

    const std::string most(MAX_QUOTED_CHARS - 1, 'a');
    EXPECT_EQ(quoted_excerpt(most + "€"), most + "€");
    EXPECT_EQ(quoted_excerpt(most + "€€"), most + "€…");
    EXPECT_EQ(quoted_excerpt(most + "\xFF\xFF"), most + "\uFFFD…");
}

TEST(Text, WhiteSpaceIsUnicodes) {
    EXPECT_EQ(trim("\u00A0\t a b\u3000\r\n"), "a b");
    EXPECT_EQ(trim(" \u2003"), "");
    EXPECT_EQ(trim("\u200Ba"), "\u200Ba");
    EXPECT_EQ(trim_end(" a b\u3000\r\n"), " a b");
    EXPECT_THAT(split_words(" a\u2028bc  d\n"), ElementsAre("a", "bc", "d"));
}

TEST(Text, LowerCaseIsUnicodesFullMapping) {
    const struct {
        const char* text;
        const char* lower;
    } cases[] = {
        {"MyPC-42", "mypc-42"},
        {"ÄPC", "äpc"},
        {"ÀÖØÞ ß", "àöøþ ß"},                  // two runs of Latin-1, around ×; ß has no single capital
        {"ĀāĂ", "āāă"},                        // every other character
        {"ΆΩ Ϊ Ѐ Я Ա Ⴀ Ꭰ", "άω ϊ ѐ я ա ⴀ ꭰ"},  // Greek, Cyrillic, Armenian, Georgian, Cherokee
        {"ǅ Ω K Å", "ǆ ω k å"},                // a title-case letter, and the ohm, kelvin and ångström signs
        {"Ⅻ Ⓩ", "ⅻ ⓩ"},
        {"𐐀𞤀", "𐐨𞤢"},                                  // Deseret and Adlam, outside the first plane
        {"İSTANBUL", "i̇stanbul"},                      // i and a combining dot above, whatever the language
        {"ΟΔΟΣ ΣΑΣ, Σ Α.Σ ΣΑ", "οδος σας, σ α.ς σα"},  // a full stop may stand within a word
        {"ΑΣ\u0301 ΑΣ\u0301Α", "ας\u0301 ασ\u0301α"},  // a combining accent is skipped on both sides
        {"日本語 مرحبا 123", "日本語 مرحبا 123"},
        {"\xFF", "\uFFFD"},
    };
    for (const auto& [text, lower] : cases) EXPECT_EQ(to_lower(text), lower) << text;
}

TEST(Text, Splits) {
    EXPECT_THAT(split("a||b|", '|'), ElementsAre("a", "", "b", ""));
    EXPECT_THAT(split_lines("a\r\n\nb\rc\n"), ElementsAre("a", "", "b\rc"));
}

TEST(Text, NumbersAreDigitsAndNothingElse) {
    EXPECT_EQ(parse_unsigned<uint16_t>("+065535"), 65535);
    for (const auto text : {"", "+", "++1", "-1", "65536", " 1", "1 ", "0x1", "١"}) {
        EXPECT_EQ(parse_unsigned<uint16_t>(text), std::nullopt) << text;
    }
}

TEST(Text, EncodesBytes) {
    EXPECT_EQ(percent_encode("A-Z_0.9~ é%+\n"), "A-Z_0.9~%20%C3%A9%25%2B%0A");
    EXPECT_EQ(to_base64(as_bytes("fooba")), "Zm9vYmE=");
    EXPECT_EQ(to_hex(test::must(from_hex("00aBff"))), "00abff");
    EXPECT_EQ(test::error_text(from_hex("abc")), "Odd number of digits");
    EXPECT_FALSE(from_hex("abzz"));
}

}  // namespace
}  // namespace tulm
