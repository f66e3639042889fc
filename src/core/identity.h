// The ID by which other PCs reach this one, the key that claims it at the server, and the text forms of an ID.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace tulm {

using DeviceId = uint64_t;

inline constexpr std::string_view IDENTITY_FILE = "identity.txt";

struct DeviceIdentity {
    DeviceId id = 0;
    std::string key;

    bool operator==(const DeviceIdentity&) const = default;
};

/// Reads this PC's identity, and makes it on first use.
[[nodiscard]] Result<DeviceIdentity> load_identity();

/// Nine digits, with white space anywhere.
[[nodiscard]] std::optional<DeviceId> parse_device_id(std::string_view text);
/// "123 456 789"
[[nodiscard]] std::string format_device_id(DeviceId id);
/// Each in plain decimal.
[[nodiscard]] std::vector<std::string> id_strings(std::span<const DeviceId> ids);

}  // namespace tulm
