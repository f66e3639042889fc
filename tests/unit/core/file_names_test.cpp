/*
 * Checks how a destination folder travels inside a sent file name, and how whatever arrives is
 * turned into a name that can be saved. The folder prefix is taken off first, and the remainder is
 * then reduced to a single cleaned file name.
 */
#include "core/file_names.h"

#include <gtest/gtest.h>

namespace tulm {
namespace {

TEST(FileNames, OnlyTheThreeWordsChooseAFolder) {
    using enum Destination;
    for (const Destination destination : {Default, Desktop, Documents, Downloads}) {
        EXPECT_EQ(parse_wire_file_name(wire_file_name(destination, "a.txt")), (ReceivedName{destination, "a.txt"}));
    }
    EXPECT_EQ(wire_file_name(Documents, "a.txt"), "documents/a.txt");
    // The prefix must match exactly, in lower case and with a forward slash; otherwise it is
    // dropped like any other path and the default folder is used.
    for (const char* text : {"projects/a.txt", "Desktop/a.txt", "desktop\\a.txt", "/desktop/a.txt"}) {
        EXPECT_EQ(parse_wire_file_name(text), (ReceivedName{Default, "a.txt"})) << text;
    }
}

TEST(FileNames, AReceivedNameIsAlwaysAPlainFileName) {
    // Pairs of the name sent and the name saved. Order matters in the rules: "com1. " loses its
    // trailing dot and space before the reserved-name check, giving "_com1", and "desktop/" has
    // nothing left after its prefix, giving "file". The explicit length 6 keeps the text from
    // ending at its leading null.
    const std::pair<std::string, std::string> cases[] = {
        {"تقرير نهائي.pdf", "تقرير نهائي.pdf"},
        {" .bashrc", " .bashrc"},
        {"desktop/../../evil.exe", "evil.exe"},
        {R"(\\server\share\evil.exe)", "evil.exe"},
        {"C:evil.exe", "C_evil.exe"},
        {"a.txt:stream", "a.txt_stream"},
        {"desktop/folder/", "folder"},
        {"<>\"|?*", "______"},
        {{"\0\x7F\u009F\u00A1", 6}, "___\u00A1"},
        {"report\u202Efdp.exe", "report_fdp.exe"},
        {"\u2067evil\u2069.txt\u200B", "_evil_.txt_"},
        {"\u061C\u200E\u200F\uFEFF\u00AD", "_____"},
        {"a\U000E0001\U000E0041\U000E007F.txt", "a___.txt"},
        {"نص\u200C.txt", "نص_.txt"},
        {"CON\u200B", "CON_"},
        {"\u200D", "_"},
        {"\u2028\uFFFC\U000E0100.txt", "\u2028\uFFFC\U000E0100.txt"},
        {"", "file"},
        {"..", "file"},
        {"desktop/", "file"},
        {" \u3000 ", "file"},
        {"a.txt. . ", "a.txt"},
        {"CON", "_CON"},
        {"nul.tar.gz", "_nul.tar.gz"},
        {"Aux .txt", "_Aux .txt"},
        {"com1. ", "_com1"},
        {"LPT²", "_LPT²"},
        {"conout$", "_conout$"},
        {"COM10", "COM10"},
        {"console.txt", "console.txt"},
    };
    for (const auto& [sent, saved] : cases) EXPECT_EQ(parse_wire_file_name(sent).name, saved) << sent;
}

TEST(FileNames, ANumberGoesBeforeTheLastExtension) {
    // A name whose only dot comes first has no extension, so ".bashrc" gets its number at the end.
    EXPECT_EQ(numbered_file_name("archive.tar.gz", 1), "archive.tar (1).gz");
    EXPECT_EQ(numbered_file_name(".bashrc", 2), ".bashrc (2)");
    EXPECT_EQ(numbered_file_name("notes", 999), "notes (999)");
}

}  // namespace
}  // namespace tulm
