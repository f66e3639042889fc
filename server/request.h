// The one line of text with which every client opens its connection.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/crypto.h"

namespace tulm::server {

using PcId = uint64_t;
using PairingToken = uint64_t;

/// Room for the longest help request, and for asking after some three thousand PCs at once.
inline constexpr size_t MAX_LINE_SIZE = 32 * 1024;

/// "REGISTER id key [v=version] [lan=addresses] [mac=addresses]"
struct RegisterRequest {
    PcId id = 0;
    Digest key_hash{};
    /// Both lists are joined by "," and hold well-formed entries only, so they can be passed on as they are.
    std::string lan_addresses;
    std::string mac_addresses;
};

/// "CONNECT id"
struct ConnectRequest {
    PcId id = 0;
};

/// "JOIN token"
struct JoinRequest {
    PairingToken token = 0;
};

/// "HELP id name contact problem remark", each text percent-encoded. Here they are decoded and safe to print.
struct HelpRequest {
    PcId id = 0;
    std::string name;
    std::string contact;
    std::string problem;
    std::string remark;
};

/// "WAKE id"
struct WakeRequest {
    PcId id = 0;
};

/// "LOOKUP id"
struct LookupRequest {
    PcId id = 0;
};

/// "ONLINE id id ..."
struct OnlineRequest {
    std::vector<PcId> ids;
};

using Request =
    std::variant<RegisterRequest, ConnectRequest, JoinRequest, HelpRequest, WakeRequest, LookupRequest, OnlineRequest>;

[[nodiscard]] std::optional<Request> parse_request(std::string_view line);

}  // namespace tulm::server
