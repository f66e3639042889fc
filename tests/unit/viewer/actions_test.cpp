#include "viewer/actions.h"

#include <gmock/gmock.h>

#include "core/whole_file.h"
#include "fakes/audio.h"
#include "support/pictures.h"
#include "support/ui_driver.h"
#include "viewer/window/panels.h"
#include "viewer_fixture.h"

namespace tulm::test {
namespace {

using Actions = ViewerTest;

TEST_F(Actions, AChatLineIsTrimmedAndABlankOneStaysInTheField) {
    open();
    for (const char* typed : {"  hello ", " "}) {
        app->chat_input.text = typed;
        send_chat_line(*app);
    }
    EXPECT_EQ(sent(), describe(Chat{"hello"}));
    EXPECT_EQ(app->feed->lock()->chat, (std::vector<ChatLine>{{true, "hello"}}));
    EXPECT_EQ(app->chat_input.text, " ");
}

TEST_F(Actions, FilesWaitForADestinationWhichIsOfferedFirstNextTime) {
    open();
    write_text(root / "a.txt", "content");
    queue_files_to_send(*app, {{root / "a.txt"}});
    send_queued_files(*app, Destination::Documents);
    EXPECT_EQ(next_message<FileStart>(host.reader()).name, "documents/a.txt");
    (void)next_message<FileEnd>(host.reader());
    EXPECT_EQ(destination_choices(app->files.last_destination),
              (std::array{Destination::Documents, Destination::Desktop, Destination::Downloads}));

    receive({Perms{{0x1FD}}});
    queue_files_to_send(*app, {{root / "a.txt"}});
    EXPECT_TRUE(app->files.files_to_send.empty());

    EXPECT_EQ(file_list_line(std::vector<Path>{"x/a", "b", "c"}), "a، b، c");
    EXPECT_EQ(file_list_line(std::vector<Path>{"a", "b", "c", "d", "e"}), "a، b، c (+2)");
}

TEST_F(Actions, ClosingTheCommandDialogStopsOnlyACommandThatRuns) {
    open();
    close_run_dialog(*app);
    app->command = {.shell = Shell::Cmd, .command_text = "pause"};
    run_command(*app);
    close_run_dialog(*app);
    EXPECT_EQ(sent(), transcript({RunScript{1, Shell::Cmd, "pause"}, ScriptInput{1, true, ""}}));

    receive({ScriptOutput{.id = 1, .done = true}});
    close_run_dialog(*app);
    EXPECT_EQ(sent(), "");
}

TEST_F(Actions, TheCommandDialogIsRedrawnOftenWhileItsCommandRuns) {
    open();
    UiDriver user;
    user.show([&](ui::Ui& ui) { run_command_window(*app, ui); });
    const auto gap = [&] { return user.next_frame - user.now; };
    EXPECT_GT(gap(), 200ms);

    app->command.command_text = "pause";
    run_command(*app);
    user.run();
    EXPECT_LE(gap(), 200ms);

    receive({ScriptOutput{.id = 1, .done = true}});
    user.pass(1s);
    EXPECT_GT(gap(), 200ms);
}

TEST_F(Actions, EitherSideEndsACallAndTheUserHearsOfARefusalOnce) {
    fakes::sound().store({.has_microphone = false});
    open();
    const auto in_call = [&] { return app->session.state->voice.lock()->has_value(); };
    toggle_voice_call(*app);
    EXPECT_TRUE(in_call());
    EXPECT_EQ(notice(), app->text(TextKey::NoMicrophone));
    toggle_voice_call(*app);
    EXPECT_FALSE(in_call());
    EXPECT_EQ(sent(), "control 18; control 19");

    toggle_voice_call(*app);
    receive({Control{ControlCmd::CallStop}});
    EXPECT_FALSE(in_call());
    EXPECT_EQ(notice(), app->text(TextKey::CallDeclined));
    advance(6s);
    EXPECT_EQ(notice(), "(none)");
}

TEST_F(Actions, ARecordingTakesFivePicturesASecondAndSaysWhenItIsFull) {
    constexpr size_t FRAME_COUNT_OFFSET = 48;
    open();
    toggle_recording(*app);
    for (int i = 0; i < 20; ++i) {
        advance(50ms);
        record_picture(*app, flag_picture({16, 16}));
    }
    const Bytes file = must(read_file(must(app->recording.recorder->stop_recording()).path));
    EXPECT_EQ(file.at(FRAME_COUNT_OFFSET), 5);

    app->recording.recorder = must(start_recording(300));
    advance(1s);
    record_picture(*app, flag_picture({16, 16}));
    ASSERT_TRUE(advance_until([&] { return !app->recording.recorder; }));
    EXPECT_THAT(notice(), testing::StartsWith(std::string(app->text(TextKey::RecordingFull))));
}

}  // namespace
}  // namespace tulm::test
