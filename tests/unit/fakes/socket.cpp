#include "platform/socket.h"

#include <algorithm>

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "base/utility.h"
#include "fakes/posix.h"

namespace tulm::platform {

using namespace fakes;

namespace {

using AddressList = std::unique_ptr<addrinfo, FreeWith<freeaddrinfo>>;

/// Knows no name but "localhost", so that no test asks a name server.
Result<AddressList> look_up(std::string_view host, uint16_t port) {
    const std::string numeric(host == "localhost" ? "127.0.0.1" : host);
    const addrinfo hints{.ai_flags = AI_NUMERICHOST, .ai_socktype = SOCK_STREAM};
    addrinfo* found = nullptr;
    const int error = getaddrinfo(numeric.c_str(), std::to_string(port).c_str(), &hints, &found);
    if (error != 0) return fail("{}", gai_strerror(error));
    return AddressList(found);
}

Endpoint to_endpoint(const sockaddr* address, socklen_t size) {
    std::array<char, NI_MAXHOST> host{};
    getnameinfo(address, size, host.data(), host.size(), nullptr, 0, NI_NUMERICHOST);
    return {host.data(), ntohs(reinterpret_cast<const sockaddr_in*>(address)->sin_port)};
}

std::optional<Endpoint> ask_endpoint(int socket, auto ask) {
    sockaddr_storage storage{};
    auto* const address = reinterpret_cast<sockaddr*>(&storage);
    socklen_t size = sizeof storage;
    if (ask(socket, address, &size) != 0) return std::nullopt;
    return to_endpoint(address, size);
}

}  // namespace

struct TcpStream::State {
    static Result<TcpStream> adopt(int socket) {
        auto state = std::make_shared<State>(TRY(own_descriptor(socket)));
        const int on = 1;
        TRY(check(setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on)));
        return TcpStream(std::move(state));
    }

    Descriptor socket;
};

Result<TcpStream> TcpStream::connect(const Endpoint& peer, Instant deadline) {
    const auto address = TRY(look_up(peer.address, peer.port));
    auto stream = TRY(State::adopt(::socket(address->ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)));
    const int socket = stream.state_->socket.get();
    if (::connect(socket, address->ai_addr, address->ai_addrlen) != 0 && errno != EINPROGRESS) return errno_error();
    TRY(wait_for(socket, POLLOUT, deadline));
    int error = 0;
    socklen_t size = sizeof error;
    TRY(check(getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &size)));
    if (error != 0) return errno_error(error);
    TRY(check(fcntl(socket, F_SETFL, 0)));
    return stream;
}

Result<size_t> TcpStream::read_some(ByteSpan buffer, Instant deadline) const {
    if (deadline != NEVER) TRY(wait_for(state_->socket.get(), POLLIN, deadline));
    return state_->socket.read_some(buffer);
}

Result<> TcpStream::write_all(ByteView bytes) const {
    return state_->socket.write_all(bytes);
}

void TcpStream::finish_writing() const {
    ::shutdown(state_->socket.get(), SHUT_WR);
}

void TcpStream::shutdown() const {
    ::shutdown(state_->socket.get(), SHUT_RDWR);
}

std::optional<Endpoint> TcpStream::local_endpoint() const {
    return ask_endpoint(state_->socket.get(), getsockname);
}

std::optional<Endpoint> TcpStream::peer_endpoint() const {
    return ask_endpoint(state_->socket.get(), getpeername);
}

Result<TcpListener> TcpListener::bind(const Endpoint& local) {
    // Unit tests stay on loopback, also where the product listens everywhere.
    const auto address = TRY(look_up(local.address == "0.0.0.0" ? "127.0.0.1" : local.address, local.port));
    auto listener = TRY(TcpStream::State::adopt(::socket(address->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0)));
    TRY(check(::bind(listener.state_->socket.get(), address->ai_addr, address->ai_addrlen)));
    TRY(check(listen(listener.state_->socket.get(), SOMAXCONN)));
    return TcpListener(std::move(listener));
}

Result<TcpStream> TcpListener::accept() const {
    return TcpStream::State::adopt(accept4(socket_.state_->socket.get(), nullptr, nullptr, SOCK_CLOEXEC));
}

uint16_t TcpListener::port() const {
    return socket_.local_endpoint().value_or(Endpoint{}).port;
}

Result<std::vector<Endpoint>> resolve(std::string_view host, uint16_t port) {
    const auto found = TRY(look_up(host, port));
    return std::vector{to_endpoint(found->ai_addr, found->ai_addrlen)};
}

}  // namespace tulm::platform
