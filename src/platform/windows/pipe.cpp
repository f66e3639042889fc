#include "platform/pipe.h"

#include "platform/windows/access_list.h"
#include "platform/windows/tokens.h"

namespace tulm::platform {

using namespace win;

namespace {

/// Everything for the system and administrators. Interactive users get `FILE_GENERIC_READ | FILE_WRITE_DATA` and not
/// generic write, which includes the right to create instances and so to pose as the server.
constexpr const wchar_t* PIPE_ACCESS = L"D:(A;;GA;;;SY)(A;;GA;;;BA)(A;;0x12008b;;;IU)";
/// The right to read the owner too, which says who created the pipe.
constexpr DWORD CLIENT_RIGHTS = FILE_READ_DATA | FILE_WRITE_DATA | READ_CONTROL | SYNCHRONIZE;
constexpr DWORD BUFFER_SIZE = 1024 * 1024;
constexpr Duration BUSY_PATIENCE = 3s;
constexpr size_t MAX_TRANSFER = 1024 * 1024;

Result<Handle> create_instance(const std::wstring& name, const AccessList& access, DWORD flags) {
    SECURITY_ATTRIBUTES attributes = access.attributes();
    return own_handle(CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | flags,
                                       PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
                                       PIPE_UNLIMITED_INSTANCES, BUFFER_SIZE, BUFFER_SIZE, 0, &attributes));
}

/// Owned by the user of the process that makes it, also where the system would name the Administrators group.
Result<AccessList> pipe_access() {
    const Bytes user = TRY(own_account()).user;
    wchar_t* text = nullptr;
    TRY(check(ConvertSidToStringSidW(const_cast<uint8_t*>(user.data()), &text)));
    const LocalMemory<wchar_t> owned(text);
    return AccessList::parse((L"O:" + std::wstring(text) + PIPE_ACCESS).c_str());
}

Result<Handle> client_token(HANDLE pipe) {
    const auto as_client = TRY(Impersonation::of_pipe_client(pipe));
    // Opened as the process: a client that allows identification only cannot open even its own token.
    HANDLE token = nullptr;
    TRY(check(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token)));
    return Handle(token);
}

Result<Handle> new_event() {
    return own_handle(CreateEventW(nullptr, TRUE, FALSE, nullptr));
}

/// Waits for an overlapped call that `started` until the deadline, then cancels it. Gives the error code, and in `size`
/// how many bytes the call moved.
DWORD finish(HANDLE pipe, OVERLAPPED& call, BOOL started, Instant deadline, DWORD& size) {
    if (!started && GetLastError() != ERROR_IO_PENDING) return GetLastError();
    if (WaitForSingleObject(call.hEvent, wait_milliseconds(deadline)) == WAIT_TIMEOUT) CancelIoEx(pipe, &call);
    // Waits for a cancelled call too: until it has ended, the system may still use its buffer.
    if (GetOverlappedResult(pipe, &call, &size, TRUE)) return ERROR_SUCCESS;
    return GetLastError() == ERROR_OPERATION_ABORTED ? ERROR_TIMEOUT : GetLastError();
}

/// False if a client came and went before it could be served.
bool wait_for_client(HANDLE pipe, HANDLE event) {
    OVERLAPPED call{.hEvent = event};
    if (ConnectNamedPipe(pipe, &call) || GetLastError() == ERROR_PIPE_CONNECTED) return true;
    DWORD ignored = 0;
    return GetLastError() == ERROR_IO_PENDING && GetOverlappedResult(pipe, &call, &ignored, TRUE);
}

}  // namespace

/// A server's end is closed but not disconnected, which would throw away what the client has not read yet; nor is it
/// flushed first, which would wait without end for a client that never reads. The client reads the rest, then the end.
/// Both ends are overlapped, so that a read or write can give up at its deadline.
struct PipeConnection::State {
    Handle pipe;
    Handle event;
};

PipeConnection::PipeConnection(std::unique_ptr<State> state) : state_(std::move(state)) {}
PipeConnection::PipeConnection(PipeConnection&&) noexcept = default;
PipeConnection& PipeConnection::operator=(PipeConnection&&) noexcept = default;
PipeConnection::~PipeConnection() = default;

