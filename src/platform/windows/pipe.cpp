#include "platform/pipe.h"

#include "platform/windows/access_list.h"
#include "platform/windows/tokens.h"

namespace tulm::platform {

using namespace win;

namespace {

/// Everything for the system and administrators. Interactive users get `FILE_GENERIC_READ | FILE_WRITE_DATA` and not
/// generic write, which includes the right to create instances and so to pose as the server.
constexpr const wchar_t* PIPE_ACCESS = L"D:(A;;GA;;;SY)(A;;GA;;;BA)(A;;0x12008b;;;IU)";
constexpr DWORD CLIENT_RIGHTS = FILE_READ_DATA | FILE_WRITE_DATA | SYNCHRONIZE;
constexpr DWORD BUFFER_SIZE = 1024 * 1024;
constexpr Duration BUSY_PATIENCE = 3s;

Result<Handle> create_instance(const std::wstring& name, const AccessList& access, DWORD flags) {
    SECURITY_ATTRIBUTES attributes = access.attributes();
    return own_handle(CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX | flags,
                                       PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
                                       PIPE_UNLIMITED_INSTANCES, BUFFER_SIZE, BUFFER_SIZE, 0, &attributes));
}

Result<Handle> client_token(HANDLE pipe) {
    const auto as_client = TRY(Impersonation::of_pipe_client(pipe));
    // Opened as the process: a client that allows identification only cannot open even its own token.
    HANDLE token = nullptr;
    TRY(check(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token)));
    return Handle(token);
}

}  // namespace

struct PipeConnection::State {
    ~State() {
        if (!is_server) return;
        FlushFileBuffers(pipe.get());
        DisconnectNamedPipe(pipe.get());
    }

    Handle pipe;
    bool is_server;
};

PipeConnection::PipeConnection(std::unique_ptr<State> state) : state_(std::move(state)) {}
PipeConnection::PipeConnection(PipeConnection&&) noexcept = default;
PipeConnection& PipeConnection::operator=(PipeConnection&&) noexcept = default;
PipeConnection::~PipeConnection() = default;

Result<PipeConnection> PipeConnection::connect(std::string_view name) {
    const std::wstring path = widen(name);
    for (const Instant deadline = Clock::now() + BUSY_PATIENCE;;) {
        const HANDLE pipe = CreateFileW(path.c_str(), CLIENT_RIGHTS, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_EXISTING, SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
        if (pipe != INVALID_HANDLE_VALUE) return PipeConnection(std::make_unique<State>(Handle(pipe), false));
        if (const DWORD error = GetLastError(); error != ERROR_PIPE_BUSY || Clock::now() >= deadline) {
            return os_error(error);
        }
        WaitNamedPipeW(path.c_str(), wait_milliseconds(deadline));
    }
}

Result<size_t> PipeConnection::read_some(ByteSpan buffer) {
    return read_handle(state_->pipe.get(), buffer);
}

Result<> PipeConnection::write_all(ByteView bytes) {
    return write_handle(state_->pipe.get(), bytes);
}

bool PipeConnection::client_is_administrator() const {
    const auto token = client_token(state_->pipe.get());
    alignas(SID) ByteArray<SECURITY_MAX_SID_SIZE> administrators;
    DWORD size = administrators.size();
    BOOL is_member = FALSE;
    return token && CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators.data(), &size) &&
           CheckTokenMembership(token->get(), administrators.data(), &is_member) && is_member;
}

struct PipeListener::State {
    std::wstring name;
    AccessList access;
    /// Never closed before the next is open: without any instance, the name would be free for anyone to take.
    Handle waiting;
};

PipeListener::PipeListener(std::unique_ptr<State> state) : state_(std::move(state)) {}
PipeListener::PipeListener(PipeListener&&) noexcept = default;
PipeListener& PipeListener::operator=(PipeListener&&) noexcept = default;
PipeListener::~PipeListener() = default;

Result<PipeListener> PipeListener::create(std::string_view name) {
    auto access = TRY(AccessList::parse(PIPE_ACCESS));
    auto first = TRY(create_instance(widen(name), access, FILE_FLAG_FIRST_PIPE_INSTANCE));
    return PipeListener(std::make_unique<State>(widen(name), std::move(access), std::move(first)));
}

Result<PipeConnection> PipeListener::accept() {
    // Any other error means a client that has left again; the instance then waits for the next.
    while (!ConnectNamedPipe(state_->waiting.get(), nullptr) && GetLastError() != ERROR_PIPE_CONNECTED) {
        TRY(check(DisconnectNamedPipe(state_->waiting.get())));
    }
    auto next = TRY(create_instance(state_->name, state_->access, 0));
    return PipeConnection(
        std::make_unique<PipeConnection::State>(std::exchange(state_->waiting, std::move(next)), true));
}

}  // namespace tulm::platform
