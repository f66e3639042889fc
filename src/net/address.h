// The text forms of socket addresses and of URLs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "platform/socket.h"

namespace tulm {

struct HostAndPort {
    /// A name or a numeric address, without brackets.
    std::string host;
    uint16_t port = 0;
};

/// "name:80", "192.0.2.1:80" or "[2001:db8::1]:80".
[[nodiscard]] Result<HostAndPort> parse_host_and_port(std::string_view text);

/// The reverse of `Endpoint::text`: numeric addresses only, and no white space.
[[nodiscard]] std::optional<platform::Endpoint> parse_endpoint(std::string_view text);

/// False for an address that no other PC can have: unspecified, loopback (unless `own` is loopback too, as when the
/// server runs on this PC), multicast, broadcast or reserved, an IPv6 form of one of those (IPv4-mapped or -compatible,
/// NAT64, 6to4 or IPv4-translated), and port 0. A private address stays possible: a server inside a company's network
/// sees its PCs under theirs.
[[nodiscard]] bool can_be_peer(const platform::Endpoint& peer, const platform::Endpoint& own);

/// A "ws", "wss", "http" or "https" URL.
struct WebUrl {
    /// In lower case.
    std::string scheme;
    /// The host and, if it was given, the port, as they were written.
    std::string authority;
    HostAndPort server;
    /// The path and the query; starts with "/".
    std::string target;

    [[nodiscard]] bool uses_tls() const { return scheme == "wss" || scheme == "https"; }
};

[[nodiscard]] Result<WebUrl> parse_url(std::string_view text);

/// Where a redirect from `base` leads; `location` may be relative.
[[nodiscard]] Result<WebUrl> follow_location(const WebUrl& base, std::string_view location);

}  // namespace tulm
