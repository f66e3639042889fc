#include "home/home_window.h"

#include <gmock/gmock.h>

#include "core/data_folder.h"
#include "core/settings.h"
#include "fakes/system.h"
#include "host/host.h"
#include "service/locations.h"
#include "support/fresh_pc.h"
#include "support/ui_driver.h"

namespace tulm {
namespace {

using namespace test;
using platform::Attention;
using testing::ElementsAre;
using testing::HasSubstr;

class HomeWindow : public FreshPc {
protected:
    void open(bool minimized = false) {
        app.emplace(create_home_app(user.context, host, false, minimized));
        user.show([this](ui::Ui& ui) { home_update(*app, ui); });
    }

    void queue_viewer(uint64_t number) {
        host->pending_approvals.lock()->push_back(std::make_shared<ApprovalRequest>(number, "111 222 333"));
    }

    UiDriver user;
    const SharedHost host = start_host_without_lan(0);
    std::optional<HomeApp> app;
};

TEST_F(HomeWindow, OnlyANewViewerWaitingBringsTheWindowForward) {
    open();
    queue_viewer(1);
    user.window.minimised = true;
    user.pass(1s);
    EXPECT_FALSE(user.window.minimised);
    EXPECT_THAT(user.window.attention, ElementsAre(Attention::Critical));

    queue_viewer(2);
    user.pass(1s);
    EXPECT_EQ(user.window.attention.size(), 2U);

    {
        const auto waiting = host->pending_approvals.lock();
        waiting->erase(waiting->begin());
    }
    user.window.minimised = true;
    user.pass(1s);
    EXPECT_TRUE(user.window.minimised);
    EXPECT_EQ(user.window.attention.size(), 2U);
    EXPECT_EQ(app->layout.approvals_seen, 1U);
}

TEST_F(HomeWindow, AFileThatArrivesAsksForABriefLookOnce) {
    open();
    host->session_count = 1;
    host->feed->lock()->add_event(root / "one.txt");
    user.pass(1s);
    user.pass(1s);
    EXPECT_THAT(user.window.attention, ElementsAre(Attention::Brief));
    host->feed->lock()->add_event(root / "two.txt");
    user.pass(1s);
    EXPECT_THAT(user.window.attention, ElementsAre(Attention::Brief, Attention::Brief));
}

TEST_F(HomeWindow, AFileStillAsksForALookWhenTheFeedHasForgottenTheOldest) {
    open();
    host->session_count = 1;
    for (size_t file = 0; file < FEED_HISTORY; ++file) host->feed->lock()->add_event(root / "old.txt");
    user.pass(1s);
    host->feed->lock()->add_event(root / "new.txt");
    user.pass(1s);
    EXPECT_THAT(user.window.attention, ElementsAre(Attention::Brief, Attention::Brief));
}

TEST_F(HomeWindow, AMinimisedStartIsMinimisedOnceAndTheWindowWakesTwiceASecond) {
    open(true);
    EXPECT_TRUE(user.window.minimised);
    EXPECT_LE(user.next_frame, user.now + 500ms);
    user.window.minimised = false;
    user.pass(1s);
    EXPECT_FALSE(user.window.minimised);
}

TEST_F(HomeWindow, AWakeUpsAnswerReplacesTheNotice) {
    open();
    for (const auto& [key, colour] : std::vector<std::pair<uint8_t, ui::Colour>>{
             {120, ui::colours::GREY}, {121, ui::colours::AMBER}, {124, ui::colours::AMBER}}) {
        app->book.wake_notice->store(key);
        user.pass(1s);
        ASSERT_TRUE(app->notice);
        EXPECT_EQ(app->notice->text, ui_text(Language::English, static_cast<TextKey>(key)));
        EXPECT_EQ(app->notice->colour, colour);
        EXPECT_EQ(app->book.wake_notice->load(), NO_WAKE_NOTICE);
    }
}

TEST_F(HomeWindow, TheInstalledCopyTurnsAutostartOnOnceAndOnlyItself) {
    const Path marker = data_dir() / "autostart-default.txt";
    apply_autostart_default();
    EXPECT_FALSE(autostart_enabled());
    EXPECT_FALSE(std::filesystem::exists(marker));

    fakes::system().lock()->program_path = installed_program_path();
    apply_autostart_default();
    EXPECT_TRUE(autostart_enabled());
    EXPECT_EQ(read_text(marker), "1\n");
    EXPECT_THAT(fakes::system().lock()->run_values["OSKA TULM"], HasSubstr("--minimized"));

    EXPECT_TRUE(set_autostart(false));
    apply_autostart_default();
    EXPECT_FALSE(autostart_enabled());
}

}  // namespace
}  // namespace tulm
