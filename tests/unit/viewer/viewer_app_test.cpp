#include "viewer/viewer_app.h"

#include <atomic>

#include <gmock/gmock.h>

#include "core/known_devices.h"
#include "core/wallpaper_store.h"
#include "fakes/clipboard.h"
#include "fakes/keyboard_hook.h"
#include "viewer/actions.h"
#include "viewer_fixture.h"

namespace tulm::test {
namespace {

using Verdict = KnownDeviceCheck::Verdict;
using Viewer = ViewerTest;

constexpr const char* OTHER_FINGERPRINT = "1111-2222-3333-4444";
constexpr const char* OPENING_REQUESTS = "control 9; control 11; control 16; control 20";
constexpr ReconnectTimes AT_ONCE{.first_wait = 0s, .retry_wait = 1ms};

bool shows_nothing(const SessionFeed& feed) {
    return feed.chat.empty() && feed.events.empty() && !feed.receiving && feed.changes == 0;
}

std::optional<std::string> clipboard_text() {
    return fakes::clipboard().lock()->text;
}

TEST_F(Viewer, AnOldHostIsSentNothingNewAndTheUserIsToldWhy) {
    fakes::clipboard().store({});
    EXPECT_EQ(open({.extras = false}), "");
    hide_remote_screen(*app, true);
    choose_quality(*app, QualityLevel::Best);
    queue_files_to_send(*app, {{Path("a.txt")}});
    receive({Clipboard{"from the host"}});
    EXPECT_EQ(sent(), "");
    EXPECT_EQ(clipboard_text(), std::nullopt);
    EXPECT_TRUE(app->controls.blank_remote && app->files.files_to_send.empty());

    open({.extras = false});
    advance(25s);
    EXPECT_EQ(notice(), app->text(TextKey::PeerNeedsUpdate));
    advance(1s);
    EXPECT_EQ(notice(), "(none)");
}

TEST_F(Viewer, LosingTheInputPermissionForcesViewOnlyWhichThenStays) {
    EXPECT_EQ(open(), OPENING_REQUESTS);
    receive({Perms{{0x1FE}}});
    receive({Perms{}});
    forward_pointer(*app, {{move(110, 10), press(110, 10)}}, LAYOUT);
    EXPECT_EQ(sent(), "");

    app->controls.view_only = false;
    forward_pointer(*app, {{move(110, 10)}}, LAYOUT);
    EXPECT_EQ(sent(), "move 1000,1000");
}

TEST_F(Viewer, AChangedIdentityWarnsAndKeepsTheClipboardPrivateUntilItIsTrusted) {
    open();
    EXPECT_FALSE(app->identity_warning);
    open({.fingerprint = OTHER_FINGERPRINT});
    EXPECT_EQ(app->identity_warning, FINGERPRINT);
    EXPECT_EQ(check_known_device(PEER_ID, FINGERPRINT).verdict, Verdict::Same);

    fakes::clipboard().store({.text = "secret"});
    receive({Clipboard{"planted"}});
    EXPECT_EQ(clipboard_text(), "secret");

    trust_peer_identity(*app);
    EXPECT_EQ(check_known_device(PEER_ID, OTHER_FINGERPRINT).verdict, Verdict::Same);
    fakes::clipboard().store({.text = "copied later"});
    EXPECT_EQ(next_message<Clipboard>(host.reader()).text, "copied later");
    receive({Clipboard{"welcome"}});
    EXPECT_EQ(clipboard_text(), "welcome");
}

TEST_F(Viewer, AChangedIdentityHoldsBackChatFilesAndWallpaperUntilItIsTrusted) {
    open();
    open({.fingerprint = OTHER_FINGERPRINT});
    const Path inbox = root / "user/Downloads/OSKA TULM";
    const Messages kept{Chat{"hello"}, FileStart{1, 1, "a.txt"}, FileData{1, {'1'}}, FileEnd{1},
                        Wallpaper{{0xFF, 0xD8, 'w'}}};
    receive(kept);
    EXPECT_TRUE(shows_nothing(app->feed->load()));
    EXPECT_EQ(read_text(inbox / "a.txt"), "(missing)");
    EXPECT_EQ(read_text(wallpaper_path(PEER_ID)), "(missing)");

    trust_peer_identity(*app);
    ASSERT_TRUE(advance_until([&] { return !app->feed->load().events.empty(); }));
    receive({Chat{"after"}});
    const SessionFeed feed = app->feed->load();
    EXPECT_EQ(feed.chat, (std::vector<ChatLine>{{false, "hello"}, {false, "after"}}));
    EXPECT_EQ(feed.events, std::vector{inbox / "a.txt"});
    EXPECT_EQ(read_text(inbox / "a.txt"), "1");
    EXPECT_EQ(read_text(wallpaper_path(PEER_ID)), "\xFF\xD8w");
}

TEST_F(Viewer, DisconnectingAtTheWarningKeepsNothingOfTheHost) {
    open();
    open({.fingerprint = OTHER_FINGERPRINT});
    const Path inbox = root / "user/Downloads/OSKA TULM";
    receive({Chat{"hello"}, FileStart{1, 1, "a.txt"}, FileData{1, {'1'}}, FileEnd{1}, Wallpaper{{0xFF, 0xD8, 'w'}}});

    const std::jthread far_end([&] {
        // More than is held back: the rest waits in the connection until the answer.
        host.send({FileStart{2, 0, "big"}});
        for (int i = 0; i < 3; ++i) host.send({FileData{2, Bytes(8 * 1024 * 1024)}});
        host.send({FileEnd{2}, Chat{"bye"}});
        EXPECT_EQ(host.read_to_end(), "");
        host.hang_up();
    });
    viewer_on_exit(*app);
    ASSERT_TRUE(advance_until([&] { return !app->peer.connected; }));
    EXPECT_TRUE(shows_nothing(app->feed->load()));
    EXPECT_FALSE(std::filesystem::exists(inbox));
    EXPECT_EQ(read_text(wallpaper_path(PEER_ID)), "(missing)");
    EXPECT_EQ(check_known_device(PEER_ID, FINGERPRINT).verdict, Verdict::Same);
}

TEST_F(Viewer, AMissingIdentityWarnsOnlyForAPcThatUsedToProveOne) {
    open({.fingerprint = std::nullopt});
    EXPECT_FALSE(app->identity_warning);
    open();
    EXPECT_FALSE(app->identity_warning);

    open({.fingerprint = std::nullopt});
    EXPECT_EQ(app->identity_warning, FINGERPRINT);
    trust_peer_identity(*app);
    EXPECT_FALSE(app->identity_warning);
    EXPECT_EQ(check_known_device(PEER_ID, FINGERPRINT).verdict, Verdict::Same);
}

TEST_F(Viewer, ALostSessionEndsAndThreeSecondsLaterSavesTheRecordingAndCloses) {
    open();
    restart_remote_pc(*app);
    toggle_recording(*app);
    advance(300s);
    lose_connection();
    EXPECT_TRUE(app->life.ended_at && !app->life.reconnection);

    advance(2999ms);
    EXPECT_TRUE(app->recording.recorder && !should_close(*app));
    advance(1ms);
    EXPECT_TRUE(!app->recording.recorder && should_close(*app));
    EXPECT_THAT(notice(), testing::StartsWith("Saved in: "));
}

TEST_F(Viewer, ARestartedPcIsReconnectedAndStartsAfresh) {
    PlayedHost restarted;
    const auto attempts = std::make_shared<Channel<Result<ViewerSession>>>();
    open({}, {.connect_again = [attempts] { return *attempts->receive(); }, .reconnect_times = AT_ONCE});
    hide_remote_screen(*app, true);
    block_remote_input(*app, true);
    choose_quality(*app, QualityLevel::Best);
    run_command(*app);
    receive({Chat{"before"}, Control{ControlCmd::RunsCommands}});
    restart_remote_pc(*app);
    EXPECT_THAT(sent(), testing::EndsWith("control 5"));
    advance(299s);
    lose_connection();
    EXPECT_TRUE(app->life.reconnection && !app->life.ended_at);

    attempts->send(fail("not up yet"));
    attempts->send(restarted.admit({.fingerprint = OTHER_FINGERPRINT}));
    ASSERT_TRUE(advance_until([&] { return app->peer.connected; }));
    host = std::move(restarted);
    EXPECT_EQ(sent(), fmt::format("{}; {}", OPENING_REQUESTS, debug_text(Quality{QualityLevel::Best})));
    EXPECT_FALSE(app->controls.blank_remote || app->controls.input_locked || app->peer.peer_commands);
    EXPECT_FALSE(app->session.state->script_output.lock()->script_running());
    EXPECT_EQ(app->identity_warning, FINGERPRINT);
    EXPECT_EQ(app->feed->lock()->chat.size(), 1);

    lose_connection();
    EXPECT_TRUE(app->life.ended_at) << "one confirmation is good for one restart";
}

TEST_F(Viewer, APcThatDoesNotComeBackEndsTheSession) {
    ReconnectTimes times = AT_ONCE;
    times.give_up_after = 20ms;
    open({}, {.connect_again = [] { return fail("still down"); }, .reconnect_times = times});
    restart_remote_pc(*app);
    lose_connection();
    EXPECT_TRUE(advance_until([&] { return app->life.ended_at && !app->life.reconnection; }));
}

TEST_F(Viewer, ClosingLeavesTheRemotePcUsable) {
    open();
    hide_remote_screen(*app, true);
    block_remote_input(*app, true);
    app->keys.set_key_capture(Capture::AllKeys);
    fakes::offer_key({.vk = 0xA0, .down = true, .own_window_in_front = true});
    EXPECT_EQ(sent(), "control 3; control 7; +A0");

    const std::jthread far_end([&] {
        EXPECT_EQ(host.read_to_end(), "-A0; control 4; control 8");
        host.hang_up();
    });
    viewer_on_exit(*app);
}

TEST_F(Viewer, AHostThatStopsReadingHoldsUpNeitherAFrameNorTheClose) {
    open();
    for (int i = 0; i < 16; ++i) app->send_feature(Annot{Bytes(1024 * 1024)});
    forward_pointer(*app, {{move(110, 10)}}, LAYOUT);
    advance();
    viewer_on_exit(*app);
    EXPECT_TRUE(advance_until([&] { return !app->peer.connected; }));
}

}  // namespace
}  // namespace tulm::test
