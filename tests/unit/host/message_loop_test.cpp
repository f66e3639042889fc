#include "host/message_loop.h"

#include <gmock/gmock.h>

#include "core/i18n.h"
#include "fakes/audio.h"
#include "fakes/injection.h"
#include "fakes/question_box.h"
#include "fakes/user_profile.h"
#include "support/connections.h"
#include "support/fresh_pc.h"

namespace tulm {
namespace {

using namespace test;
using testing::ElementsAre;
using testing::IsEmpty;

using Messages = std::vector<SessionMessage>;

Messages controls(std::initializer_list<uint8_t> commands) {
    Messages messages;
    for (const uint8_t command : commands) messages.emplace_back(Control{ControlCmd{command}});
    return messages;
}

TEST(Permissions, EachBitGuardsExactlyItsMessages) {
    const std::pair<uint16_t, Messages> needs[] = {
        {0x001, {MouseMove{}, MouseButton{}, Wheel{}, Key{}}},
        {0x001, controls({1, 6})},
        {0x002, {FileStart{}, FileData{}, FileEnd{}}},
        {0x004, {Clipboard{}}},
        {0x008, {Chat{}}},
        {0x010, {Draw{}, Annot{}}},
        {0x020, {RunScript{}, ScriptInput{}}},
        {0x040, {Voice{}, Control{ControlCmd{18}}}},
        {0x080, controls({2, 3, 7})},
        {0x100, controls({5})},
        {0, controls({0, 4, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 19, 20, 21, 255})},
        {0, {Hello{}, HelloOk{}, Declined{}, Tiles{}, Ack{}, Monitors{}, SelectMonitor{}, ScriptOutput{}, Quality{}}},
        {0, {Video{}, Perms{}, Wallpaper{}}},
    };
    for (const auto& [bit, messages] : needs) {
        for (const SessionMessage& message : messages) {
            for (uint16_t bits = 0; bits <= PermissionBits::ALL; ++bits) {
                ASSERT_EQ(is_permitted(message, {bits}), (bits & bit) == bit) << debug_text(message) << " " << bits;
            }
        }
    }
}

class MessageLoop : public FreshPc {
protected:
    MessageLoop() {
        fakes::injected().store({});
        fakes::sound().store({});
    }

    ~MessageLoop() override { channels.streams.viewer.shutdown(); }

    void start(uint16_t perms = PermissionBits::ALL) {
        session.perms = {perms};
        loop = std::jthread([this] { host_session_loop(session, channels.host.reader); });
    }

    /// Returns once the loop has carried them out, with what the host has sent until then.
    std::vector<std::string> send(const Messages& messages) {
        for (const SessionMessage& message : messages) must(channels.viewer.writer.send(message));
        must(channels.viewer.writer.send(Control{ControlCmd::QueryPermissions}));
        std::vector<std::string> answers;
        for (SessionMessage answer; !std::holds_alternative<Perms>(answer = next());) {
            answers.push_back(debug_text(answer));
        }
        if (session.perms.allows(Permission::Voice)) {
            EXPECT_EQ(debug_text(next()), "Control { cmd: 17 }");
        }
        return answers;
    }

    SessionMessage next() { return must(channels.viewer.reader.read_message(patiently())); }

    void hang_up() {
        channels.streams.viewer.finish_writing();
        loop.join();
    }

    static bool has_open_sound_devices(int count) {
        return fakes::sound().wait([&](const fakes::Sound& sound) { return sound.open_devices == count; }, patiently());
    }

    static void call_is_asked_about() {
        EXPECT_EQ(fakes::question_boxes().shown.receive(patiently()),
                  ui_text(Language::English, TextKey::VoiceCallQuestion));
    }

