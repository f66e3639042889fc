#include "ui/ui.h"

#include <thread>

#include <gmock/gmock.h>

#include "support/ui_driver.h"
#include "ui/containers.h"
#include "ui/overlays.h"
#include "ui/shell.h"
#include "ui/widgets.h"

namespace tulm::ui {
namespace {

using testing::ElementsAre;

TEST(Layout, ArabicIsTheMirrorImageFromTheFirstFrameOn) {
    const auto boxes = [](Language language) {
        UiDriver user(language, {400, 300});
        std::vector<Rect> found;
        user.show([&](Ui& ui) {
            found.clear();
            const auto box = [&](Ui& in, Vec2 size) { found.push_back(in.allocate(size)); };
            bar_panel(ui, Edge::Top, {}, 20, [&](Ui& bar) {
                bar.row({.wrap = true}, [&](Ui& row) {
                    box(row, {300, 10});
                    box(row, {50, 30});
                    row.trailing([&](Ui& end) { box(end, {100, 20}); });
                });
            });
            side_panel(ui, Edge::Trailing, {}, 100, [&](Ui& side) { box(side, {FILL_WIDTH, 5}); });
            frame(ui, {.padding = {10, 10}}, [&](Ui& inside) {
                inside.row([&](Ui& row) {
                    row.trailing([&](Ui& end) { box(end, {40, 20}); });
                    box(row, {FILL_WIDTH, 10});
                });
            });
        });
        EXPECT_EQ(user.window.frames_shown, 1);
        return found;
    };
    std::vector expected{Rect::at({0, 10}, {300, 10}),  Rect::at({308, 0}, {50, 30}),  Rect::at({300, 36}, {100, 20}),
                         Rect::at({300, 56}, {100, 5}), Rect::at({250, 66}, {40, 20}), Rect::at({10, 71}, {232, 10})};
    EXPECT_EQ(boxes(Language::English), expected);
    for (Rect& rect : expected) rect = Rect::at({400 - rect.max.x, rect.min.y}, rect.size());
    EXPECT_EQ(boxes(Language::Arabic), expected);
}

class Widgets : public testing::Test {
protected:
    Response named_button(Ui& ui, const std::string& name) { return note(name, button(ui, name)); }

    Response note(const std::string& name, const Response& response) {
        rects[name] = response.rect;
        if (response.clicked) clicks += name;
        return response;
    }

