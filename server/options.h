// The server's command line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/error.h"

namespace tulm::server {

inline constexpr std::string_view USAGE =
    R"(usage: oskatulm-server --listen ADDRESS:PORT --udp-port PORT --data FILE [--cert FILE --key FILE]
                       [--connections COUNT]

The rendezvous and relay server through which OSKA TULM reaches a PC by its ID.

  --listen ADDRESS:PORT  where to take WebSocket connections, such as 0.0.0.0:443 or [::]:443
  --udp-port PORT        where, on the same address, to tell PCs their public address; they expect 3478
  --data FILE            the SQLite file of IDs and help requests, made if it is missing
  --cert FILE            the certificate chain, in PEM; without it the server speaks plain ws
  --key FILE             the certificate's private key, in PEM
  --connections COUNT    the most connections open at once, 10000 unless given; fewer if the descriptor limit
                         allows fewer
  --help                 show this text
)";

struct CertificateFiles {
    std::string chain;
    std::string key;
};

/// Some 850 MiB when they are all registered PCs over TLS.
inline constexpr size_t DEFAULT_CONNECTIONS = 10'000;

/// A port of 0 lets the system choose one.
struct Options {
    /// A numeric IPv4 or IPv6 address, without brackets.
    std::string address;
    uint16_t port = 0;
    uint16_t udp_port = 0;
    std::string data_file;
    std::optional<CertificateFiles> certificate;
    size_t connections = DEFAULT_CONNECTIONS;
};

/// As many as wanted, if the process may hold that many descriptors beside those that it needs for itself.
[[nodiscard]] size_t connections_within(size_t wanted, uint64_t descriptor_limit);

/// Takes the arguments after the program's name.
[[nodiscard]] Result<Options> parse_options(std::span<const std::string_view> arguments);

}  // namespace tulm::server
