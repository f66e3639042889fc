#include "fakes/process.h"

#include <csignal>
#include <fstream>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/utility.h"
#include "fakes/posix.h"
#include "platform/files.h"
#include "platform/system.h"

namespace tulm::fakes {

void install_program(const Path& path, std::string_view script) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << script << '\n';
}

void install_tool(platform::SystemTool tool, std::string_view script) {
    install_program(platform::tool_path(tool), script);
}

}  // namespace tulm::fakes

namespace tulm::platform {

using namespace fakes;

struct ChildPipe::State {
    Descriptor descriptor;
};

namespace {

/// Arranges one standard stream of the child. Its end of a pipe is kept open in `theirs` until it has started.
Result<std::optional<ChildPipe>> connect_stream(posix_spawn_file_actions_t& actions, int stream, Stdio stdio,
                                                std::vector<Descriptor>& theirs) {
    if (stdio == Stdio::Null) posix_spawn_file_actions_addopen(&actions, stream, "/dev/null", O_RDWR, 0);
    if (stdio != Stdio::Piped) return std::nullopt;
    std::array<int, 2> ends{};
    TRY(check(pipe2(ends.data(), O_CLOEXEC)));
    if (stream != STDIN_FILENO) std::swap(ends[0], ends[1]);
    posix_spawn_file_actions_adddup2(&actions, theirs.emplace_back(ends[0]).get(), stream);
    return ChildPipe(std::make_unique<ChildPipe::State>(Descriptor(ends[1])));
}

std::vector<char*> pointers_to(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

Result<pid_t> spawn_script(const Command& command, posix_spawn_file_actions_t& actions) {
    TRY(file_info(command.program));
    std::vector<std::string> words{"/bin/sh", command.program};
    words.insert(words.end(), command.arguments.begin(), command.arguments.end());
    if (!command.raw_tail.empty()) words.push_back(command.raw_tail);
    std::vector<std::string> variables{"PATH=/usr/bin:/bin"};
    for (const auto& [name, value] : command.environment) variables.push_back(fmt::format("{}={}", name, value));
    if (!command.folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, command.folder.c_str());

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    const ScopeExit release([&] { posix_spawnattr_destroy(&attributes); });
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    pid_t id = 0;
    const int error = posix_spawn(&id, words[0].c_str(), &actions, &attributes, pointers_to(words).data(),
                                  pointers_to(variables).data());
    if (error != 0) return errno_error(error);
    return id;
}

}  // namespace

Path tool_path(SystemTool tool) {
    return windows_folder() / fmt::format("tool-{}", std::to_underlying(tool));
}

ChildPipe::ChildPipe(std::unique_ptr<State> state) : state_(std::move(state)) {}
ChildPipe::ChildPipe(ChildPipe&&) noexcept = default;
ChildPipe& ChildPipe::operator=(ChildPipe&&) noexcept = default;
ChildPipe::~ChildPipe() = default;

size_t ChildPipe::read_some(ByteSpan buffer) {
    return state_->descriptor.read_some(buffer).value_or(0);
}

bool ChildPipe::write_all(ByteView bytes) {
    return state_->descriptor.write_all(bytes).has_value();
}

struct Child::State {
    // Reaped only here, so that until then the number cannot pass to another process.
    ~State() { waitpid(id, nullptr, WNOHANG); }

    pid_t id;
    bool owns_descendants;
};

Child::Child(std::unique_ptr<State> state) : state_(std::move(state)) {}
Child::Child(Child&&) noexcept = default;
Child& Child::operator=(Child&&) noexcept = default;
Child::~Child() = default;

Result<Child> Child::start(const Command& command) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const ScopeExit release([&] { posix_spawn_file_actions_destroy(&actions); });
    std::vector<Descriptor> theirs;
    auto input = TRY(connect_stream(actions, STDIN_FILENO, command.input, theirs));
    auto output = TRY(connect_stream(actions, STDOUT_FILENO, command.output, theirs));
    auto error = TRY(connect_stream(actions, STDERR_FILENO, command.error, theirs));

    const pid_t id = TRY(spawn_script(command, actions));
    Child child(std::make_unique<State>(id, command.dies_with_parent));
    child.input = std::move(input);
    child.output = std::move(output);
    child.error = std::move(error);
    return child;
}

uint32_t Child::id() const {
    return static_cast<uint32_t>(state_->id);
}

Result<int> Child::wait(Instant deadline) const {
    for (;; std::this_thread::sleep_for(2ms)) {
        siginfo_t ended{};
        TRY(check(waitid(P_PID, id(), &ended, WEXITED | WNOHANG | WNOWAIT)));
        if (ended.si_pid != 0) return ended.si_code == CLD_EXITED ? ended.si_status : 1;
        if (Clock::now() >= deadline) return errno_error(ETIMEDOUT);
    }
}

void Child::terminate() const {
    kill(state_->owns_descendants ? -state_->id : state_->id, SIGKILL);
}

}  // namespace tulm::platform