    UiDriver user;
    std::map<std::string, Rect> rects;
    std::string clicks;
};

TEST_F(Widgets, AClickNeedsPressAndReleaseOnTheSameEnabledWidget) {
    std::string first = "a";
    user.show([&](Ui& ui) {
        named_button(ui, first);
        named_button(ui, "b");
        ui.enabled_if(false, [&](Ui& off) { named_button(off, "c"); });
    });
    user.drag(rects["a"].centre(), rects["b"].centre());
    user.click(rects["c"]);
    user.send({ButtonChanged{.position = rects["a"].centre(), .pressed = true}});
    first = "takes its place";
    user.send({ButtonChanged{.position = rects["a"].centre(), .pressed = false}});
    EXPECT_EQ(clicks, "");
    user.click(rects["b"]);
    EXPECT_EQ(clicks, "b");
}

TEST_F(Widgets, KeyboardReachesButtonsUnlessItIsClaimed) {
    bool claimed = false;
    user.show([&](Ui& ui) {
        if (claimed) ui.context().claim_keyboard();
        named_button(ui, "a");
        named_button(ui, "b");
    });
    for (const KeyCode key : {KeyCode::Tab, KeyCode::Tab, KeyCode::Enter, KeyCode::Tab, KeyCode::Space})
        user.press(key);
    claimed = true;
    user.run();
    for (const KeyCode key : {KeyCode::Space, KeyCode::Tab, KeyCode::Enter}) user.press(key);
    EXPECT_EQ(clicks, "ba");
}

TEST_F(Widgets, OnlyTheTopDialogGetsPointerAndKeys) {
    std::string dismissed;
    user.show([&](Ui& ui) {
        for (const std::string name : {"1", "2"}) {
            if (modal(ui, name, 200, [&](Ui& inside) { named_button(inside, name); })) dismissed += name;
        }
        named_button(ui, "under").request_focus();
    });
    user.click(rects["under"]);
    user.click(rects["1"]);
    for (const KeyCode key : {KeyCode::Enter, KeyCode::Tab, KeyCode::Tab, KeyCode::Enter, KeyCode::Escape})
        user.press(key);
    EXPECT_EQ(clicks, "22");
    EXPECT_EQ(dismissed, "22");
}

TEST_F(Widgets, AMenuClosesOnAnItemOrOutsideButNotOnACheckBox) {
    bool open = false;
    bool ticked = false;
    user.show([&](Ui& ui) {
        note("screen", ui.interact(ui.bounds(), Sense::Pointer));
        open = menu(ui, "menu", named_button(ui, "+"), [&](Ui& items) {
            note("i", menu_item(items, "item"));
            note("t", checkbox(items, "tick", ticked));
        });
    });
    user.click(rects["+"]);
    user.click(rects["t"]);
    EXPECT_TRUE(open && ticked);
    user.click(rects["i"]);
    EXPECT_FALSE(open);
    user.click(rects["+"]);
    user.click(Vec2{700, 500});
    EXPECT_FALSE(open);
    EXPECT_EQ(clicks, "+ti+");
}

TEST_F(Widgets, AnAreaGetsItsOwnPointerEventsInOrder) {
    std::vector<size_t> kinds;
    user.show([&](Ui& ui) {
        for (const WindowEvent& event : ui.interact({{0, 0}, {300, 300}}, Sense::Pointer).pointer_events())
            kinds.push_back(event.index());
        named_button(ui, "on top");
    });
    user.click(rects["on top"]);
    user.drag({200, 200}, {900, 900});
    user.move({500, 500});
    const size_t moved = WindowEvent(PointerMoved{}).index();
    const size_t button = WindowEvent(ButtonChanged{}).index();
    EXPECT_THAT(kinds, ElementsAre(moved, button, moved, button));
}

TEST_F(Widgets, AScrollAreaSticksToItsEndUntilScrolledAway) {
    float height = 500;
    Rect content;
    user.show([&](Ui& ui) {
        scroll_area(ui, "log", {.max_height = 100, .stick_to_end = true},
                    [&](Ui& log) { content = log.allocate({10, height}); });
    });
    height = 600;
    user.run();
    EXPECT_EQ(content.max.y, 100);
    user.send({PointerMoved{{50, 50}}, WheelTurned{{0, 2}}});
    height = 700;
    user.run();
    EXPECT_EQ(content.min.y, -400);
    user.drag({795, 50}, {795, -200});
    EXPECT_EQ(content.min.y, 0);
}

TEST_F(Widgets, DrawingSurvivesNewScalesAndLanguages) {
    user.show([&](Ui& ui) {
        image(ui, load_logo(ui.context()), {34, 34});
        label(ui, TextKey::ApprovalWarning, {40});
    });
    for (const Language language : ALL_LANGUAGES) {
        user.window.pixels_per_point += 0.25F;
        user.context.set_language(language);
        user.run();
        EXPECT_EQ(user.context.language(), language);
    }
    EXPECT_TRUE(user.window.textures.empty());
    EXPECT_EQ(user.next_frame, NEVER);
}

/// Wants one frame by a deadline and one by another thread, and then closes.
struct Sleeper : App {
    explicit Sleeper(std::string& to) : log(to) {}

    void update(Ui& ui) override {
        log += "u";
        if (log == "u") ui.context().repaint_after(1ms);
        if (log == "uu") worker = std::jthread(ui.context().repainter());
        if (log == "uuu") ui.context().window().close();
    }
    void on_exit() override { log += "x"; }

    std::string& log;
    std::jthread worker;
};

TEST(Shell, RunsFramesOnRequestAndReportsAFailedStart) {
    std::string log;
    const auto run = [&] {
        return run_window({"", {100, 100}}, Language::English,
                          [&](Context&) { return std::make_unique<Sleeper>(log); });
    };
    EXPECT_TRUE(run());
    fake::window_error.store("no OpenGL");
    EXPECT_EQ(run().error().full_text(), "could not open the window: no OpenGL");
    fake::window_error.store({});
    EXPECT_EQ(log, "uuux");
}

}  // namespace
}  // namespace tulm::ui
