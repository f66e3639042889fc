// How much the server lets one PC or one network ask of it, and how long it waits for them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <map>

#include "base/time.h"

namespace tulm::server {

/// So many at once, and after that one per interval.
struct Rate {
    int burst = 0;
    Duration interval{};
};

struct Limits {
    /// From the TCP connection to the end of the request line.
    Duration request_wait = 10s;
    /// For the TLS handshake, from the client's first byte, and for the WebSocket handshake after it.
    Duration handshake_wait = 5s;
    /// From `CONNECT` to the PC's `JOIN`.
    Duration join_wait = 20s;
    /// A client is pinged after half of this, and dropped when all of it has passed without a sign of life.
    Duration silence = 90s;
    /// How long a client that is sent away has to read what is still on its way to it.
    Duration closing_wait = 30s;

    /// Connections open at once, in all. The server lowers it to what its descriptor limit allows.
    size_t connections = 10'000;
    /// Of those, the most that have not sent their request line yet, handshakes included: in all, and from one
    /// network. A new connection sends the oldest of them away, so that a crowd that says nothing holds no place for
    /// long.
    size_t unspoken = 1'000;
    size_t unspoken_per_network = 50;
    /// Connections from one network that have sent their request line: its PCs, their sessions and their questions.
    size_t connections_per_network = 1000;
    /// A known PC's changed details are saved at most this often; the server keeps the latest in the meantime.
    Duration save_interval = 60s;
    Rate new_ids_per_network{500, 60s};
    /// Counts `CONNECT` and `WAKE`. It refills more slowly than a PC's, so no one network can keep a PC busy.
    Rate attempts_per_network{120, 2s};
    Rate attempts_per_pc{30, 1s};
    Rate help_per_network{30, 20s};
    Rate help_per_pc{5, 60s};
};

/// Holds each key to a rate.
template <typename Key>
class RateLimiter {
public:
    explicit RateLimiter(Rate rate) : rate_(rate) {}

    /// Counts one use, unless it would be one too many.
    [[nodiscard]] bool allow(const Key& key, Instant now) {
        Instant& rested_at = rested_at_.try_emplace(key, now).first->second;
        const Instant after_use = std::max(rested_at, now) + rate_.interval;
        if (after_use - now > rate_.burst * rate_.interval) return false;
        rested_at = after_use;
        return true;
    }

    /// Frees the memory of the keys that have their whole burst again.
    void forget_rested(Instant now) {
        std::erase_if(rested_at_, [&](const auto& entry) { return entry.second <= now; });
    }

private:
    Rate rate_;
    std::map<Key, Instant> rested_at_;
};

}  // namespace tulm::server
