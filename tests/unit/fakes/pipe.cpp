#include "platform/pipe.h"

#include <sys/socket.h>

#include "base/channel.h"
#include "fakes/posix.h"
#include "fakes/services.h"

namespace tulm::platform {
namespace {

using Clients = Channel<PipeConnection>;
using Pipes = std::map<std::string, std::shared_ptr<Clients>, std::less<>>;

Locked<Pipes> pipes() {
    static auto* const served = new Guarded<Pipes>;
    return served->lock();
}

}  // namespace

struct PipeConnection::State {
    fakes::Descriptor socket;
    bool client_is_administrator;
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
    found->second->send(PipeConnection(std::make_unique<State>(fakes::Descriptor(ends[0]), is_administrator)));
    return PipeConnection(std::make_unique<State>(fakes::Descriptor(ends[1]), false));
}

Result<size_t> PipeConnection::read_some(ByteSpan buffer) {
    return state_->socket.read_some(buffer);
}

Result<> PipeConnection::write_all(ByteView bytes) {
    return state_->socket.write_all(bytes);
}

bool PipeConnection::client_is_administrator() const {
    return state_->client_is_administrator;
}

struct PipeListener::State {
    std::shared_ptr<Clients> clients;
};

PipeListener::PipeListener(std::unique_ptr<State> state) : state_(std::move(state)) {}
PipeListener::PipeListener(PipeListener&&) noexcept = default;
PipeListener& PipeListener::operator=(PipeListener&&) noexcept = default;
PipeListener::~PipeListener() = default;

Result<PipeListener> PipeListener::create(std::string_view name) {
    auto clients = std::make_shared<Clients>();
    if (!pipes()->emplace(name, clients).second) return fakes::errno_error(EACCES);
    return PipeListener(std::make_unique<State>(std::move(clients)));
}

Result<PipeConnection> PipeListener::accept() {
    return state_->clients->receive().value();
}

}  // namespace tulm::platform

void tulm::fakes::forget_pipes() {
    platform::pipes()->clear();
}
