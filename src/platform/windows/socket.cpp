// Reads and writes are overlapped and wait beside a "shut down" event: on Windows, `shutdown` wakes no blocked call,
// and a socket whose `SO_RCVTIMEO` has expired may not be used again.
#include "platform/socket.h"

#include <algorithm>
#include <atomic>

#include "platform/windows/win32.h"

#include <ws2tcpip.h>

namespace tulm::platform {

using namespace win;

namespace {

using AddressList = std::unique_ptr<ADDRINFOW, FreeWith<FreeAddrInfoW>>;

Failure socket_error(int code = WSAGetLastError()) {
    return os_error(static_cast<DWORD>(code));
}

Result<> check_socket(int result) {
    if (result == SOCKET_ERROR) return socket_error();
    return {};
}

Result<AddressList> look_up(std::string_view host, uint16_t port, int flags) {
    static const int startup_error = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data);
    }();
    if (startup_error != 0) return socket_error(startup_error);

    const ADDRINFOW hints{.ai_flags = flags, .ai_socktype = SOCK_STREAM};
    ADDRINFOW* found = nullptr;
    const int error = GetAddrInfoW(widen(host).c_str(), std::to_wstring(port).c_str(), &hints, &found);
    if (error != 0) return socket_error(error);
    return AddressList(found);
}

std::optional<Endpoint> to_endpoint(const sockaddr* address, size_t size) {
    std::array<wchar_t, NI_MAXHOST> host;
    if (GetNameInfoW(address, static_cast<socklen_t>(size), host.data(), host.size(), nullptr, 0, NI_NUMERICHOST) !=
        0) {
        return std::nullopt;
    }
    // The port has the same place in both address families.
    return Endpoint{narrow(host.data()), ntohs(reinterpret_cast<const sockaddr_in*>(address)->sin_port)};
}

std::optional<Endpoint> ask_endpoint(SOCKET socket, auto ask) {
    sockaddr_storage storage{};
    auto* const address = reinterpret_cast<sockaddr*>(&storage);
    int size = sizeof storage;
    return ask(socket, address, &size) == 0 ? to_endpoint(address, static_cast<size_t>(size)) : std::nullopt;
}

SOCKET new_socket(int family) {
    return WSASocketW(family, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
}

Result<> set_blocking(SOCKET socket, bool blocking) {
    u_long non_blocking = blocking ? 0 : 1;
    return check_socket(ioctlsocket(socket, static_cast<long>(FIONBIO), &non_blocking));
}

Result<> wait_until_connected(SOCKET socket, Instant deadline) {
    fd_set connected{1, {socket}};
    fd_set failed{1, {socket}};
    const DWORD wait = wait_milliseconds(deadline);
    timeval timeout{static_cast<long>(wait / 1000), static_cast<long>(wait % 1000 * 1000)};
    const int ready = select(0, nullptr, &connected, &failed, deadline == NEVER ? nullptr : &timeout);
    TRY(check_socket(ready));
    if (ready == 0) return socket_error(WSAETIMEDOUT);

    int error = 0;
    int size = sizeof error;
    TRY(check_socket(getsockopt(socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size)));
    if (error != 0) return socket_error(error);
    return {};
}

WSABUF to_buffer(ByteView bytes) {
    constexpr size_t MAX_TRANSFER = 1024 * 1024;  // Windows pins the whole buffer in memory for the call.
    return {static_cast<ULONG>(std::min(bytes.size(), MAX_TRANSFER)),
            reinterpret_cast<char*>(const_cast<uint8_t*>(bytes.data()))};
}

Result<Handle> new_event() {
    return own_handle(CreateEventW(nullptr, TRUE, FALSE, nullptr));
}

}  // namespace

struct TcpStream::State {
    explicit State(SOCKET owned) : socket(owned) {}
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State() { closesocket(socket); }

