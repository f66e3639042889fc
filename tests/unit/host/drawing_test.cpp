#include "host/drawing.h"

#include <gmock/gmock.h>

#include "fakes/overlay.h"
#include "host/draw.h"
#include "host/drawing_scene.h"
#include "support/expect.h"

namespace tulm {
namespace {

namespace shape = platform::shape;
using enum AnnotKind;
using platform::Shape;
using testing::ElementsAre;

constexpr Rect FULL_HD{0, 0, 1920, 1080};
constexpr RemotePoint TOP_LEFT{0, 0};
constexpr RemotePoint BOTTOM_RIGHT{RemotePoint::MAX, RemotePoint::MAX};
constexpr Rgb RED = ANNOT_PALETTE[0];
constexpr Instant START{};

TEST(Drawing, APutReplacesInPlaceOrPushesOutTheOldest) {
    Drawing drawing;
    for (uint32_t id = 1; id <= 300; ++id) drawing.apply(AnnotPut{{.id = id}}, START);
    drawing.apply(AnnotPut{{.id = 1, .colour = 2}}, START + 1s);
    EXPECT_EQ(drawing.items().front().item.colour, 2);
    EXPECT_EQ(drawing.items().front().added, START + 1s);

    drawing.apply(AnnotPut{{.id = 301}}, START);
    drawing.apply(AnnotRemove{2}, START);
    EXPECT_EQ(drawing.items().size(), 299);
    EXPECT_EQ(drawing.items().front().item.id, 3);
}

TEST(Drawing, PlainStrokesFollowTheirKinds) {
    const std::pair<std::vector<uint8_t>, std::string> cases[] = {
        {{1, 6, 9}, "colour 0 x3;"},
        {{13, 1, 14, 0}, "colour 3 x2;colour 0 x1;colour 0 x1;"},
        {{3, 11, 255, 3, 1}, "colour 1 x2;"},
        {{0, 4, 2, 0, 5, 1, 0}, "colour 0 x2 fades;colour 0 x1;"},
        {std::vector<uint8_t>(8001, 1), "colour 0 x8000;"},
    };
    for (const auto& [kinds, expected] : cases) {
        Drawing drawing;
        for (const uint8_t kind : kinds) drawing.apply(Draw{.kind = kind}, START);
        std::string strokes;
        for (const auto& [item, added] : drawing.items()) {
            strokes += fmt::format("colour {} x{}{};", item.colour, item.points.size(), item.fade ? " fades" : "");
        }
        EXPECT_EQ(strokes, expected);
    }
}

TEST(Drawing, AStrokeFadesFromItsLastPointAndTheModeEndsWithTheSessions) {
    Drawing drawing;
    drawing.apply(Draw{.kind = draw_kind::FADE_ON}, START);
    drawing.apply(Draw{.kind = draw_kind::START}, START);
    drawing.apply(Draw{.kind = draw_kind::ADD_POINT}, START + 3s);
    EXPECT_FALSE(drawing.expire(START + 6s));
    EXPECT_TRUE(drawing.expire(START + 7s));

    drawing.reset();
    drawing.apply(Draw{.kind = draw_kind::START}, START);
    EXPECT_FALSE(drawing.expire(START + 1h));
}

std::vector<Shape> shapes_of(const AnnotItem& item, Rect area = FULL_HD) {
    const auto scene = drawing_scene(area, {{item, START}});
    return item.kind == Highlight ? scene.translucent : scene.opaque;
}

TEST(DrawingScene, StrokesScaleWithTheAreasHeight) {
    const std::tuple<AnnotKind, uint8_t, int, int> cases[] = {
        {Pen, 6, 1080, 6}, {Pen, 6, 2160, 12}, {Pen, 1, 1080, 2}, {Highlight, 6, 1080, 24}, {Highlight, 1, 1080, 14}};
    for (const auto& [kind, width, height, pixels] : cases) {
        EXPECT_THAT(shapes_of({.points{BOTTOM_RIGHT}, .kind = kind, .width = width}, {-100, 50, 100, height}),
                    ElementsAre(shape::Polyline{{{99, height - 1}, {100, height - 1}}, {RED, pixels}}));
    }
}

TEST(DrawingScene, EachKindHasItsShapes) {
    const shape::Pen pen{RED, 6};
    EXPECT_THAT(shapes_of({.points{BOTTOM_RIGHT, {9, 9}, TOP_LEFT}, .kind = Box, .width = 6}),
                ElementsAre(shape::Box{{0, 0, 1919, 1079}, pen}));
    EXPECT_THAT(shapes_of({.points{TOP_LEFT, {RemotePoint::MAX, 0}}, .kind = Arrow, .width = 6}),
                ElementsAre(shape::Polyline{{{0, 0}, {1919, 0}}, pen},
                            shape::Polygon{{{1919, 0}, {1887, -15}, {1887, 15}}, pen}));
    EXPECT_THAT(shapes_of({.kind = Laser, .width = 6}),
                ElementsAre(shape::Ellipse{.bounds{-30, -30, 60, 60}, .fill = Rgb{246, 185, 185}},
                            shape::Ellipse{.bounds{-15, -15, 30, 30}, .fill = RED}));
    EXPECT_THAT(shapes_of({.text = "7", .kind = StepNumber, .colour = 1, .width = 6}),
                ElementsAre(shape::Ellipse{{-32, -32, 64, 64}, shape::Pen{{255, 255, 255}, 2}, ANNOT_PALETTE[1]},
                            shape::Label{"7", {-32, -32, 64, 64}, 41, {20, 20, 20}, true}));
    EXPECT_THAT(shapes_of({.text = "1 هنا", .kind = Text, .width = 6}),
                ElementsAre(shape::Label{"1 هنا", FULL_HD, 43, RED, false, platform::ReadingOrder::RightToLeft}));

    for (const AnnotKind kind : {Pen, Line, Arrow, Box, Circle, Highlight, AnnotKind{9}}) {
        EXPECT_TRUE(shapes_of({.kind = kind}).empty());
    }
    EXPECT_TRUE(shapes_of({.kind = Laser}, {0, 0, 1920, 0}).empty());
}

bool overlay_shows(Rect area, size_t shapes) {
    return test::eventually([&] {
        const auto scene = fakes::overlay_scene().load();
        return scene.area == area && scene.opaque.size() == shapes;
    });
}

TEST(DrawOverlay, FollowsTheSharedAreaAndExpiresItemsByItself) {
    constexpr Rect SECOND_MONITOR{1920, 0, 1280, 720};
    apply_draw_stroke(FULL_HD, {.kind = draw_kind::START});
    apply_annot_payload(SECOND_MONITOR, encode_annot_op(AnnotRemove{999}));
    apply_draw_stroke(SECOND_MONITOR, {.kind = draw_kind::FADE_OFF});
    apply_draw_stroke(FULL_HD, {.kind = draw_kind::START});
    EXPECT_TRUE(overlay_shows(FULL_HD, 2));

    apply_annot_payload(SECOND_MONITOR, encode_annot_op(AnnotPut{{.id = 999, .kind = Laser}}));
    apply_draw_stroke(SECOND_MONITOR, {.kind = draw_kind::START});
    EXPECT_TRUE(overlay_shows(SECOND_MONITOR, 1));
    clear_draw_overlay();
    EXPECT_TRUE(overlay_shows(SECOND_MONITOR, 0));
}

}  // namespace
}  // namespace tulm
