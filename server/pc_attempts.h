// How a PC's allowance of attempts to reach it is shared between the networks that call it.
#pragma once

#include <utility>

#include "server/limits.h"
#include "server/rate_limiter.h"
#include "server/store.h"

namespace tulm::server {

/// Counted per PC alone, a crowd of networks that each keep within their own allowance would use up the PC's, and
/// then no one else could reach it. So the networks that have called the PC often of late may not take its last few
/// attempts: those are kept for the networks that call it seldom, such as a viewer who tries it for the first time.
/// An IPv6 site has thousands of networks, so its networks count together as well: otherwise one site could call
/// from a new network each time and take the kept attempts too.
class PcAttempts {
public:
    explicit PcAttempts(const Limits& limits);

    /// Counts one attempt of the network to reach the PC, unless it would be one too many.
    [[nodiscard]] bool allow(PcId pc, const Network& network, Instant now);
    void forget_rested(Instant now);

private:
    RateLimiter<PcId> per_pc_;
    /// A network that the memory has forgotten calls seldom again. It is forgotten only when the memory is full of
    /// pairs that are all further from their whole allowance than it is, so a crowd that calls often stays remembered.
    RateLimiter<std::pair<PcId, Network>> per_caller_;
    RateLimiter<std::pair<PcId, Network>> per_calling_site_;
    int kept_;
};

}  // namespace tulm::server