    ChannelPair channels;
    HostSession session{.sender = share_sender(std::move(channels.host.writer)), .feed = make_feed()};
    std::jthread loop;
};

TEST_F(MessageLoop, InputIsReplayedAndWhatIsStillHeldIsReleasedAtTheEnd) {
    session.settings.shared_rect.store({-1920, 0, 1920, 1080});
    start();
    send({MouseMove{65535, 0}, Wheel{-120}, MouseButton{Button{3}, true}, MouseButton{Button::Left, true},
          MouseButton{Button::Left, false}, MouseButton{Button::Right, true}, Key{'A', true}, Key{'A', true},
          Key{163, true}, Key{0x10, true}, Control{ControlCmd::TaskManager}, Control{ControlCmd::WindowsKey},
          Control{ControlCmd::LockPc}});
    EXPECT_THAT(
        fakes::injected().exchange({}),
        ElementsAre("move 32759 0", "wheel -120", "left down", "left up", "right down", "key 65 down", "key 65 down",
                    "extended key 163 down", "key 16 down", "key 17 down", "key 16 down", "key 27 down", "key 27 up",
                    "key 16 up", "key 17 up", "extended key 91 down", "extended key 91 up", "lock"));
    // Each press, release, key and wheel turn, but not a move: the capture loop looks soon after them.
    EXPECT_EQ(session.settings.input.load().count, 9u);
    hang_up();
    EXPECT_THAT(fakes::injected().load(), ElementsAre("key 65 up", "extended key 163 up", "right up"));
    EXPECT_TRUE(session.end.stop_requested());
    EXPECT_EQ(console_output(), "viewer input ended: failed to fill whole buffer\n");
}

TEST_F(MessageLoop, WithoutPermissionsOnlyThePictureCanBeSteered) {
    start(0);
    EXPECT_THAT(send({Key{'A', true}, Chat{"hello"}, FileStart{1, 0, "a.txt"}, FileEnd{1}, RunScript{1, {}, "dir"},
                      Control{ControlCmd::LockPc}, Control{ControlCmd::Restart}, Control{ControlCmd::CallStart},
                      Control{ControlCmd::QueryFeatures}, SelectMonitor{7}, Quality{QualityLevel{7}},
                      Control{ControlCmd::VideoOn}, Control{ControlCmd::RequestKeyFrame}}),
                IsEmpty());
    EXPECT_THAT(fakes::injected().load(), IsEmpty());
    EXPECT_EQ(session.settings.input.load().count, 0u);
    EXPECT_THAT(session.feed->load().chat, IsEmpty());
    EXPECT_THAT(session.feed->load().events, IsEmpty());
    EXPECT_EQ(console_output(), "");
    EXPECT_EQ(session.settings.selection, 7);
    EXPECT_EQ(session.settings.quality, QualityLevel::Best);
    EXPECT_TRUE(session.settings.video && session.settings.key_frame_request);

    must(channels.viewer.writer.send(Control{ControlCmd::RequestWallpaper}));
    EXPECT_THAT(next_message<Wallpaper>(channels.viewer.reader).jpeg, testing::Not(IsEmpty()));
}

TEST_F(MessageLoop, AWallpaperThatIsAskedForAgainWhileItIsMadeIsMadeOnce) {
    start();
    send({});
    const auto holders = session.sender.use_count();
    fakes::wallpaper_held().store(true);
    send({Control{ControlCmd::RequestWallpaper}, Control{ControlCmd::RequestWallpaper}});
    EXPECT_EQ(session.sender.use_count(), holders + 1) << "one thread makes the picture";
    fakes::wallpaper_held().store(false);
    EXPECT_THAT(next_message<Wallpaper>(channels.viewer.reader).jpeg, testing::Not(IsEmpty()));

    must(channels.viewer.writer.send(Control{ControlCmd::RequestWallpaper}));
    EXPECT_THAT(next_message<Wallpaper>(channels.viewer.reader).jpeg, testing::Not(IsEmpty()));
    EXPECT_TRUE(eventually([&] { return session.sender.use_count() == holders; }));
}

TEST_F(MessageLoop, ChatAndFilesReachTheFeedAndOnlyAllowedFeaturesAreOffered) {
    start(0x02A);
    EXPECT_THAT(send({Chat{"hello"}, FileStart{1, 2, "a.txt"}, FileData{1, {'h', 'i'}}, FileEnd{1}, Hello{}, Tiles{},
                      Control{ControlCmd::QueryFeatures}}),
                ElementsAre("Control { cmd: 13 }", "Control { cmd: 14 }"));
    const SessionFeed feed = session.feed->load();
    EXPECT_THAT(feed.chat, ElementsAre(ChatLine{false, "hello"}));
    EXPECT_EQ(feed.changes, 1U);
    EXPECT_EQ(read_text(feed.events.at(0)), "hi");
}

TEST_F(MessageLoop, TheViewerIsHeardAtOnceButHearsOnlyAfterAYes) {
    start();
    send({Control{ControlCmd::CallStart}, Control{ControlCmd::CallStart}, Voice{Bytes(4000)}});
    call_is_asked_about();
    EXPECT_TRUE(fakes::sound().wait([](const fakes::Sound& sound) { return !sound.played.empty(); }, patiently()));
    EXPECT_TRUE(has_open_sound_devices(1));

    fakes::question_boxes().answers.send(true);
    EXPECT_EQ(debug_text(next()), "Control { cmd: 18 }");
    EXPECT_TRUE(has_open_sound_devices(2));
    EXPECT_FALSE(fakes::question_boxes().shown.try_receive());
    hang_up();
    EXPECT_TRUE(has_open_sound_devices(0));
}

TEST_F(MessageLoop, ANoOrAMissingMicrophoneEndsTheCall) {
    start();
    for (const bool answer : {false, true}) {
        fakes::sound().update([&](fakes::Sound& sound) { sound.has_microphone = !answer; });
        send({Control{ControlCmd::CallStart}});
        call_is_asked_about();
        fakes::question_boxes().answers.send(answer);
        EXPECT_EQ(debug_text(next()), "Control { cmd: 19 }");
        EXPECT_TRUE(has_open_sound_devices(0));
    }
}

TEST_F(MessageLoop, AYesAfterTheViewerHasHungUpOpensNothing) {
    start();
    send({Control{ControlCmd::CallStart}, Control{ControlCmd::CallStop}});
    call_is_asked_about();
    const auto holders = session.sender.use_count();
    fakes::question_boxes().answers.send(true);
    EXPECT_TRUE(eventually([&] { return session.sender.use_count() < holders; }));
    EXPECT_THAT(send({}), IsEmpty());
    EXPECT_TRUE(has_open_sound_devices(0));
}

TEST_F(MessageLoop, OneQuestionIsOpenAtATimeHoweverOftenACallIsStartedAndStopped) {
    start();
    send({Control{ControlCmd::CallStart}, Control{ControlCmd::CallStop}});
    call_is_asked_about();
    const auto holders = session.sender.use_count();
    for (int i = 0; i < 3; ++i) {
        EXPECT_THAT(send({Control{ControlCmd::CallStart}, Control{ControlCmd::CallStop}}),
                    ElementsAre("Control { cmd: 19 }"));
    }
    EXPECT_FALSE(fakes::question_boxes().shown.try_receive());
    EXPECT_EQ(session.sender.use_count(), holders);

    // Once it is answered, the next call is asked about again.
    fakes::question_boxes().answers.send(true);
    EXPECT_TRUE(eventually([&] { return session.sender.use_count() < holders; }));
    send({Control{ControlCmd::CallStart}});
    call_is_asked_about();
    fakes::question_boxes().answers.send(false);
    EXPECT_EQ(debug_text(next()), "Control { cmd: 19 }");
}

}  // namespace
}  // namespace tulm
