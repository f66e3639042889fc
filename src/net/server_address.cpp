#include "net/server_address.h"

#include "base/build_settings.h"
#include "net/address.h"
#include "platform/system.h"

namespace tulm {
namespace {

constexpr uint16_t FALLBACK_PORT = 443;
constexpr uint16_t RENDEZVOUS_PORT = 3478;

std::string built_in_url() {
    return fmt::format("wss://{}/", build::SERVER_HOST);
}

std::string rendezvous_on(std::string host) {
    return platform::Endpoint{std::move(host), RENDEZVOUS_PORT}.text();
}

}  // namespace

std::string relay_server_url() {
    return platform::env_var("OSKATULM_SERVER").value_or(built_in_url());
}

std::optional<platform::Endpoint> fallback_address_for(std::string_view url) {
    if (url != built_in_url()) return std::nullopt;
    return platform::Endpoint{std::string(build::FALLBACK_ADDRESS), FALLBACK_PORT};
}

std::vector<std::string> udp_rendezvous_servers() {
    if (const auto chosen = platform::env_var("OSKATULM_UDP")) return {*chosen};
    const std::string url = relay_server_url();
    const auto parsed = parse_url(url);
    std::vector servers{rendezvous_on(parsed ? parsed->server.host : "")};
    if (const auto fallback = fallback_address_for(url)) servers.push_back(rendezvous_on(fallback->address));
    return servers;
}

}  // namespace tulm
