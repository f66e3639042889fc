#include "viewer/annot_tools.h"

#include <gtest/gtest.h>

#include "transcript.h"
#include "viewer/annot_pointer.h"

namespace tulm::test {
namespace {

using platform::PointerButton;

class AnnotTools : public testing::Test {
protected:
    /// One frame. What the tools pass on shows as "Ack".
    std::string frame(const std::vector<platform::WindowEvent>& events, Duration later = LIVE_INTERVAL) {
        now += later;
        expire_annotations(state, now);
        Messages sent;
        for (const auto& event : events)
            append(sent, route_annotation(state, event, LAYOUT, now).value_or(Messages{Ack{}}));
        append(sent, send_live_item(state, now));
        return transcript(sent);
    }

    std::string click(AnnotTool tool, float x, float y) {
        (void)choose_tool(state, tool);
        return frame({press(x, y), release(x, y)});
    }

    std::string drag(AnnotTool tool, Vec2 from, Vec2 to) {
        (void)choose_tool(state, tool);
        return frame({press(from.x, from.y), move(to.x, to.y), release(to.x, to.y)});
    }

    std::string enter_text(std::string text) {
        state.text_entry.value().text = std::move(text);
        return transcript(commit_text_entry(state, now));
    }

    AnnotState state{.enabled = true};
    Instant now = Instant() + 1h;
};

TEST_F(AnnotTools, AShortPressIsAClickOnTheRemotePcAndALongerOneDraws) {
    EXPECT_EQ(drag(AnnotTool::Pen, {110, 10}, {116, 10}), "move 1000,1000; down 0; up 0");
    EXPECT_EQ(click(AnnotTool::Select, 110, 10), "move 1000,1000; down 0; up 0");
    EXPECT_FALSE(state.board.can_undo());
    EXPECT_EQ(drag(AnnotTool::Pen, {110, 10}, {117, 10}), "put 1 1000,1000 1700,1000");
    EXPECT_EQ(frame({move(110, 10), press(110, 10, PointerButton::Secondary), press(50, 10)}), "Ack; Ack");
}

TEST_F(AnnotTools, ADragIsSentLiveButNotTooOftenAndOnceMoreAtItsEnd) {
    state.style = {.colour = 3, .size = 2, .fade = true};
    (void)choose_tool(state, AnnotTool::Arrow);
    EXPECT_EQ(frame({press(110, 10), move(120, 10), move(130, 10)}), "put 1 1000,1000 3000,1000");
    EXPECT_EQ(frame({move(140, 10)}, 39ms), "");
    EXPECT_EQ(frame({}, 1ms), "put 1 1000,1000 4000,1000");
    EXPECT_EQ(frame({move(150, 10), release(150, 10)}, 1ms), "put 1 1000,1000 5000,1000");
    EXPECT_EQ(frame({}), "");

    const AnnotItem& arrow = *state.board.find(1);
    EXPECT_EQ(
        arrow,
        (AnnotItem{.points = arrow.points, .id = 1, .fade = true, .kind = AnnotKind::Arrow, .colour = 3, .width = 11}));
    frame({}, 4s);
    EXPECT_TRUE(state.board.items().empty());
}

TEST_F(AnnotTools, APenLineKeepsEveryNewPointUpToTheLimit) {
    EXPECT_EQ(frame({press(110, 10), move(120, 10), move(120, 10), move(120, 20)}),
              "put 1 1000,1000 2000,1000 2000,2000");
    for (size_t i = 0; i < MAX_ANNOT_POINTS; ++i) (void)route_annotation(state, move(130 + i % 2, 10), LAYOUT, now);
    EXPECT_EQ(state.board.find(1)->points.size(), MAX_ANNOT_POINTS);
}

TEST_F(AnnotTools, StepsCountOnFromTheHighestNumber) {
    EXPECT_EQ(click(AnnotTool::StepNumber, 110, 10), "put 1 1000,1000 '1'");
    add_annot_item(state, AnnotKind::StepNumber, {{}}, "7", now);
    add_annot_item(state, AnnotKind::StepNumber, {{}}, "9a", now);
    add_annot_item(state, AnnotKind::Text, {{}}, "50", now);
    EXPECT_EQ(click(AnnotTool::StepNumber, 110, 10), "put 5 1000,1000 '8'");
}

TEST_F(AnnotTools, SelectTakesTheTopItemWhichCanBeMovedRestyledAndDeleted) {
    drag(AnnotTool::Line, {110, 10}, {210, 10});
    drag(AnnotTool::Line, {110, 10}, {160, 10});
    EXPECT_EQ(transcript(choose_colour(state, 1, now)), "");

    EXPECT_EQ(click(AnnotTool::Select, 140, 15), "");
    EXPECT_EQ(drag(AnnotTool::Select, {140, 10}, {110, 30}), "put 2 0,3000 3000,3000");
    EXPECT_EQ(transcript(choose_colour(state, 4, now)), "put 2 0,3000 3000,3000");
    EXPECT_EQ(transcript(choose_size(state, 0, now)), "put 2 0,3000 3000,3000");
    EXPECT_EQ(std::pair(state.selected_item()->colour, state.selected_item()->width),
              std::pair(uint8_t{4}, uint8_t{3}));
    EXPECT_EQ(transcript(delete_selected(state)), "remove 2");

    for (int step = 0; step < 3; ++step) (void)undo_annotation(state, now);
    EXPECT_EQ(transcript(undo_annotation(state, now)), "clear; put 1 1000,1000 11000,1000; put 2 1000,1000 6000,1000");
}

TEST_F(AnnotTools, UndoReachesBackSixtyChanges) {
    for (size_t i = 0; i < UNDO_DEPTH; ++i) click(AnnotTool::StepNumber, 110, 10);
    EXPECT_EQ(transcript(clear_annotations(state)), "clear");
    while (state.board.can_undo()) (void)undo_annotation(state, now);
    EXPECT_EQ(state.board.items().size(), 1);
}

TEST_F(AnnotTools, TextIsTypedEditedAndEmptied) {
    click(AnnotTool::Text, 110, 10);
    EXPECT_EQ(enter_text(" \r\n"), "");
    click(AnnotTool::Text, 110, 10);
    EXPECT_EQ(enter_text(" a\nb \r\n"), "put 1 1000,1000 ' a\nb'");

    click(AnnotTool::Select, 112, 12);
    EXPECT_FALSE(state.text_entry);
    click(AnnotTool::Select, 112, 12);
    EXPECT_EQ(state.text_entry.value().text, " a\nb");
    state.text_entry->text = "c";
    state.text_entry->text_area = ui::Rect{{110, 10}, {200, 50}};
    EXPECT_EQ(frame({move(300, 300), press(150, 20), release(150, 20)}), "");
    EXPECT_EQ(frame({press(300, 300, PointerButton::Secondary)}), "put 1 1000,1000 'c'");

    edit_text(state, *state.selected_item());
    EXPECT_EQ(enter_text(""), "remove 1");
}

TEST_F(AnnotTools, TheLaserIsOneDotThatLeavesNoHistory) {
    (void)choose_tool(state, AnnotTool::Laser);
    EXPECT_EQ(frame({move(110, 10), move(120, 10), press(120, 10)}), "Ack; put 1 2000,1000");
    EXPECT_FALSE(state.board.has_drawings() || state.board.can_undo());
    EXPECT_EQ(frame({move(130, 10)}, 1500ms), "put 2 3000,1000");
    EXPECT_EQ(frame({move(140, 10), platform::PointerLeft{}}), "remove 2");
    frame({move(130, 10)});
    EXPECT_EQ(transcript(choose_tool(state, AnnotTool::Pen)), "remove 3");
}

TEST_F(AnnotTools, ARightClickOrEscapeEndsTheZoom) {
    const platform::KeyChanged escape{platform::KeyCode::Escape, true};
    for (const platform::WindowEvent& way_out : {press(200, 200, PointerButton::Secondary), {escape}}) {
        EXPECT_EQ(drag(AnnotTool::Zoom, {300, 300}, {200, 200}), "");
        EXPECT_TRUE(escape_ends_zoom(state));
        EXPECT_EQ(frame({way_out}), "");
        EXPECT_FALSE(state.zoom);
    }
}

}  // namespace
}  // namespace tulm::test
