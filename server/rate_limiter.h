// Holds each of many keys to a rate, in memory that has a bound.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <tuple>
#include <utility>

#include "base/time.h"
#include "server/limits.h"

namespace tulm::server {

/// More networks than a large firm's server hears from in a few seconds, and a few MiB at most.
inline constexpr size_t MAX_REMEMBERED = 64 * 1024;

/// Holds each key to a rate, and remembers at most so many keys.
///
/// A key that is not remembered has its whole burst, so that a full memory refuses no newcomer that an empty one
/// would allow. To make room, the memory forgets the key whose rest ends first, which is the key that it gives back
/// the least. So to have a key forgotten that has n uses to rest for, a crowd must first make more than n uses with
/// each of as many other keys as the memory holds, within a burst's time: each use that it wins back costs it one
/// with every one of those keys.
template <typename Key>
class RateLimiter {
public:
    explicit RateLimiter(Rate rate, size_t max_keys = SIZE_MAX)
        : rate_(rate), max_keys_(std::max<size_t>(max_keys, 1)) {}

    /// Whether `count` more uses would still leave `spare` uses of the burst.
    [[nodiscard]] bool allows(const Key& key, Instant now, int count = 1, int spare = 0) const {
        const auto found = rested_at_.find(key);
        const Instant rested_at = found == rested_at_.end() ? now : found->second;
        return std::max(rested_at, now) + count * rate_.interval - now <= (rate_.burst - spare) * rate_.interval;
    }

    /// Counts uses, allowed or not, but never more than a whole burst ahead: a key that keeps on trying stays refused,
    /// and rests a burst's time after it stops.
    void use(const Key& key, Instant now, int count = 1) {
        auto found = rested_at_.find(key);
        if (found == rested_at_.end()) {
            if (rested_at_.size() >= max_keys_) forget(by_rest_.begin());
            found = rested_at_.emplace(key, now).first;
        } else {
            by_rest_.erase({found->second, &found->first});
        }
        Instant& rested_at = found->second;
        rested_at = std::min(std::max(rested_at, now) + count * rate_.interval, now + rate_.burst * rate_.interval);
        by_rest_.insert({rested_at, &found->first});
    }

    /// Counts uses, unless they would be too many.
    [[nodiscard]] bool allow(const Key& key, Instant now, int count = 1, int spare = 0) {
        if (!allows(key, now, count, spare)) return false;
        use(key, now, count);
        return true;
    }

    /// Frees the memory of the keys that have their whole burst again.
    void forget_rested(Instant now) {
        while (!by_rest_.empty() && by_rest_.begin()->first <= now) forget(by_rest_.begin());
    }

    [[nodiscard]] size_t size() const { return rested_at_.size(); }

private:
    /// When a key's rest ends, and the key, which its entry in `rested_at_` holds.
    using Rest = std::pair<Instant, const Key*>;
    struct EndsFirst {
        bool operator()(const Rest& a, const Rest& b) const {
            return std::tie(a.first, *a.second) < std::tie(b.first, *b.second);
        }
    };
    using ByRest = std::set<Rest, EndsFirst>;

    void forget(typename ByRest::iterator rest) {
        const auto remembered = rested_at_.find(*rest->second);
        by_rest_.erase(rest);
        rested_at_.erase(remembered);
    }

    Rate rate_;
    size_t max_keys_;
    std::map<Key, Instant> rested_at_;
    /// The same keys, those that have their burst back soonest first, so that finding them costs no search.
    ByRest by_rest_;
};

}  // namespace tulm::server
