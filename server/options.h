// The server's command line.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/error.h"

namespace tulm::server {

inline constexpr std::string_view USAGE =
    R"(usage: oskatulm-server --listen ADDRESS:PORT --udp-port PORT --data FILE [--cert FILE --key FILE]

The rendezvous and relay server through which OSKA TULM reaches a PC by its ID.

  --listen ADDRESS:PORT  where to take WebSocket connections, such as 0.0.0.0:443 or [::]:443
  --udp-port PORT        where, on the same address, to tell PCs their public address; they expect 3478
  --data FILE            the SQLite file of IDs and help requests, made if it is missing
  --cert FILE            the certificate chain, in PEM; without it the server speaks plain ws
  --key FILE             the certificate's private key, in PEM
  --help                 show this text
)";

struct CertificateFiles {
    std::string chain;
    std::string key;
};

/// A port of 0 lets the system choose one.
struct Options {
    /// A numeric IPv4 or IPv6 address, without brackets.
    std::string address;
    uint16_t port = 0;
    uint16_t udp_port = 0;
    std::string data_file;
    std::optional<CertificateFiles> certificate;
};

/// Takes the arguments after the program's name.
[[nodiscard]] Result<Options> parse_options(std::span<const std::string_view> arguments);

}  // namespace tulm::server
