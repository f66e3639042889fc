// The text lines that go to the server, and what its replies and notices mean.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "net/registration.h"
#include "net/requests.h"

namespace tulm {

/// Empty texts are left out.
[[nodiscard]] std::string register_line(const DeviceIdentity& identity, std::string_view lan_text,
                                        std::string_view mac_text);
[[nodiscard]] Result<> read_register_reply(std::string_view reply);

struct PairingMode {
    /// The server allows trying a direct path.
    bool p2p_allowed = false;
    /// This side, the viewer's, has the last word on the path.
    bool decider = false;

    bool operator==(const PairingMode&) const = default;
};

[[nodiscard]] Result<PairingMode> read_connect_reply(std::string_view reply, DeviceId id);
[[nodiscard]] Result<PairingMode> read_join_reply(std::string_view reply);

[[nodiscard]] std::string help_line(const HelpRequest& request);
[[nodiscard]] Result<uint32_t> read_help_reply(std::string_view reply);
[[nodiscard]] Result<uint32_t> read_wake_reply(std::string_view reply);
[[nodiscard]] std::vector<platform::Endpoint> read_lookup_reply(std::string_view reply);
[[nodiscard]] std::optional<std::vector<bool>> read_online_reply(std::string_view reply, size_t id_count);

struct PermsNotice {
    PermissionBits perms;

    bool operator==(const PermsNotice&) const = default;
};

struct WakeNotice {
    /// MAC addresses separated by ",".
    std::string mac_text;

    bool operator==(const WakeNotice&) const = default;
};

using ServerNotice = std::variant<IncomingNotice, PermsNotice, WakeNotice>;

/// None for a text that is no notice or cannot be read.
[[nodiscard]] std::optional<ServerNotice> read_notice(std::string_view text);

}  // namespace tulm
