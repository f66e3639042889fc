#include "net/rendezvous.h"

#include <algorithm>

#include "base/crypto.h"
#include "net/address.h"
#include "net/server_address.h"

namespace tulm {
namespace {

constexpr std::string_view PROBE_TAG = "OSKA?";
constexpr std::string_view REPLY_TAG = "OSKA!";
constexpr size_t NONCE_SIZE = 8;
constexpr int ROUNDS = 3;

Task<std::vector<platform::Endpoint>> resolve_servers(Instant deadline) {
    std::vector<platform::Endpoint> targets;
    const std::vector<std::string> servers = udp_rendezvous_servers();
    for (const std::string& text : servers) {
        const Result<HostAndPort> server = parse_host_and_port(text);
        if (!server) continue;
        const auto found = co_await resolve_in_background(server->host, server->port, deadline);
        if (found) targets.insert(targets.end(), found->begin(), found->end());
    }
    targets.erase(std::unique(targets.begin(), targets.end()), targets.end());
    co_return targets;
}

/// What follows `header` in the first datagram that starts with it and has more to say.
Task<std::optional<std::string>> wait_for_reply(Udp::socket& socket, std::string_view header, Instant deadline) {
    for (;;) {
        const auto datagram = co_await receive_datagram(socket, deadline);
        if (!datagram) co_return std::nullopt;
        const std::string_view text = as_text(datagram->payload);
        if (text.size() > header.size() && text.starts_with(header)) co_return std::string(text.substr(header.size()));
    }
}

}  // namespace

Task<std::optional<platform::Endpoint>> query_public_address(Udp::socket& socket, Instant deadline,
                                                             Duration round_length) {
    const std::vector<platform::Endpoint> targets = co_await resolve_servers(deadline);
    const std::string nonce(as_text(random_bytes<NONCE_SIZE>()));
    const std::string probe = std::string(PROBE_TAG) + nonce;
    const std::string reply_header = std::string(REPLY_TAG) + nonce;

    for (int round = 0; round < ROUNDS && Clock::now() < deadline; ++round) {
        for (const auto& target : targets) send_datagram(socket, as_bytes(probe), to_socket_address<Udp>(target));
        const Instant round_end = std::min(Clock::now() + round_length, deadline);
        const std::optional<std::string> address = co_await wait_for_reply(socket, reply_header, round_end);
        if (address) co_return parse_endpoint(*address);
    }
    co_return std::nullopt;
}

}  // namespace tulm
