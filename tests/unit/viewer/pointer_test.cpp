#include "viewer/pointer.h"

#include <gtest/gtest.h>

#include "transcript.h"

namespace tulm::test {
namespace {

using platform::PointerButton;
using platform::WheelTurned;
using Events = std::vector<platform::WindowEvent>;

TEST(PictureLayout, FitsThePictureAndMapsItsEdgesToTheEndsOfTheRange) {
    const PictureLayout layout = lay_out_picture({{0, 50}, {1000, 350}}, {200, 100}, std::nullopt);
    EXPECT_EQ(layout.picture_area, (ui::Rect{{200, 50}, {800, 350}}));
    EXPECT_EQ(layout.to_remote_point({200, 350}), (RemotePoint{0, 65535}));
    EXPECT_EQ(layout.to_remote_point({900, -5}), (RemotePoint{65535, 0}));
    EXPECT_EQ(layout.to_remote_point({500, 200}), (RemotePoint{32768, 32768}));
    EXPECT_EQ(PictureLayout{}.to_remote_point({0, 0}), RemotePoint{});
}

TEST(PictureLayout, AZoomKeepsThePicturesShapeAndStaysOnThePicture) {
    const ui::Rect panel{{0, 0}, {800, 400}};
    const auto after_drag = [&](std::optional<Zoom> zoom, ui::Rect frame) {
        return zoom_to_frame(zoom, frame, lay_out_picture(panel, {1600, 800}, zoom));
    };
    const Zoom corner{{0.5F, 0.5F}, {1, 1}};
    EXPECT_EQ(after_drag({}, {{400, 360}, {900, 400}}), corner);
    EXPECT_EQ(after_drag(corner, {{0, 0}, {400, 200}}), (Zoom{{0.5F, 0.5F}, {0.75F, 0.75F}}));
    EXPECT_EQ(after_drag(corner, {{0, 0}, {15, 200}}), corner);
    EXPECT_EQ(after_drag({}, {{-10, 100}, {810, 200}}), std::nullopt);
    EXPECT_NEAR(after_drag(corner, {{0, 0}, {21, 21}})->width(), 0.05, 1e-6);

    EXPECT_EQ(lay_out_picture(panel, {1600, 800}, corner).to_remote_point({400, 0}), (RemotePoint{49151, 32768}));
}

TEST(Pointer, FollowsTheMouseOnThePicture) {
    const std::vector<std::pair<Events, std::string>> cases{
        {{move(110, 20), move(110.001F, 20), move(50, 20), move(111, 20)}, "move 1000,2000; move 1100,2000"},
        {{press(50, 20), release(110, 20)}, ""},
        {{press(110, 20), press(110, 20), release(50, 30)}, "move 1000,2000; down 0; move 0,3000; up 0"},
        {{press(100, 0, PointerButton::Secondary), press(100, 0, PointerButton::Middle)},
         "move 0,0; down 1; move 0,0; down 2"},
        {{WheelTurned{{0, 1}}, WheelTurned{{3, 0.004F}}, WheelTurned{{0, -1e9F}}, WheelTurned{{0, 1e9F}}},
         "wheel 120; wheel -32768; wheel 32767"},
    };
    for (const auto& [events, expected] : cases) {
        PointerState pointer;
        Messages sent;
        for (const auto& event : events) append(sent, route_pointer(pointer, event, LAYOUT));
        EXPECT_EQ(transcript(sent), expected);
    }
}

TEST(Pointer, LegacyDrawingMakesStrokesOfDragsAndLetsClicksThrough) {
    LegacyDrawing drawing{.draw_colour = 2};
    PointerState pointer;
    const auto feed = [&](const Events& events, bool coloured) {
        Messages sent;
        for (const auto& event : events) {
            append(sent, route_legacy_drawing(drawing, pointer, event, LAYOUT, coloured).value_or(Messages{Ack{}}));
        }
        return transcript(sent);
    };
    EXPECT_EQ(feed({press(110, 10), move(116, 10), release(116, 10)}, true), "move 1000,1000; down 0; up 0");
    EXPECT_EQ(feed({press(50, 10), release(110, 10)}, true), "");
    EXPECT_EQ(feed({move(110, 10), press(110, 10, PointerButton::Secondary)}, true), "Ack; Ack") << "passed on";
    EXPECT_FALSE(drawing.draw_used);

    EXPECT_EQ(feed({press(110, 10), move(117, 10), move(117, 10), move(112, 10), release(112, 10)}, true),
              "draw 12 1000,1000; draw 1 1700,1000; draw 1 1200,1000");
    EXPECT_EQ(feed({press(110, 10), move(120, 10), release(120, 10)}, false), "draw 0 1000,1000; draw 1 2000,1000");
    EXPECT_TRUE(drawing.draw_used);
}

}  // namespace
}  // namespace tulm::test
