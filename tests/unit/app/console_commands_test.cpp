#include <future>

#include <gmock/gmock.h>

#include "app/probe.h"
#include "app/run_command.h"
#include "app/selftest.h"
#include "core/annotations.h"
#include "core/data_folder.h"
#include "core/device_key.h"
#include "core/handshake.h"
#include "core/identity.h"
#include "media/picture_file.h"
#include "media/tiles.h"
#include "platform/system.h"
#include "support/connections.h"
#include "support/fresh_pc.h"

namespace tulm {
namespace {

using namespace test;
using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;

const std::string PASSWORD = "123456";
const std::string OLD_FINGERPRINT = "AAAA-BBBB-CCCC-DDDD";

/// Black on the left quarter, white on the rest.
Tiles picture(Size size) {
    RgbaFrame frame = RgbaFrame::filled(size, {255, 255, 255});
    paste(frame, {}, RgbaFrame::filled({size.width / 4, size.height}, OPAQUE_BLACK));
    return {static_cast<uint32_t>(size.width), static_cast<uint32_t>(size.height),
            must(encode_tiles(frame, changed_tiles(nullptr, frame), 90))};
}

/// The test plays the host, while the command runs on another thread.
class ConsoleCommands : public FreshPc {
protected:
    template <typename Command>
    auto start(Command command, bool extras = true) {
        auto running = std::async(std::launch::async, command, target());
        stream = must(listener.accept());
        auto handshake = must(host_handshake(*stream, [](PasswordKind) { return PASSWORD; }, patiently())).value();
        EXPECT_EQ(handshake.name, format_device_id(must(load_identity()).id));
        if (proves_identity) {
            host.emplace(must(answer_viewer(std::move(handshake), true)).value());
        } else {
            host.emplace(std::move(handshake.channel));
            send(HelloOk{.extras = extras});
        }
        return running;
    }

    std::string target() const { return fmt::format("127.0.0.1:{}", listener.port()); }

    auto start_run(const std::string& script, RunLimits limits = {}, bool extras = true) {
        const auto run = [=](const std::string& target) {
            return run_remote_script(target, PASSWORD, script, Shell::PowerShell, limits);
        };
        return start(run, extras);
    }

    auto start_selftest(const Path& file, SelftestLimits limits) {
        return start([=](const std::string& target) { return run_selftest(target, PASSWORD, file, limits); });
    }

    void send(const SessionMessage& message) { must(host->writer.send(message)); }

    /// All that the command sends until it hangs up.
    std::vector<SessionMessage> rest() {
        std::vector<SessionMessage> messages;
        while (auto message = host->reader.read_message(patiently())) messages.push_back(std::move(*message));
        stream->shutdown();
        return messages;
    }

    std::vector<std::string> rest_as_texts() {
        std::vector<std::string> texts;
        std::ranges::transform(rest(), std::back_inserter(texts), debug_text);
        return texts;
    }

