// Trust on first use: the fingerprint that each remote PC showed last time. White space in a peer's ID is ignored.
#pragma once

#include <string>
#include <string_view>

namespace tulm {

struct KnownDeviceCheck {
    enum class Verdict { Unknown, Same, Changed };

    Verdict verdict = Verdict::Unknown;
    /// Empty for an unknown PC.
    std::string stored_fingerprint;

    bool operator==(const KnownDeviceCheck&) const = default;
};

[[nodiscard]] KnownDeviceCheck check_known_device(std::string_view peer_id, std::string_view fingerprint);
void remember_device(std::string_view peer_id, std::string_view fingerprint);

}  // namespace tulm
