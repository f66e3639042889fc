// An allowance that everyone shares, whose last part is kept for those who ask seldom.
#pragma once

#include <variant>

#include "server/limits.h"
#include "server/origin_limiter.h"
#include "server/rate_limiter.h"

namespace tulm::server {

/// Counted as a whole alone, an allowance shared by many, such as a PC's attempts or the help requests of all, would
/// be used up by a crowd of networks that each keep within their own limits, and then no one else would get any. So
/// those who have asked often of late may not take its last few: those are kept for networks that ask seldom, such as
/// a viewer who tries a PC for the first time. The networks of an IPv6 site count together as well: otherwise one
/// site could ask from a new network each time and take the kept part too. Each `Key` has an allowance of its own.
template <typename Key = std::monostate>
class Reserve {
public:
    /// Within `seldom`, a network, and its site, asks seldom.
    Reserve(Rate in_all, int kept, Rate seldom)
        : in_all_(in_all), askers_(seldom, seldom, MAX_REMEMBERED, MAX_REMEMBERED), kept_(kept) {}

    /// Counts the origin's asking, whatever comes of it: a crowd that asks again and again after a refusal would soon
    /// count as asking seldom otherwise. Returns whether it asks seldom. One that the memory has forgotten asks seldom
    /// again; it is forgotten only when the memory is full of ones that are all further from their whole allowance
    /// than it is, so a crowd that asks often stays remembered.
    [[nodiscard]] bool count_asking(const Key& key, const Origin& origin, Instant now) {
        const bool seldom = askers_.allows(key, origin, now);
        askers_.use(key, origin, now);
        return seldom;
    }

    /// Whether one more would still leave the kept part, or not even that for one who asks seldom.
    [[nodiscard]] bool allows(const Key& key, bool seldom, Instant now) const {
        return in_all_.allows(key, now, 1, seldom ? 0 : kept_);
    }
    void use(const Key& key, Instant now) { in_all_.use(key, now); }

    void forget_rested(Instant now) {
        in_all_.forget_rested(now);
        askers_.forget_rested(now);
    }

private:
    RateLimiter<Key> in_all_;
    OriginLimiter<Key> askers_;
    int kept_;
};

}  // namespace tulm::server
