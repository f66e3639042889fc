#include "core/annotations.h"

#include <gtest/gtest.h>

#include "base/text.h"
#include "support/expect.h"

namespace tulm {
namespace {

using enum AnnotKind;

constexpr float WIDE = 16.0F / 9;

std::optional<AnnotOp> decode_hex(std::string_view hex) {
    return decode_annot_op(test::must(from_hex(without_white_space(hex))));
}

RemotePoint at(float x, float y) {
    return {static_cast<uint16_t>(x * RemotePoint::MAX), static_cast<uint16_t>(y * RemotePoint::MAX)};
}

TEST(AnnotCodec, HasAFixedLayout) {
    const AnnotItem item{{{1, 2}, {0x0304, 0xFFFF}}, "Hi", 0x0A0B0C0D, true, Text, 3, 11};
    const std::pair<AnnotOp, std::string> cases[] = {
        {AnnotPut{item}, "00 0d0c0b0a 05 03 0b 01 0200 01000200 0403ffff 4869"},
        {AnnotRemove{7}, "01 07000000"},
        {AnnotClear{}, "02"},
    };
    for (const auto& [op, hex] : cases) {
        EXPECT_EQ(to_hex(encode_annot_op(op)), without_white_space(hex));
        EXPECT_EQ(decode_hex(hex), op);
    }
    EXPECT_EQ(decode_hex("02 ffff"), AnnotOp{AnnotClear{}});
}

TEST(AnnotCodec, RefusesWhatIsCutShortOrUnknown) {
    for (const char* hex :
         {"", "03", "01 070000", "00 01000000 00000100 00", "00 01000000 00000100 0200 01000200 0304"}) {
        EXPECT_EQ(decode_hex(hex), std::nullopt) << hex;
    }
}

TEST(AnnotCodec, BringsItemsWithinTheLimits) {
    const AnnotItem odd{.text = "\uFFFD", .id = 1, .fade = true, .kind = AnnotKind{99}, .colour = 1, .width = 1};
    EXPECT_EQ(decode_hex("00 01000000 63 07 00 02 0000 ff"), AnnotOp{AnnotPut{odd}});

    const AnnotItem huge{
        .points = std::vector<RemotePoint>(9000), .text = to_utf8(std::u32string(600, U'ع')), .width = 200};
    const AnnotItem item = std::get<AnnotPut>(decode_annot_op(encode_annot_op(AnnotPut{huge})).value()).item;
    EXPECT_EQ(item.points.size(), 8000);
    EXPECT_EQ(char_count(item.text), 500);
    EXPECT_EQ(item.width, 40);
}

TEST(AnnotGeometry, BoundsFollowKindAndSizeClass) {
    const std::pair<AnnotItem, AnnotBounds> cases[] = {
        {{.points{at(0.5, 0.5)}, .kind = StepNumber, .width = 6}, {{0.483125, 0.47}, {0.516875, 0.53}}},
        {{.points{at(0.5, 0.5)}, .text = "اب\nc", .kind = Text, .width = 3}, {{0.5, 0.5}, {0.517325, 0.57}}},
        {{.kind = Text, .width = 9}, {{0, 0}, {0.017944, 0.0725}}},
        {{.points{at(0.4, 0.1), at(0.2, 0.9), at(0.6, 0.5)}}, {{0.2, 0.1}, {0.6, 0.9}}},
        {{}, {}},
    };
    for (const auto& [item, expected] : cases) {
        const AnnotBounds bounds = annot_bounds(item, WIDE);
        for (const auto corner : {&AnnotBounds::min, &AnnotBounds::max}) {
            EXPECT_NEAR((bounds.*corner).x, (expected.*corner).x, 1e-4);
            EXPECT_NEAR((bounds.*corner).y, (expected.*corner).y, 1e-4);
        }
    }
}

TEST(AnnotGeometry, OnlyWhatIsDrawnCanBeHit) {
    const std::vector diagonal{at(0.2, 0.2), at(0.6, 0.6)};
    const struct {
        AnnotKind kind;
        std::vector<RemotePoint> points;
        AnnotPoint point;
        bool hits;
    } cases[] = {
        {Box, diagonal, {0.4, 0.205}, true},
        {Box, diagonal, {0.4, 0.4}, false},
        {Circle, diagonal, {0.7, 0.2}, false},
        {Circle, {at(0.2, 0.2), at(0.6, 0.24)}, {0.4, 0.22}, true},
        {Arrow, diagonal, {0.4, 0.41}, true},
        {Line, diagonal, {0.4, 0.42}, false},
        {Line, diagonal, {0.609, 0.609}, false},
        {Pen, {at(0.2, 0.2), at(0.2, 0.2), at(0.6, 0.2), at(0.6, 0.6)}, {0.595, 0.4}, true},
        {Highlight, {at(0.2, 0.2)}, {0.209, 0.209}, true},
        {Pen, {}, {0, 0}, false},
        {StepNumber, {at(0.2, 0.2)}, {0.21, 0.22}, true},
    };
    for (const auto& one : cases) {
        EXPECT_EQ(annot_hit_test({.points = one.points, .kind = one.kind}, one.point, WIDE, 0.01F), one.hits)
            << "case " << &one - cases;
    }
}

TEST(AnnotList, LasersAndFadingItemsExpireOnTime) {
    const Instant start = Clock::now();
    AnnotList items{
        {{.id = 1, .fade = true, .kind = Laser}, start}, {{.id = 2, .fade = true}, start}, {{.id = 3}, start}};
    EXPECT_FALSE(expire_annot_items(items, start + 1499ms));
    EXPECT_TRUE(expire_annot_items(items, start + 1500ms));
    EXPECT_FALSE(find_annot_entry(items, 1));
    EXPECT_FALSE(expire_annot_items(items, start + 3999ms));
    EXPECT_TRUE(has_expiring_items(items));
    EXPECT_TRUE(expire_annot_items(items, start + 4s));
    EXPECT_FALSE(has_expiring_items(items));
    EXPECT_TRUE(find_annot_entry(items, 3));
}

}  // namespace
}  // namespace tulm
