#include "platform/services.h"

#include <atomic>

#include "platform/windows/access_list.h"
#include "platform/windows/command_line.h"
#include "platform/windows/win32.h"

namespace tulm::platform {

using namespace win;

namespace {

constexpr DWORD STATUS_WAIT_HINT_MS = 3000;
constexpr DWORD NO_SESSION = 0xFFFFFFFF;
constexpr Duration TERMINATION_PATIENCE = 3s;
/// Signed-in users may learn which account a session process runs as, so that they can tell a pipe that it serves from
/// one that another user made: `PROCESS_QUERY_LIMITED_INFORMATION` on the process, `TOKEN_QUERY` on its token.
constexpr const wchar_t* SESSION_PROCESS_ACCESS = L"D:(A;;GA;;;SY)(A;;GA;;;BA)(A;;0x1000;;;IU)";
constexpr const wchar_t* SESSION_TOKEN_ACCESS = L"D:(A;;GA;;;SY)(A;;GA;;;BA)(A;;0x8;;;IU)";

/// Windows calls a service's main function with no context of ours, so the process's one service is kept here.
struct {
    std::wstring name;
    std::function<void(std::stop_token)> body;
    std::stop_source stop;
    std::atomic<SERVICE_STATUS_HANDLE> status_report_handle;
} running_service;

void report(DWORD state) {
    SERVICE_STATUS status{
        .dwServiceType = SERVICE_WIN32_OWN_PROCESS,
        .dwCurrentState = state,
        .dwControlsAccepted = state == SERVICE_RUNNING ? DWORD{SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN} : 0,
        .dwWaitHint = STATUS_WAIT_HINT_MS,
    };
    SetServiceStatus(running_service.status_report_handle, &status);
}

DWORD WINAPI service_control_handler(DWORD control, DWORD /*event*/, void* /*data*/, void* /*context*/) {
    if (control == SERVICE_CONTROL_STOP || control == SERVICE_CONTROL_SHUTDOWN) {
        report(SERVICE_STOP_PENDING);  // First, or it might come after the report that the service has stopped.
        running_service.stop.request_stop();
    }
    return NO_ERROR;
}

void WINAPI service_main(DWORD /*count*/, wchar_t** /*arguments*/) {
    running_service.status_report_handle =
        RegisterServiceCtrlHandlerExW(running_service.name.c_str(), service_control_handler, nullptr);
    report(SERVICE_RUNNING);
    running_service.body(running_service.stop.get_token());
    report(SERVICE_STOPPED);
}

Result<Handle> own_token_in_session(SessionId session) {
    HANDLE token = nullptr;
    TRY(check(OpenProcessToken(GetCurrentProcess(), TOKEN_ALL_ACCESS, &token)));
    const Handle own(token);
    const auto access = TRY(AccessList::parse(SESSION_TOKEN_ACCESS));
    SECURITY_ATTRIBUTES attributes = access.attributes();
    TRY(check(DuplicateTokenEx(own.get(), TOKEN_ALL_ACCESS, &attributes, SecurityImpersonation, TokenPrimary, &token)));
    Handle copy(token);
    TRY(check(SetTokenInformation(copy.get(), TokenSessionId, &session, sizeof session)));
    return copy;
}

}  // namespace

Result<> run_as_service(std::string_view name, std::function<void(std::stop_token)> body) {
    running_service.name = widen(name);
    running_service.body = std::move(body);
    const std::array<SERVICE_TABLE_ENTRYW, 2> table{{{running_service.name.data(), service_main}, {}}};
    return check(StartServiceCtrlDispatcherW(table.data()));
}

std::optional<SessionId> console_session() {
    const DWORD session = WTSGetActiveConsoleSessionId();
    return session == NO_SESSION ? std::nullopt : std::optional<SessionId>(session);
}

struct SessionProcess::State {
    ~State() {
        TerminateProcess(process.get(), 0);
        (void)wait_for_exit(process, Clock::now() + TERMINATION_PATIENCE);
    }

    /// Closed by Windows if this process dies, which ends the other one. Its own children are not in it.
    Handle job;
    Handle process;
};

SessionProcess::SessionProcess(std::unique_ptr<State> state) : state_(std::move(state)) {}
SessionProcess::SessionProcess(SessionProcess&&) noexcept = default;
SessionProcess& SessionProcess::operator=(SessionProcess&&) noexcept = default;
SessionProcess::~SessionProcess() = default;

Result<SessionProcess> SessionProcess::start(SessionId session, const Path& program, std::string_view argument) {
    const auto token = TRY(own_token_in_session(session));
    auto job = TRY(own_handle(CreateJobObjectW(nullptr, nullptr)));
    TRY(set_job_limits(job, JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_SILENT_BREAKAWAY_OK));

    std::wstring line = command_line({.program = program, .arguments = {std::string(argument)}});
    std::wstring desktop = L"winsta0\\default";
    STARTUPINFOW startup{.cb = sizeof startup, .lpDesktop = desktop.data()};
    PROCESS_INFORMATION started{};
    const auto access = TRY(AccessList::parse(SESSION_PROCESS_ACCESS));
    SECURITY_ATTRIBUTES attributes = access.attributes();
    TRY(check(CreateProcessAsUserW(token.get(), nullptr, line.data(), &attributes, nullptr, FALSE, CREATE_NO_WINDOW,
                                   nullptr, nullptr, &startup, &started)));
    const Handle thread(started.hThread);
    AssignProcessToJobObject(job.get(), started.hProcess);
    return SessionProcess(std::make_unique<State>(std::move(job), Handle(started.hProcess)));
}

bool SessionProcess::is_running() const {
    return failed_with(wait_for_exit(state_->process, Clock::now()), ErrorKind::TimedOut);
}

}  // namespace tulm::platform
