// What a viewer may do on the sharing PC.
#pragma once

#include <cstdint>
#include <utility>

namespace tulm {

enum class Permission : uint16_t {
    Input = 0x001,
    Files = 0x002,
    Clipboard = 0x004,
    Chat = 0x008,
    Drawing = 0x010,
    Scripts = 0x020,
    Voice = 0x040,
    /// Locking the PC, blanking its screen and blocking its user's input.
    Lock = 0x080,
    Restart = 0x100,
};

/// A set of permissions; by default all of them.
struct PermissionBits {
    static constexpr uint16_t ALL = 0x1FF;

    uint16_t value = ALL;

    [[nodiscard]] constexpr bool allows(Permission permission) const {
        return (value & std::to_underlying(permission)) != 0;
    }

    bool operator==(const PermissionBits&) const = default;
};

}  // namespace tulm
