#include "server/pc_attempts.h"

#include <optional>

#include "server/addresses.h"

namespace tulm::server {

PcAttempts::PcAttempts(const Limits& limits)
    : per_pc_(limits.attempts_per_pc),
      per_caller_(limits.attempts_per_caller, MAX_REMEMBERED),
      per_calling_site_(limits.attempts_per_caller, MAX_REMEMBERED),
      kept_(limits.attempts_kept) {}

bool PcAttempts::allow(PcId pc, const Network& network, Instant now) {
    const std::optional<Network> site = site_of(network);
    const bool seldom = per_caller_.allows({pc, network}, now) && (!site || per_calling_site_.allows({pc, *site}, now));
    // Refused attempts count too, or a crowd that tries again and again would soon count as calling seldom.
    per_caller_.use({pc, network}, now);
    if (site) per_calling_site_.use({pc, *site}, now);
    return per_pc_.allow(pc, now, 1, seldom ? 0 : kept_);
}

void PcAttempts::forget_rested(Instant now) {
    per_pc_.forget_rested(now);
    per_caller_.forget_rested(now);
    per_calling_site_.forget_rested(now);
}

}  // namespace tulm::server
