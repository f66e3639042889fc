#include "platform/process.h"

#include "platform/system.h"
#include "platform/windows/command_line.h"
#include "platform/windows/win32.h"

namespace tulm::platform {

using namespace win;

struct ChildPipe::State {
    Handle handle;
};

namespace {

/// One standard stream of a child: the inheritable end that it gets, and ours if it is a pipe.
struct Stream {
    Handle theirs;
    std::optional<ChildPipe> ours;
};

Result<Handle> inheritable_copy(HANDLE handle) {
    HANDLE copy = nullptr;
    TRY(check(
        DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS)));
    return Handle(copy);
}

Result<Stream> open_pipe(bool child_reads) {
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    TRY(check(CreatePipe(&read_end, &write_end, nullptr, 0)));
    const Handle theirs(child_reads ? read_end : write_end);
    ChildPipe ours(std::make_unique<ChildPipe::State>(Handle(child_reads ? write_end : read_end)));
    auto inheritable = TRY(inheritable_copy(theirs.get()));
    return Stream{std::move(inheritable), std::move(ours)};
}

Result<Stream> open_stream(Stdio stdio, DWORD which) {
    if (stdio == Stdio::Piped) return open_pipe(which == STD_INPUT_HANDLE);
    if (const HANDLE own = GetStdHandle(which); stdio == Stdio::Inherited && GetFileType(own) != FILE_TYPE_UNKNOWN) {
        return Stream{TRY(inheritable_copy(own))};
    }
    const auto null = TRY(own_handle(CreateFileW(
        L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr)));
    return Stream{TRY(inheritable_copy(null.get()))};
}

/// Starts the process with these three handles, and keeps it from inheriting any other.
Result<PROCESS_INFORMATION> create_process(const Command& command, std::array<HANDLE, 3> streams, DWORD flags) {
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    Bytes storage(size);
    STARTUPINFOEXW startup{};
    startup.lpAttributeList = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
    TRY(check(InitializeProcThreadAttributeList(startup.lpAttributeList, 1, 0, &size)));
    const ScopeExit release([&] { DeleteProcThreadAttributeList(startup.lpAttributeList); });
    TRY(check(UpdateProcThreadAttribute(startup.lpAttributeList, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                        static_cast<void*>(streams.data()), sizeof streams, nullptr, nullptr)));
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = streams[0];
    startup.StartupInfo.hStdOutput = streams[1];
    startup.StartupInfo.hStdError = streams[2];

    std::wstring line = command_line(command);
    std::wstring environment = environment_block(command);
    PROCESS_INFORMATION process{};
    TRY(check(CreateProcessW(command.program.c_str(), line.data(), nullptr, nullptr, TRUE,
                             flags | CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT,
                             environment.data(), command.folder.empty() ? nullptr : command.folder.c_str(),
                             &startup.StartupInfo, &process)));
    return process;
}

}  // namespace

Path tool_path(SystemTool tool) {
    const Path system = windows_folder() / "System32";
    switch (tool) {
        case SystemTool::Cmd: return system / "cmd.exe";
        case SystemTool::Explorer: return windows_folder() / "explorer.exe";
        case SystemTool::Getmac: return system / "getmac.exe";
        case SystemTool::Icacls: return system / "icacls.exe";
        case SystemTool::Netsh: return system / "netsh.exe";
        case SystemTool::PowerShell: return system / "WindowsPowerShell" / "v1.0" / "powershell.exe";
        case SystemTool::Shutdown: return system / "shutdown.exe";
        case SystemTool::Taskkill: return system / "taskkill.exe";
    }
    std::unreachable();
}

ChildPipe::ChildPipe(std::unique_ptr<State> state) : state_(std::move(state)) {}
ChildPipe::ChildPipe(ChildPipe&&) noexcept = default;
ChildPipe& ChildPipe::operator=(ChildPipe&&) noexcept = default;
ChildPipe::~ChildPipe() = default;

size_t ChildPipe::read_some(ByteSpan buffer) {
    // A child's write of no bytes completes a read without meaning the end.
    for (DWORD size = 0;
         ReadFile(state_->handle.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &size, nullptr);) {
        if (size > 0) return size;
    }
    return 0;
}

bool ChildPipe::write_all(ByteView bytes) {
    return write_handle(state_->handle.get(), bytes).has_value();
}

struct Child::State {
    ~State() {
        if (job) (void)set_job_limits(job, 0);  // Letting go in good order ends nothing.
    }

    /// Holds the child and its descendants, if they are to die with this process.
    Handle job;
    Handle process;
};

Child::Child(std::unique_ptr<State> state) : state_(std::move(state)) {}
Child::Child(Child&&) noexcept = default;
Child& Child::operator=(Child&&) noexcept = default;
Child::~Child() = default;

Result<Child> Child::start(const Command& command) {
    auto input = TRY(open_stream(command.input, STD_INPUT_HANDLE));
    auto output = TRY(open_stream(command.output, STD_OUTPUT_HANDLE));
    auto error = TRY(open_stream(command.error, STD_ERROR_HANDLE));
    auto state = std::make_unique<State>();
    if (command.dies_with_parent) {
        state->job = TRY(own_handle(CreateJobObjectW(nullptr, nullptr)));
        TRY(set_job_limits(state->job, JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE));
    }

    // Suspended, so that it is in the job before it can start a process of its own.
    const auto started =
        TRY(create_process(command, {input.theirs.get(), output.theirs.get(), error.theirs.get()}, CREATE_SUSPENDED));
    state->process.reset(started.hProcess);
    const Handle thread(started.hThread);
    if (state->job) AssignProcessToJobObject(state->job.get(), started.hProcess);
    ResumeThread(thread.get());

    Child child(std::move(state));
    child.input = std::move(input.ours);
    child.output = std::move(output.ours);
    child.error = std::move(error.ours);
    return child;
}

uint32_t Child::id() const {
    return GetProcessId(state_->process.get());
}

Result<int> Child::wait(Instant deadline) const {
    return wait_for_exit(state_->process, deadline);
}

void Child::terminate() const {
    if (state_->job) TerminateJobObject(state_->job.get(), 1);
    TerminateProcess(state_->process.get(), 1);
}

}  // namespace tulm::platform
