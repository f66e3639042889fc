#include "host/script.h"

#include <gmock/gmock.h>

#include "base/text.h"
#include "fakes/process.h"
#include "host/script_text.h"
#include "support/connections.h"
#include "support/fresh_pc.h"

namespace tulm {
namespace {

using namespace test;
using platform::SystemTool;
using testing::ElementsAre;
using testing::IsEmpty;

TEST(ShellCommand, CmdGetsTheLinesAsOneRawCommand) {
    for (const Shell shell : {Shell::Cmd, Shell{7}}) {
        const auto command = shell_command(shell, "dir \"a b\"\r\n\n  echo hi \u00A0 \n");
        EXPECT_EQ(command.program, platform::tool_path(SystemTool::Cmd));
        EXPECT_EQ(command.raw_tail, R"(/d /s /c "chcp 65001 >nul & dir "a b" & echo hi")");
    }
}

TEST(OutputDecoder, HoldsBackOnlyAnUnfinishedCharacter) {
    OutputDecoder decoder;
    EXPECT_THAT(decoder.decode(as_bytes("a\xFF!\xE2\x82")), ElementsAre("a\uFFFD!"));
    EXPECT_THAT(decoder.decode(as_bytes("\xAC")), ElementsAre("€"));
    EXPECT_THAT(decoder.decode(as_bytes("\xF0\x9F")), IsEmpty());
    EXPECT_THAT(decoder.decode({}), ElementsAre("\uFFFD"));
}

TEST(OutputDecoder, SplitsTextThatHasGrownTooLong) {
    const auto chunks = OutputDecoder().decode(Bytes(8192, 0xFF));
    ASSERT_EQ(chunks.size(), 2U);
    EXPECT_EQ(chunks[0].size(), 15999U);
    EXPECT_EQ(char_count(chunks[0]) + char_count(chunks[1]), 8192U);
}

/// The stand-in for cmd runs the command with the system's own shell.
class Scripts : public FreshPc {
protected:
    struct Ending {
        std::string output;
        int code = 0;
    };

    Scripts() {
        fakes::install_tool(SystemTool::Cmd, R"(line=${1#*>nul & }; eval "${line%\"}")");
        fakes::install_tool(SystemTool::Taskkill, fmt::format(R"(echo "$@" >>'{}')", path_text(root / "taskkill")));
    }

    void start(std::string text) { workers->start_script_worker({.id = 1, .text = std::move(text)}); }
    ScriptOutput next_output() { return next_message<ScriptOutput>(channels.viewer.reader); }

    Ending until_done() {
        for (std::string output;;) {
            const ScriptOutput message = next_output();
            EXPECT_LE(message.text.size(), OutputDecoder::MAX_CHUNK_SIZE);
            output += message.text;
            if (message.done) return {output, message.code};
        }
    }

    /// Starts a command that neither reads nor ends, and returns the number of its child.
    int start_with_child() {
        start("sleep 600 & echo $!; wait");
        return std::stoi(next_output().text);
    }

    static bool ends(int process) {
        return eventually([&] { return !read_text(fmt::format("/proc/{}/cmdline", process)).contains("sleep"); });
    }

    ChannelPair channels;
    SharedSender sender = share_sender(std::move(channels.host.writer));
    std::optional<ScriptWorkers> workers{sender};
};

TEST_F(Scripts, OutputInputAndExitCodePassThrough) {
    start(R"(read line; echo "$line in ${PWD##*/}"; read line; echo "$line" >&2; exit 7)");
    workers->send_script_input({.id = 2, .text = "for another\n"});
    workers->send_script_input({.id = 2, .stop = true});
    workers->send_script_input({.id = 1, .text = "سلام\n"});
    EXPECT_EQ(next_output().text, "سلام in user\n");
    workers->send_script_input({.id = 1, .text = "an error\n"});
    const Ending ending = until_done();
    EXPECT_EQ(ending.output, "an error\n");
    EXPECT_EQ(ending.code, 7);
    EXPECT_THAT(console_output(), testing::HasSubstr("running a command for the viewer (74 chars)\n"));
}

TEST_F(Scripts, LongOutputArrivesWhole) {
    start(R"(printf '\377'; yes €€€ 2>/dev/null | head -n 100000)");
    std::string expected = "\uFFFD";
    for (int line = 0; line < 100000; ++line) expected += "€€€\n";
    EXPECT_TRUE(until_done().output == expected);
}

TEST_F(Scripts, AShellThatCannotStartIsReported) {
    workers->start_script_worker({.id = 1, .shell = Shell::PowerShell, .text = "dir"});
    const Ending ending = until_done();
    EXPECT_THAT(ending.output, testing::MatchesRegex(".+\r\n"));
    EXPECT_EQ(ending.code, -1);
}

TEST_F(Scripts, EveryWayOfStoppingEndsTheChildrenToo) {
    const std::function<void()> ways[] = {
        [&] {
            workers->send_script_input({.id = 1, .text = std::string(1 << 20, 'x')});  // more than a pipe holds
            workers->send_script_input({.id = 1, .stop = true});
        },
        [&] { workers.emplace(sender); },
        [&] {
            start("read line");
            EXPECT_EQ(until_done().code, 1);
            workers->send_script_input({.id = 1, .stop = true});
        },
    };
    for (const auto& stop : ways) {
        const int child = start_with_child();
        stop();
        EXPECT_EQ(until_done().code, 1);
        EXPECT_TRUE(ends(child));
    }
    EXPECT_THAT(read_text(root / "taskkill"), testing::MatchesRegex("(/T /F /PID [0-9]+\n){4}"));
}

TEST_F(Scripts, TheTimeLimitHoldsForACommandThatHasClosedItsOutput) {
    workers.emplace(sender, 200ms);
    start("exec sleep 600 >&- 2>&-");
    const Ending ending = until_done();
    EXPECT_EQ(ending.output, "\r\n[stopped after 10 minutes]\r\n");
    EXPECT_EQ(ending.code, 1);
}

TEST_F(Scripts, AStopWorksWhileTheViewerIsNotReading) {
    {
        // As when the capture loop is stuck in a send.
        const auto blocked = sender->writer.lock();
        start("echo held up; sleep 600 & echo $! >child; wait");
        ASSERT_TRUE(eventually([&] { return read_text(root / "user/child").ends_with('\n'); }));
        workers->send_script_input({.id = 1, .stop = true});
        EXPECT_TRUE(ends(std::stoi(read_text(root / "user/child"))));
    }
    EXPECT_EQ(until_done().code, 1);
}

}  // namespace
}  // namespace tulm