    platform::TcpListener listener = must(platform::TcpListener::bind({"127.0.0.1", 0}));
    std::optional<platform::TcpStream> stream;
    std::optional<SecureChannel> host;
    /// The host answers as a current one does, with the key of this process.
    bool proves_identity = false;
    const std::string fingerprint = device_fingerprint(device_key().public_key());
    const Path known_devices = data_dir() / "known_devices.txt";
};

TEST_F(ConsoleCommands, RunTypesItsInputAndPrintsOnlyItsOwnOutput) {
    platform::set_env_var("OSKATULM_SCRIPT_INPUT", "yes||");
    auto run = start_run("dir", {.input_delay = 1ms});
    send(Control{ControlCmd::AcceptsStrokes});
    send(Control{ControlCmd::RunsCommands});
    send(ScriptOutput{.id = 1, .text = "one\r\n"});
    send(ScriptOutput{.id = 2, .done = true, .text = "another's"});
    send(ScriptOutput{.id = 1, .text = "two"});
    send(ScriptOutput{.id = 1, .done = true, .code = -3, .text = "never shown"});
    const std::string empty_line = debug_text(ScriptInput{.id = 1, .text = "\r\n"});
    EXPECT_THAT(rest_as_texts(),
                ElementsAre("Control { cmd: 11 }", debug_text(RunScript{1, Shell::PowerShell, "dir"}),
                            debug_text(ScriptInput{.id = 1, .text = "yes\r\n"}), empty_line, empty_line));
    EXPECT_EQ(must(run.get()), -3);
    EXPECT_THAT(console_output(), EndsWith("\none\r\ntwo"));
}

TEST_F(ConsoleCommands, RunSaysThatTheSessionEndedWhenTheHostGoesAwayMidway) {
    auto run = start_run("dir");
    send(Control{ControlCmd::RunsCommands});
    send(ScriptOutput{.id = 1, .text = "half"});
    ASSERT_TRUE(host->reader.read_message(patiently()));
    ASSERT_TRUE(host->reader.read_message(patiently()));
    stream->shutdown();
    EXPECT_EQ(error_text(run.get()), "the session ended: failed to fill whole buffer");
    EXPECT_THAT(console_output(), EndsWith("half"));
}

TEST_F(ConsoleCommands, RunSendsNoCommandThatTheHostWouldNotRunAsItIs) {
    constexpr std::string_view TOO_OLD = "OSKA TULM on that PC is too old for commands";
    auto without_extras = start_run(std::string(MAX_SCRIPT_CHARS, 'x'), {}, false);
    EXPECT_THAT(rest_as_texts(), ElementsAre());
    EXPECT_EQ(error_text(without_extras.get()), TOO_OLD);

    auto unanswered = start_run("dir", {.feature_answer = 10ms});
    while (unanswered.wait_for(5ms) != std::future_status::ready) (void)host->writer.send(Ack{});
    EXPECT_EQ(error_text(unanswered.get()), TOO_OLD);

    EXPECT_EQ(error_text(run_remote_script("127.0.0.1:1", PASSWORD, std::string(20001, 'x'), Shell::Cmd)),
              "the command is too long (20001 characters; the limit is 20000)");
}

TEST_F(ConsoleCommands, RunRemembersAPcSeenForTheFirstTimeAndRunsOnItAgain) {
    write_text(known_devices, fmt::format("987654321\t{}\n", OLD_FINGERPRINT));
    const std::string remembered = fmt::format("987654321\t{}\n{}\t{}\n", OLD_FINGERPRINT, target(), fingerprint);
    proves_identity = true;
    for (int time = 0; time < 2; ++time) {
        auto run = start_run("dir");
        send(Control{ControlCmd::RunsCommands});
        send(ScriptOutput{.id = 1, .done = true, .code = 4});
        EXPECT_EQ(must(run.get()), 4);
        EXPECT_EQ(read_text(known_devices), remembered);
    }
}

TEST_F(ConsoleCommands, RunSendsNothingToAPcWhoseIdentityChanged) {
    const std::string stored = fmt::format("{}\t{}\n", target(), OLD_FINGERPRINT);
    for (const bool proves : {true, false}) {
        write_text(known_devices, stored);
        proves_identity = proves;
        auto run = start_run("dir");
        EXPECT_THAT(rest_as_texts(), ElementsAre());
        EXPECT_EQ(error_text(run.get()),
                  "Warning: the device identity changed\n"
                  "This device's fingerprint differs from your last connection. It may be another PC using the same "
                  "ID, or OSKA TULM was reinstalled. Check with the owner before you continue.\n" +
                      OLD_FINGERPRINT + "  →  " + (proves ? fingerprint : ""));
        EXPECT_EQ(read_text(known_devices), stored);
    }
}

TEST_F(ConsoleCommands, ProbeEndsOnTimeWhenNothingArrives) {
    platform::set_env_var("OSKATULM_PROBE_SCREEN", "300");
    auto probe = start([](const std::string& target) { return run_probe(target, PASSWORD, 50ms); });
    EXPECT_THAT(rest_as_texts(), ElementsAre("Control { cmd: 11 }", "Control { cmd: 16 }"));
    must(probe.get());
    EXPECT_THAT(console_output(), EndsWith(" s (0.0/s), 0 tiles, 0.0 KB/s\n"));
}

TEST_F(ConsoleCommands, ProbeDrawsAfterTheFirstPictureAndStopsAtADamagedOne) {
    for (const char* name : {"VIDEO", "SCREEN", "CALL", "ANNOT", "DRAW"}) {
        platform::set_env_var(fmt::format("OSKATULM_PROBE_{}", name), "+2");
    }
    auto probe = start([](const std::string& target) { return run_probe(target, PASSWORD, PATIENCE); });
    send(picture({256, 128}));
    send(picture({256, 128}));
    send(Video{40000, 40000, {1}});
    send(Tiles{256, 128, {{0, 0, 128, 128, {1, 2, 3}}}});

    const std::vector<SessionMessage> sent = rest();
    std::string kinds;
    for (const SessionMessage& message : sent) kinds += debug_text(message).substr(0, 2);
    EXPECT_THAT(kinds, testing::MatchesRegex("CoSeCoCoCo(Vo){10}Ac(An){12}(Dr){78}AcAc"));
    EXPECT_EQ(debug_text(sent.at(1)), "SelectMonitor { index: 2 }");
    EXPECT_EQ(std::get<Voice>(sent.at(5)).data.size(), 164U);
    EXPECT_EQ(decode_annot_op(std::get<Annot>(sent.at(27)).data), AnnotOp(AnnotRemove{10}));
    EXPECT_EQ(debug_text(sent.at(28)), "Draw { x: 41768, y: 32768, kind: 0 }");
    EXPECT_THAT(console_output(), HasSubstr("video picture could not be shown\n"));
    EXPECT_FALSE(probe.get());
}

TEST_F(ConsoleCommands, SelftestSendsItsWholeFileHoweverShortItsPatienceForPictures) {
    platform::set_env_var("OSKATULM_SELFTEST_DEST", "desktop");
    // NOLINTNEXTLINE(bugprone-string-constructor): large on purpose, so that sending it outlasts that patience.
    write_text(root / "a.bin", std::string(20'000'000, 'x'));
    auto selftest = start_selftest(root / "a.bin", {.best_picture = 0s});
    EXPECT_EQ(next_message<FileStart>(host->reader).name, "desktop/a.bin");
    EXPECT_TRUE(std::holds_alternative<FileEnd>(rest().back()));
    must(selftest.get());
    EXPECT_THAT(console_output(), EndsWith("connected (direct)\ndevice fingerprint: (older version, none)\n"));
}

TEST_F(ConsoleCommands, SelftestFailsWithoutItsFileOrItsPicture) {
    auto without_file = start_selftest(root / "a.txt", {.best_picture = 0s});
    EXPECT_THAT(error_text(without_file.get()), testing::StartsWith("could not send the file: "));

    write_text(root / "a.txt", "hello");
    platform::set_env_var("OSKATULM_TEST_SHOT", path_text(root / "shot.png"));
    platform::set_env_var("OSKATULM_TEST_WATCH", "0");
    EXPECT_EQ(error_text(start_selftest(root / "a.txt", {.best_picture = 0s}).get()), "no picture");
}

TEST_F(ConsoleCommands, SelftestSavesAStillScreenThatArrivedBeforeItsWatchBegan) {
    write_text(root / "a.txt", "hello");
    platform::set_env_var("OSKATULM_TEST_SHOT", path_text(root / "shot.png"));
    platform::set_env_var("OSKATULM_TEST_WATCH", "0");
    auto selftest = start_selftest(root / "a.txt", {.best_picture = PATIENCE});
    send(picture({1536, 640}));
    rest();
    must(selftest.get());
    const RgbaFrame shot = must(decode_picture(as_bytes(read_text(root / "shot.png"))));
    EXPECT_EQ(shot.size(), (Size{1536, 640}));
    EXPECT_EQ(shot.at(0, 0), OPAQUE_BLACK);
    EXPECT_EQ(shot.at(1535, 639), (Rgba{255, 255, 255}));
}

TEST_F(ConsoleCommands, SelftestLooksBehindTheBlankScreenAndKeepsThatPicture) {
    write_text(root / "a.txt", "hello");
    platform::set_env_var("OSKATULM_TEST_BLANK", "");
    platform::set_env_var("OSKATULM_TEST_SHOT", path_text(root / "shot.png"));
    platform::set_env_var("OSKATULM_TEST_WATCH", "0");
    auto selftest = start_selftest(root / "a.txt", {PATIENCE, 1ms, PATIENCE});
    send(Monitors{2, ALL_SCREENS});
    send(picture({1536, 640}));
    EXPECT_EQ(next_message<Control>(host->reader).cmd, ControlCmd::BlankOn);
    send(picture({1536, 640}));
    EXPECT_THAT(rest_as_texts(),
                ElementsAre("Quality { level: 1 }", "Ack", "Control { cmd: 4 }", "Quality { level: 1 }"));
    must(selftest.get());
    EXPECT_THAT(console_output(), HasSubstr("host has 2 screen(s), showing 0\nbest quality picture: 1536x640\n"
                                            "while hidden: 25% of the picture is black\nsaved the picture to "));
}

}  // namespace
}  // namespace tulm
