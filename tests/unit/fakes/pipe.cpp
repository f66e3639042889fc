#include "platform/pipe.h"

#include <poll.h>
#include <sys/socket.h>

#include "base/channel.h"
#include "fakes/posix.h"
#include "fakes/services.h"

namespace tulm::platform {
namespace {

struct Server {
    Channel<PipeConnection> clients;
    bool is_trusted = true;
};
using Pipes = std::map<std::string, std::shared_ptr<Server>, std::less<>>;

Locked<Pipes> pipes() {
    static auto* const served = new Guarded<Pipes>;
    return served->lock();
}

}  // namespace

struct PipeConnection::State {
    fakes::Descriptor socket;
    bool client_is_administrator;
    bool server_is_trusted;
};

PipeConnection::PipeConnection(std::unique_ptr<State> state) : state_(std::move(state)) {}
PipeConnection::PipeConnection(PipeConnection&&) noexcept = default;
PipeConnection& PipeConnection::operator=(PipeConnection&&) noexcept = default;
PipeConnection::~PipeConnection() = default;

Result<PipeConnection> PipeConnection::connect(std::string_view name) {
    const bool is_administrator = fakes::administration().lock()->is_administrator;
    const auto served = pipes();
    const auto found = served->find(name);
    if (found == served->end()) return fakes::errno_error(ENOENT);

    std::array<int, 2> ends{};
    TRY(fakes::check(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends.data())));
    Server& server = *found->second;
    server.clients.send(PipeConnection(std::make_unique<State>(fakes::Descriptor(ends[0]), is_administrator, false)));
    return PipeConnection(std::make_unique<State>(fakes::Descriptor(ends[1]), false, server.is_trusted));
}

Result<size_t> PipeConnection::read_some(ByteSpan buffer, Instant deadline) {
    TRY(fakes::wait_for(state_->socket.get(), POLLIN, deadline));
    return state_->socket.read_some(buffer);
}

/// Without a deadline: what the tests write fits into the socket's buffer.
Result<> PipeConnection::write_all(ByteView bytes, Instant /*deadline*/) {
    return state_->socket.write_all(bytes);
}

bool PipeConnection::client_is_administrator() const {
    return state_->client_is_administrator;
}

bool PipeConnection::server_is_trusted() const {
    return state_->server_is_trusted;
}

struct PipeListener::State {
    std::shared_ptr<Server> server;
};

PipeListener::PipeListener(std::unique_ptr<State> state) : state_(std::move(state)) {}
PipeListener::PipeListener(PipeListener&&) noexcept = default;
PipeListener& PipeListener::operator=(PipeListener&&) noexcept = default;
PipeListener::~PipeListener() = default;

Result<PipeListener> PipeListener::create(std::string_view name) {
    auto server = std::make_shared<Server>();
    server->is_trusted = !fakes::administration().lock()->another_user_serves_pipes;
    if (!pipes()->emplace(name, server).second) return fakes::errno_error(EACCES);
    return PipeListener(std::make_unique<State>(std::move(server)));
}

Result<PipeConnection> PipeListener::accept() {
    return state_->server->clients.receive().value();
}

}  // namespace tulm::platform

void tulm::fakes::forget_pipes() {
    platform::pipes()->clear();
}
