#include "viewer/receive_loop.h"

#include <gmock/gmock.h>

#include "core/wallpaper_store.h"
#include "fakes/files.h"
#include "fakes/system.h"
#include "media/jpeg.h"
#include "support/pictures.h"
#include "viewer_fixture.h"

namespace tulm::test {
namespace {

using ReceiveLoop = ViewerTest;

TEST_F(ReceiveLoop, AcknowledgesEveryPictureEvenOneThatIsLost) {
    open();
    const Tile red{.jpeg = must(encode_jpeg(RgbaFrame::filled({16, 16}, RED), 90))};
    host.send({Tiles{16, 16, {red}}});
    EXPECT_EQ(host.read_until("Ack"), "");
    EXPECT_TRUE(is_near(app->session.state->canvas.lock()->picture.at(8, 8), RED));

    host.send({Tiles{16, 16, {Tile{.jpeg = noise(50)}}}, Video{16, 16, noise(3)}});
    EXPECT_EQ(host.read_until("Ack"), "");
    EXPECT_EQ(host.read_until("Ack"), "control 10");
    EXPECT_THAT(fakes::system().lock()->error_output, testing::StartsWith("bad image: "));
    EXPECT_EQ(sent(), "");
}

TEST_F(ReceiveLoop, NotesEachFeatureThatTheHostAnnounces) {
    open();
    const std::pair<ControlCmd, bool PeerStatus::*> features[]{
        {ControlCmd::AcceptsStrokes, &PeerStatus::peer_draw},
        {ControlCmd::RunsCommands, &PeerStatus::peer_commands},
        {ControlCmd::TakesCommandInput, &PeerStatus::peer_draw_colours},
        {ControlCmd::ShowsAnnotations, &PeerStatus::peer_annotations},
        {ControlCmd::TakesCalls, &PeerStatus::peer_voice}};
    for (const auto& [announcement, flag] : features) {
        EXPECT_FALSE(app->peer.*flag);
        receive({Control{announcement}});
        EXPECT_TRUE(app->peer.*flag);
    }

    EXPECT_EQ(receive({Monitors{0, 3}, Control{ControlCmd{99}}, Key{65, true}, Voice{noise(164)}}), "");
    EXPECT_EQ(std::pair(app->peer.monitors.count, app->peer.monitors.current), std::pair(uint8_t{1}, uint8_t{3}));
    EXPECT_TRUE(app->peer.connected);
}

TEST_F(ReceiveLoop, KeepsChatFilesAndTheWallpaper) {
    open();
    receive({Chat{"hello"}, Wallpaper{{0xFF, 0xD8, 'w'}}, FileStart{1, 1, "first.txt"}, FileData{1, {'1'}}, FileEnd{1},
             FileStart{2, 0, "desktop/second.txt"}, FileEnd{2}});

    const SessionFeed feed = app->feed->load();
    const Path folder = root / "user/Downloads/OSKA TULM";
    EXPECT_EQ(feed.chat, (std::vector<ChatLine>{{false, "hello"}}));
    EXPECT_EQ(feed.changes, 1);
    EXPECT_EQ(feed.events, (std::vector{folder / "first.txt", folder / "second.txt"}));
    EXPECT_EQ(read_text(wallpaper_path(PEER_ID)), "\xFF\xD8w");

    EXPECT_EQ(notice(), "File received: second.txt");
    advance(6s);
    EXPECT_EQ(notice(), "(none)");
}

TEST_F(ReceiveLoop, AFileIsAnnouncedAlsoWhenTheFeedHasForgottenTheOldest) {
    open();
    for (size_t file = 0; file < FEED_HISTORY; ++file) app->feed->lock()->add_event(root / "old.txt");
    advance();
    receive({FileStart{1, 0, "new.txt"}, FileEnd{1}});
    EXPECT_EQ(notice(), "File received: new.txt");
    EXPECT_EQ(app->feed->load().events.size(), FEED_HISTORY);
}

TEST_F(ReceiveLoop, AFileThatCannotBeSavedIsShownInRedLeavesNothingAndTheSessionGoesOn) {
    open();
    const Path folder = root / "user/Downloads/OSKA TULM";
    {
        const fakes::FileFault full(fakes::FileOperation::Write, "big");
        receive({FileStart{1, 3, "big.bin"}, FileData{1, {'a'}}, FileData{1, {'b', 'c'}}, FileEnd{1}});
    }
    EXPECT_THAT(notice(), testing::StartsWith("big.bin: could not save the file: "));
    EXPECT_EQ(app->notice->tone, Notice::Tone::Error);
    EXPECT_EQ(read_text(folder / "big.bin"), "(missing)");

    receive({FileStart{2, 5, "after.txt"}, FileData{2, to_bytes(as_bytes("whole"))}, FileEnd{2}});
    EXPECT_EQ(notice(), "File received: after.txt");
    EXPECT_EQ(app->feed->load().events, (std::vector{folder / "after.txt"}));
    EXPECT_EQ(read_text(folder / "after.txt"), "whole");
    EXPECT_TRUE(app->peer.connected);
}

}  // namespace
}  // namespace tulm::test
