#include "net/reach.h"

#include <algorithm>
#include <memory>
#include <span>

#include "base/channel.h"
#include "base/text.h"
#include "base/thread.h"
#include "net/address.h"
#include "net/requests.h"
#include "platform/console.h"
#include "platform/system.h"

namespace tulm {
namespace {

constexpr size_t MAX_LAN_PROBES = 16;
constexpr Duration LAN_PROBE_LIMIT = 1s;
constexpr Duration LAN_RACE_LIMIT = 1100ms;
constexpr Duration ADDRESS_CONNECT_LIMIT = 5s;

/// The first of the addresses to accept a connection. The others' connections are closed.
std::optional<platform::TcpStream> race_to(std::span<const platform::Endpoint> addresses) {
    addresses = addresses.first(std::min(addresses.size(), MAX_LAN_PROBES));
    const auto outcomes = std::make_shared<Channel<Result<platform::TcpStream>>>();
    for (const platform::Endpoint& address : addresses) {
        spawn_detached([address, race = std::weak_ptr(outcomes)] {
            auto stream = platform::TcpStream::connect(address, Clock::now() + LAN_PROBE_LIMIT);
            if (const auto channel = race.lock()) channel->send(std::move(stream));
        });
    }
    const Instant deadline = Clock::now() + LAN_RACE_LIMIT;
    for (size_t running = addresses.size(); running > 0; --running) {
        const auto outcome = outcomes->receive(deadline);
        if (!outcome) break;
        if (*outcome) return **outcome;
    }
    return std::nullopt;
}

Result<ReachResult> reach_id(DeviceId id) {
    if (!platform::env_var_is_set("OSKATULM_NO_DIRECT")) {
        if (const auto stream = race_to(query_lan_addresses(id))) {
            const auto peer = stream->peer_endpoint();
            print_line("Connected directly to {}", peer ? peer->text() : "");
            return ReachResult{*stream, true};
        }
    }
    print_line("Connecting to ID {} through the internet ...", format_device_id(id));
    const SessionStream session = TRY(relay_connect_request(id));
    const bool direct = session.path == SessionPath::Direct;
    if (direct) print_line("Direct connection over the internet");
    return ReachResult{session.stream, direct};
}

Result<std::vector<platform::Endpoint>> addresses_of(std::string_view target) {
    const std::string text =
        target.contains(':') ? std::string(target) : fmt::format("{}:{}", target, DEFAULT_LAN_PORT);
    const HostAndPort pc = TRY(parse_host_and_port(text));
    return platform::resolve(pc.host, pc.port);
}

Result<ReachResult> reach_address(std::string_view target) {
    const std::string invalid = fmt::format("invalid ID or address: {}", target);
    const auto addresses = TRY(context(addresses_of(target), invalid));
    if (addresses.empty()) return fail(Error(invalid));

    print_line("Connecting to {} on the local network ...", addresses.front().text());
    const auto stream =
        TRY(context(platform::TcpStream::connect(addresses.front(), Clock::now() + ADDRESS_CONNECT_LIMIT),
                    "could not reach that PC (check the address, that OSKATULM is sharing there, and the firewall)"));
    return ReachResult{stream, true};
}

}  // namespace

Result<ReachResult> reach_pc(std::string_view target) {
    if (const auto id = parse_device_id(target)) return reach_id(*id);
    return reach_address(trim(target));
}

}  // namespace tulm
