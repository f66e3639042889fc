// Holds a network and its site to a rate each, so that the many networks of one IPv6 site count together as well.
#pragma once

#include <cstdint>
#include <utility>
#include <variant>

#include "server/addresses.h"
#include "server/limits.h"
#include "server/rate_limiter.h"

namespace tulm::server {

/// A /48 holds 65,536 IPv6 networks, so a limit per network alone would let one site take as much as that many
/// networks. Both counts are checked before either is used, so that one's refusal uses up nothing of the other. An
/// IPv4 network is a site of its own, and is held to the network's rate alone. Counts for each `Key` apart, such as a
/// PC that is called.
template <typename Key = std::monostate>
class OriginLimiter {
public:
    OriginLimiter(Rate per_network, Rate per_site, size_t max_networks = SIZE_MAX, size_t max_sites = SIZE_MAX)
        : networks_(per_network, max_networks), sites_(per_site, max_sites) {}

    [[nodiscard]] bool allows(const Key& key, const Origin& origin, Instant now, int count = 1) const {
        return networks_.allows({key, origin.network}, now, count) &&
               (!has_site(origin) || sites_.allows({key, origin.site}, now, count));
    }

    void use(const Key& key, const Origin& origin, Instant now, int count = 1) {
        networks_.use({key, origin.network}, now, count);
        if (has_site(origin)) sites_.use({key, origin.site}, now, count);
    }

    [[nodiscard]] bool allow(const Key& key, const Origin& origin, Instant now, int count = 1) {
        if (!allows(key, origin, now, count)) return false;
        use(key, origin, now, count);
        return true;
    }

    [[nodiscard]] bool allows(const Origin& origin, Instant now, int count = 1) const
        requires std::is_same_v<Key, std::monostate>
    {
        return allows({}, origin, now, count);
    }
    void use(const Origin& origin, Instant now, int count = 1)
        requires std::is_same_v<Key, std::monostate>
    {
        use({}, origin, now, count);
    }
    [[nodiscard]] bool allow(const Origin& origin, Instant now, int count = 1)
        requires std::is_same_v<Key, std::monostate>
    {
        return allow({}, origin, now, count);
    }

    void forget_rested(Instant now) {
        networks_.forget_rested(now);
        sites_.forget_rested(now);
    }

private:
    static bool has_site(const Origin& origin) { return origin.site != origin.network; }

    RateLimiter<std::pair<Key, Network>> networks_;
    RateLimiter<std::pair<Key, Network>> sites_;
};

}  // namespace tulm::server