    /// Takes over what `WSASocketW` or `accept` has just returned.
    static Result<TcpStream> adopt(SOCKET socket) {
        if (socket == INVALID_SOCKET) return socket_error();
        auto state = std::make_shared<State>(socket);
        const BOOL on = TRUE;
        TRY(check_socket(setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on)));
        state->read_done = TRY(new_event());
        state->write_done = TRY(new_event());
        state->shut_down_event = TRY(new_event());
        return TcpStream(std::move(state));
    }

    /// Waits for an operation whose start returned `started`, and cancels it at the deadline or on a shutdown.
    Result<size_t> complete(int started, WSAOVERLAPPED& operation, Instant deadline) const {
        bool timed_out = false;
        if (started == SOCKET_ERROR) {
            if (WSAGetLastError() != WSA_IO_PENDING) return socket_error();
            const std::array events{operation.hEvent, shut_down_event.get()};
            const DWORD woken =
                WaitForMultipleObjects(events.size(), events.data(), FALSE, wait_milliseconds(deadline));
            timed_out = woken == WAIT_TIMEOUT;
            if (woken != WAIT_OBJECT_0) CancelIoEx(reinterpret_cast<HANDLE>(socket), &operation);
        }
        // It may have finished just before it was cancelled, and then its bytes count.
        DWORD size = 0;
        DWORD flags = 0;
        if (WSAGetOverlappedResult(socket, &operation, &size, TRUE, &flags)) return size;
        const int error = WSAGetLastError();
        return socket_error(timed_out && error == WSA_OPERATION_ABORTED ? WSAETIMEDOUT : error);
    }

    const SOCKET socket;
    Handle read_done;
    Handle write_done;
    Handle shut_down_event;
    std::atomic<bool> shut_down = false;
};

Result<TcpStream> TcpStream::connect(const Endpoint& peer, Instant deadline) {
    const auto address = TRY(look_up(peer.address, peer.port, AI_NUMERICHOST));
    auto stream = TRY(State::adopt(new_socket(address->ai_family)));
    const SOCKET socket = stream.state_->socket;
    TRY(set_blocking(socket, false));
    if (::connect(socket, address->ai_addr, static_cast<int>(address->ai_addrlen)) == SOCKET_ERROR) {
        if (WSAGetLastError() != WSAEWOULDBLOCK) return socket_error();
        TRY(wait_until_connected(socket, deadline));
    }
    TRY(set_blocking(socket, true));
    return stream;
}

Result<size_t> TcpStream::read_some(ByteSpan buffer, Instant deadline) const {
    if (state_->shut_down) return 0;
    WSAOVERLAPPED operation{};
    operation.hEvent = state_->read_done.get();
    WSABUF target = to_buffer(buffer);
    DWORD flags = 0;
    const int started = WSARecv(state_->socket, &target, 1, nullptr, &flags, &operation, nullptr);
    auto received = state_->complete(started, operation, deadline);
    if (!received && state_->shut_down) return 0;
    return received;
}

Result<> TcpStream::write_all(ByteView bytes) const {
    while (!bytes.empty()) {
        if (state_->shut_down) return socket_error(WSAESHUTDOWN);
        WSAOVERLAPPED operation{};
        operation.hEvent = state_->write_done.get();
        WSABUF source = to_buffer(bytes);
        const int started = WSASend(state_->socket, &source, 1, nullptr, 0, &operation, nullptr);
        bytes = bytes.subspan(TRY(state_->complete(started, operation, NEVER)));
    }
    return {};
}

void TcpStream::finish_writing() const {
    ::shutdown(state_->socket, SD_SEND);
}

void TcpStream::shutdown() const {
    state_->shut_down = true;
    // Not `SD_BOTH`: with that, the next byte to arrive would reset the connection under what was sent last.
    finish_writing();
    SetEvent(state_->shut_down_event.get());
}

std::optional<Endpoint> TcpStream::local_endpoint() const {
    return ask_endpoint(state_->socket, getsockname);
}

std::optional<Endpoint> TcpStream::peer_endpoint() const {
    return ask_endpoint(state_->socket, getpeername);
}

Result<TcpListener> TcpListener::bind(const Endpoint& local) {
    const auto address = TRY(look_up(local.address, local.port, AI_NUMERICHOST));
    auto listener = TRY(TcpStream::State::adopt(new_socket(address->ai_family)));
    TRY(check_socket(::bind(listener.state_->socket, address->ai_addr, static_cast<int>(address->ai_addrlen))));
    TRY(check_socket(listen(listener.state_->socket, SOMAXCONN)));
    return TcpListener(std::move(listener));
}

Result<TcpStream> TcpListener::accept() const {
    return TcpStream::State::adopt(::accept(socket_.state_->socket, nullptr, nullptr));
}

uint16_t TcpListener::port() const {
    return socket_.local_endpoint().value_or(Endpoint{}).port;
}

Result<std::vector<Endpoint>> resolve(std::string_view host, uint16_t port) {
    const auto found = TRY(look_up(host, port, 0));
    std::vector<Endpoint> endpoints;
    for (const ADDRINFOW* entry = found.get(); entry; entry = entry->ai_next) {
        if (auto endpoint = to_endpoint(entry->ai_addr, entry->ai_addrlen)) endpoints.push_back(std::move(*endpoint));
    }
    return endpoints;
}

}  // namespace tulm::platform
