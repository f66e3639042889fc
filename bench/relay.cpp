// The encrypted channel through both PCs' pumps and the server, against the same channel over bare loopback.
#include <future>

#include "base/channel.h"
#include "bench/throughput.h"
#include "fakes/system.h"
#include "net/registration.h"
#include "net/requests.h"
#include "server/server.h"

namespace tulm::bench {
namespace {

constexpr DeviceId HOST_ID = 123'456'789;

/// Returns once the host is online. The channel brings the tokens of its viewers.
std::shared_ptr<Channel<uint64_t>> register_host() {
    const auto online = std::make_shared<Watched<bool>>();
    const auto tokens = std::make_shared<Channel<uint64_t>>();
    start_registration({.identity = {HOST_ID, to_hex(random_bytes<32>())},
                        .on_online = [online](bool is_online) { online->store(is_online); },
                        .on_incoming = [tokens](IncomingNotice notice) { tokens->send(notice.token); }});
    if (!online->wait(std::identity(), Clock::now() + PAIRING_LIMIT)) fatal("the host could not register");
    return tokens;
}

double relayed_rate() {
    const auto server = server::Server::start({.address = "127.0.0.1", .data_file = ":memory:"}).value();
    fakes::system().lock()->environment = {{"OSKATULM_SERVER", server->url()}, {"OSKATULM_NO_P2P", "1"}};
    const auto tokens = register_host();
    auto viewer = std::async(std::launch::async, [] { return relay_connect_request(HOST_ID).value().stream; });
    const auto host = relay_join_request(tokens->receive(Clock::now() + PAIRING_LIMIT).value()).value();
    return channel_rate({viewer.get(), host});
}

}  // namespace
}  // namespace tulm::bench

int main() {
    using namespace tulm::bench;
    const double channel = channel_rate();
    const double relayed = relayed_rate();
    report("relay", 100 * relayed / channel, "%", at_least(25),
           fmt::format("{:.0f} MB/s; channel {:.0f}", relayed, channel));
}
