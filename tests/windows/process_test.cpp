#include "platform/process.h"

#include "base/guarded.h"
#include "base/utility.h"
#include "core/run_program.h"
#include "platform/system.h"
#include "platform/windows/command_line.h"
#include "platform/windows/win32.h"
#include "support/expect.h"

#include <shellapi.h>
#include <tlhelp32.h>

#include <array>
#include <atomic>
#include <map>
#include <ranges>
#include <set>
#include <thread>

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

/// The processes that `ancestor` started, and theirs, as the system lists them; opened, so that no other can take
/// their ids.
std::vector<win::Handle> open_descendants(DWORD ancestor) {
    const win::Handle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    std::multimap<DWORD, DWORD> children;
    PROCESSENTRY32W entry{.dwSize = sizeof entry};
    for (BOOL more = Process32FirstW(snapshot.get(), &entry); more; more = Process32NextW(snapshot.get(), &entry)) {
        children.emplace(entry.th32ParentProcessID, entry.th32ProcessID);
    }
    std::vector<win::Handle> found;
    std::set<DWORD> seen{ancestor};
    for (std::vector<DWORD> parents{ancestor}; !parents.empty();) {
        const DWORD parent = parents.back();
        parents.pop_back();
        const auto [first, last] = children.equal_range(parent);
        for (const auto& [_, id] : std::ranges::subrange(first, last)) {
            if (!seen.insert(id).second) continue;
            if (const HANDLE process =
                    OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id))
                found.emplace_back(process);
            parents.push_back(id);
        }
    }
    return found;
}

std::string program_of(HANDLE process) {
    std::array<wchar_t, MAX_PATH> path{};
    auto size = static_cast<DWORD>(path.size());
    return QueryFullProcessImageNameW(process, 0, path.data(), &size) ? win::narrow({path.data(), size}) : "a process";
}

TEST(Process, TerminatingEndsTheDescendantsToo) {
    // The inner cmd waits for input and holds the output pipe, which ends only when it is gone.
    Command command = cmd("cmd /d /k echo started");
    command.input = command.output = Stdio::Piped;
    command.dies_with_parent = true;
    Child child = must(Child::start(command));
    Guarded<std::string> output;
    std::atomic<bool> output_ended = false;
    const std::jthread reader([&, pipe = std::move(*child.output)]() mutable {
        ByteArray<256> bytes{};
        while (const size_t size = pipe.read_some(bytes)) output.lock()->append(as_text(ByteView(bytes).first(size)));
        output_ended = true;
    });
    // Whatever fails, what is left of the command is ended, so that the reader is not waited for in vain.
    const ScopeExit end_the_rest([&] {
        for (const auto& process : open_descendants(child.id())) TerminateProcess(process.get(), 1);
        child.terminate();
    });

    ASSERT_TRUE(eventually([&] { return output.lock()->contains("started"); }));
    EXPECT_TRUE(failed_with(child.wait(Clock::now()), ErrorKind::TimedOut));
    const auto descendants = open_descendants(child.id());
    ASSERT_FALSE(descendants.empty());

    child.terminate();
    EXPECT_EQ(must(child.wait(patiently())), 1);
    for (const Instant deadline = patiently(); const auto& process : descendants) {
        EXPECT_EQ(WaitForSingleObject(process.get(), win::wait_milliseconds(deadline)), WAIT_OBJECT_0)
            << program_of(process.get()) << " still runs";
    }
    EXPECT_TRUE(eventually([&] { return output_ended.load(); }));
}

}  // namespace
}  // namespace tulm::platform
