// A sharing PC's standing registration with the server, which makes it reachable by its ID and brings it notices.
#pragma once

#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>

#include "base/time.h"
#include "core/identity.h"
#include "core/permissions.h"

namespace tulm {

/// A viewer wants this PC. Answer with `relay_join_request`, on a thread of its own, with a limit that counts from the
/// notice: the caller decides how long the pairing's talk takes.
struct IncomingNotice {
    uint64_t token = 0;
    PermissionBits perms;

    bool operator==(const IncomingNotice&) const = default;
};

/// The callbacks run on the network's threads, one at a time, and must not block.
struct Registration {
    DeviceIdentity identity;
    /// The LAN listener's "address:port" texts joined by ","; empty without a listener. Asked at every registration,
    /// since the listener may come later; like the callbacks, it must not block.
    std::function<std::string()> lan_text = [] { return std::string(); };

    std::function<void(bool)> on_online;
    /// What viewers from the local network may do from now on.
    std::function<void(PermissionBits)> on_default_perms;
    std::function<void(IncomingNotice)> on_incoming;

    Duration reply_limit = 30s;
    Duration keep_alive_period = 25s;
    Duration retry_pause = 10s;
};

/// Returns at once. Registers in the background, and again after every failure until a stop is requested. Prints how
/// that goes, and sends the wake-up packets that the server asks for.
void start_registration(Registration registration, std::stop_token stop = {});

}  // namespace tulm
