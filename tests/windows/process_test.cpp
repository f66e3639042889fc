#include "platform/process.h"

#include "core/run_program.h"
#include "platform/system.h"
#include "platform/windows/command_line.h"
#include "platform/windows/win32.h"
#include "support/expect.h"

#include <shellapi.h>

namespace tulm::platform {
namespace {

using namespace test;

Command cmd(const std::string& line) {
    return {.program = tool_path(SystemTool::Cmd), .raw_tail = "/d /c " + line};
}

TEST(Process, EachArgumentArrivesAsItWas) {
    const Command command{
        .program = "C:\\Program Files\\a.exe",
        .arguments = {"plain", "", "name=OSKA TULM", "ملف جديد", R"(C:\a b\)", R"(say "hi")", R"(\\"\)", "\" & calc"},
    };
    int count = 0;
    const win::LocalMemory<wchar_t*> list(CommandLineToArgvW(win::command_line(command).c_str(), &count));
    std::vector<std::string> arrived;
    for (int i = 1; i < count; ++i) arrived.push_back(win::narrow(list.get()[i]));
    EXPECT_EQ(arrived, command.arguments);
}

TEST(Process, GetsItsVariablesAndFolderAndGivesItsOutputAndCode) {
    set_env_var("TULM_KEPT", "kept");
    set_env_var("TULM_REPLACED", "old");
    Command command = cmd("echo %TULM_KEPT% %TULM_REPLACED% %CD%");
    command.environment = {{"tulm_replaced", "new"}};
    command.folder = "C:\\";
    EXPECT_EQ(must(output_of(command)), "kept new C:\\\r\n");
    EXPECT_EQ(must(must(Child::start(cmd("exit -7"))).wait()), -7);
    EXPECT_TRUE(failed_with(Child::start({.program = "C:\\missing.exe"}), ErrorKind::NotFound));
}

TEST(Process, TerminatingEndsTheDescendantsToo) {
    // The inner cmd waits for input and holds the output pipe, which ends only when it is gone.
    Command command = cmd("cmd /d /k echo started");
    command.input = command.output = Stdio::Piped;
    command.dies_with_parent = true;
    Child child = must(Child::start(command));
    ByteArray<256> output{};
    ASSERT_GT(child.output->read_some(output), 0U);
    EXPECT_TRUE(failed_with(child.wait(Clock::now()), ErrorKind::TimedOut));

    child.terminate();
    EXPECT_EQ(must(child.wait(patiently())), 1);
    while (child.output->read_some(output) > 0) {
    }
}

}  // namespace
}  // namespace tulm::platform
