#include "core/protocol.h"

#include "base/text.h"
#include "support/expect.h"

namespace tulm {
namespace {

using test::must;

Bytes hex(std::string_view digits) {
    return must(from_hex(without_white_space(digits)));
}

std::string decoded(ByteView frame) {
    ByteReader input(frame);
    const auto message = decode_message(input);
    return message ? debug_text(*message) : message.error().full_text();
}

template <typename Message>
Message round_trip(const Message& message) {
    Bytes frame;
    encode_message(frame, message);
    ByteReader input(frame);
    return std::get<Message>(must(decode_message(input)));
}

TEST(Protocol, EveryMessageHasItsBytes) {
    const std::pair<SessionMessage, std::string_view> cases[] = {
        {Hello{"é"}, "01 02000000 c3a9"},
        {HelloOk{true, std::nullopt}, "02 01000000 01"},
        {Declined{}, "03 00000000"},
        {Tiles{640, 480, {{1, 2, 3, 4, {0xFF}}}},
         "0b 19000000 80020000 e0010000 01000000 0100020003000400 01000000 ff"},
        {Ack{}, "0c 00000000"},
        {MouseMove{0x1234, 0xFFFF}, "14 04000000 3412 ffff"},
        {MouseButton{Button::Middle, true}, "15 02000000 02 01"},
        {Wheel{-120}, "16 02000000 88ff"},
        {Key{0x41, true}, "17 03000000 4100 01"},
        {Clipboard{"a"}, "1e 01000000 61"},
        {FileStart{1, 0x200000003, "a"}, "1f 0d000000 01000000 0300000002000000 61"},
        {FileData{1, {9}}, "20 05000000 01000000 09"},
        {FileEnd{1}, "21 04000000 01000000"},
        {Chat{"a"}, "22 01000000 61"},
        {Control{ControlCmd::RequestWallpaper}, "23 01000000 14"},
        {Monitors{3, ALL_SCREENS}, "24 02000000 03 ff"},
        {SelectMonitor{2}, "25 01000000 02"},
        {Quality{QualityLevel::Best}, "26 01000000 02"},
        {Video{2, 3, {9}}, "27 09000000 02000000 03000000 09"},
        {Draw{1, 2, 13}, "28 05000000 0100 0200 0d"},
        {RunScript{1, Shell::PowerShell, "a"}, "29 06000000 01000000 01 61"},
        {ScriptOutput{1, true, -1, "a"}, "2a 0a000000 01000000 01 ffffffff 61"},
        {ScriptInput{1, true, "a"}, "2b 06000000 01000000 01 61"},
        {Annot{{9}}, "2c 01000000 09"},
        {Perms{}, "2d 02000000 ff01"},
        {Voice{{9}}, "2e 01000000 09"},
        {Wallpaper{{9}}, "2f 01000000 09"},
    };
    static_assert(std::size(cases) == std::variant_size_v<SessionMessage>);
    for (const auto& [message, digits] : cases) {
        Bytes frame;
        encode_message(frame, message);
        EXPECT_EQ(to_hex(frame), without_white_space(digits)) << debug_text(message);
        EXPECT_EQ(decoded(hex(digits)), debug_text(message));
    }
}

TEST(Protocol, OddAndHostileFrames) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"0c 000000", "failed to fill whole buffer"},
        {"22 02000000 61", "failed to fill whole buffer"},
        {"22 01000004", "message too large"},
        {"0d 00000000", "unknown message type"},
        {"23 00000000", "message too short"},
        {"2a 08000000 01000000 01 ffffff", "message too short"},
        {"23 03000000 c80102", "Control { cmd: 200 }"},
        {"17 03000000 4100 07", "Key { vk: 65, down: true }"},
        {"1e 04000000 22ff0a5c", R"(Clipboard { text: "\"�\n\\" })"},
        {"02 00000000", "HelloOk { extras: false, identity: None }"},
        {"02 03000000 020000", "HelloOk { extras: false, identity: None }"},
        {"0b 0d000000 01000000 01000000 00000000 ee", "Tiles { width: 1, height: 1, tiles: [] }"},
        {"0b 18000000 01000000 01000000 ffffffff 0000000001000100 00000000", "message too short"},
        {"0b 18000000 01000000 01000000 01000000 0000000001000100 ffffffff", "message too short"},
        {"0b 1a000000 01000000 01000000 01000000 0500060001000100 02000000 0708",
         "Tiles { width: 1, height: 1, tiles: [Tile { x: 5, y: 6, w: 1, h: 1, jpeg: [7, 8] }] }"},
    };
    for (const auto& [digits, outcome] : cases) EXPECT_EQ(decoded(hex(digits)), outcome) << digits;
}

TEST(Protocol, LongTextsAreCutByCharacters) {
    const auto letters = [](size_t count) { return to_utf8(std::u32string(count, U'م')); };
    const std::string text = letters(20001);
    EXPECT_EQ(round_trip(Hello{text}).from, letters(64));
    EXPECT_EQ(round_trip(Chat{text}).text, letters(2000));
    EXPECT_EQ(round_trip(RunScript{.text = text}).text, letters(20000));
    EXPECT_EQ(round_trip(ScriptOutput{.text = text}).text, letters(20000));
    EXPECT_EQ(round_trip(ScriptInput{.text = text}).text, letters(20000));
    EXPECT_EQ(round_trip(Clipboard{text}).text, text);
}

}  // namespace
}  // namespace tulm
