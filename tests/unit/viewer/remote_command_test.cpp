#include "viewer/remote_command.h"

#include <gtest/gtest.h>

#include "base/text.h"

namespace tulm {
namespace {

TEST(RemoteCommand, RunsOneAtATimeAndHearsOnlyTheCurrentOne) {
    const CommandForm form{.command_text = " dir "};
    ScriptOutputBuffer output;
    EXPECT_EQ(debug_text(start_command(form, output)), debug_text(RunScript{1, Shell::PowerShell, " dir "}));
    output.apply({.id = 1, .text = "a"});
    EXPECT_FALSE(form.can_run(output));
    output.apply({.id = 1, .done = true, .code = -2, .text = "b"});
    EXPECT_EQ(std::pair(output.text, output.exit_code), std::pair(std::string("ab"), std::optional(-2)));
    EXPECT_TRUE(form.can_run(output));

    EXPECT_EQ(start_command(form, output).id, 2);
    output.apply({.id = 1, .done = true, .text = "late"});
    EXPECT_TRUE(output.script_running() && output.text.empty());
}

TEST(RemoteCommand, RefusesABlankCommandAndOneThatTheHostWouldCut) {
    const auto can_run = [](std::string text) { return CommandForm{.command_text = std::move(text)}.can_run({}); };
    const std::string longest = to_utf8(std::u32string(MAX_SCRIPT_CHARS, U'é'));
    EXPECT_FALSE(can_run(" \n"));
    EXPECT_TRUE(can_run(longest));
    EXPECT_FALSE(can_run(longest + "x"));
}

TEST(RemoteCommand, KeepsTheNewestOutputInWholeCharacters) {
    ScriptOutputBuffer output;
    output.append("a€");
    output.append(std::string(ScriptOutputBuffer::MAX_SIZE - 2, 'x'));
    EXPECT_TRUE(output.text == std::string(ScriptOutputBuffer::MAX_SIZE - 2, 'x'));
}

TEST(RemoteCommand, EchoesInputOnlyForCmdAndNeverAHiddenOne) {
    const std::tuple<Shell, bool, std::string> cases[]{
        {Shell::Cmd, false, "clé\r\n"}, {Shell::Cmd, true, "•••\r\n"}, {Shell::PowerShell, false, ""}};
    for (const auto& [shell, hidden, echo] : cases) {
        CommandForm form{.shell = shell, .script_input_text = "clé", .hide_script_input = hidden};
        ScriptOutputBuffer output;
        EXPECT_EQ(submit_command_input(form, output).text, "clé\r\n");
        EXPECT_EQ(output.text, echo);
        EXPECT_EQ(form.script_input_text, "");
    }
}

}  // namespace
}  // namespace tulm