Result<PipeConnection> PipeConnection::connect(std::string_view name) {
    const std::wstring path = widen(name);
    for (const Instant deadline = Clock::now() + BUSY_PATIENCE;;) {
        const HANDLE pipe =
            CreateFileW(path.c_str(), CLIENT_RIGHTS, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                        FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
        if (pipe != INVALID_HANDLE_VALUE) {
            Handle owned(pipe);
            return PipeConnection(std::make_unique<State>(std::move(owned), TRY(new_event())));
        }
        if (const DWORD error = GetLastError(); error != ERROR_PIPE_BUSY || Clock::now() >= deadline) {
            return os_error(error);
        }
        WaitNamedPipeW(path.c_str(), wait_milliseconds(deadline));
    }
}

Result<size_t> PipeConnection::read_some(ByteSpan buffer, Instant deadline) {
    HANDLE pipe = state_->pipe.get();
    OVERLAPPED call{.hEvent = state_->event.get()};
    const BOOL started =
        ReadFile(pipe, buffer.data(), static_cast<DWORD>(std::min(buffer.size(), MAX_TRANSFER)), nullptr, &call);
    DWORD size = 0;
    switch (const DWORD error = finish(pipe, call, started, deadline, size)) {
        case ERROR_SUCCESS: return size;
        case ERROR_BROKEN_PIPE:
        case ERROR_PIPE_NOT_CONNECTED: return 0;
        default: return os_error(error);
    }
}

Result<> PipeConnection::write_all(ByteView bytes, Instant deadline) {
    HANDLE pipe = state_->pipe.get();
    while (!bytes.empty()) {
        OVERLAPPED call{.hEvent = state_->event.get()};
        const BOOL started =
            WriteFile(pipe, bytes.data(), static_cast<DWORD>(std::min(bytes.size(), MAX_TRANSFER)), nullptr, &call);
        DWORD size = 0;
        if (const DWORD error = finish(pipe, call, started, deadline, size)) return os_error(error);
        bytes = bytes.subspan(size);
    }
    return {};
}

bool PipeConnection::client_is_administrator() const {
    const auto token = client_token(state_->pipe.get());
    alignas(SID) ByteArray<SECURITY_MAX_SID_SIZE> administrators;
    DWORD size = administrators.size();
    BOOL is_member = FALSE;
    return token && CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators.data(), &size) &&
           CheckTokenMembership(token->get(), administrators.data(), &is_member) && is_member;
}

bool PipeConnection::server_is_trusted() const {
    ULONG server = 0;
    if (!GetNamedPipeServerProcessId(state_->pipe.get(), &server)) return false;
    const auto client = own_account();
    // The process tells the integrity and the sandbox, and the owner that it is indeed the one who made the pipe:
    // unlike a process ID, an owner cannot come to name another process once the one that made the pipe has ended.
    // Nor can a label: a sandboxed or low process, whose ID may since have passed to another, labelled the pipe low.
    const auto serving = account_of_process(server);
    const auto owner = owner_of(state_->pipe.get(), SE_KERNEL_OBJECT);
    const auto label = integrity_label_of(state_->pipe.get(), SE_KERNEL_OBJECT);
    return client && serving && owner && label && *owner == serving->user && *label >= SECURITY_MANDATORY_MEDIUM_RID &&
           may_be_told_secrets_of(*serving, *client);
}

struct PipeListener::State {
    std::wstring name;
    AccessList access;
    /// Never closed before the next is open: without any instance, the name would be free for anyone to take.
    Handle waiting;
    Handle event;
};

PipeListener::PipeListener(std::unique_ptr<State> state) : state_(std::move(state)) {}
PipeListener::PipeListener(PipeListener&&) noexcept = default;
PipeListener& PipeListener::operator=(PipeListener&&) noexcept = default;
PipeListener::~PipeListener() = default;

Result<PipeListener> PipeListener::create(std::string_view name) {
    auto access = TRY(pipe_access());
    auto first = TRY(create_instance(widen(name), access, FILE_FLAG_FIRST_PIPE_INSTANCE));
    auto event = TRY(new_event());
    return PipeListener(std::make_unique<State>(widen(name), std::move(access), std::move(first), std::move(event)));
}

Result<PipeConnection> PipeListener::accept() {
    // Otherwise a client has left again; the instance then waits for the next.
    while (!wait_for_client(state_->waiting.get(), state_->event.get())) {
        TRY(check(DisconnectNamedPipe(state_->waiting.get())));
    }
    auto next = TRY(create_instance(state_->name, state_->access, 0));
    auto event = TRY(new_event());
    return PipeConnection(
        std::make_unique<PipeConnection::State>(std::exchange(state_->waiting, std::move(next)), std::move(event)));
}

}  // namespace tulm::platform
