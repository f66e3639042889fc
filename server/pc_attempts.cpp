#include "server/pc_attempts.h"

namespace tulm::server {

PcAttempts::PcAttempts(const Limits& limits)
    : per_pc_(limits.attempts_per_pc),
      per_caller_(limits.attempts_per_caller, MAX_REMEMBERED),
      kept_(limits.attempts_kept) {}

bool PcAttempts::allow(PcId pc, const Network& network, Instant now) {
    const bool seldom = per_caller_.allows({pc, network}, now);
    // Refused attempts count too, or a crowd that tries again and again would soon count as calling seldom.
    per_caller_.use({pc, network}, now);
    return per_pc_.allow(pc, now, 1, seldom ? 0 : kept_);
}

void PcAttempts::forget_rested(Instant now) {
    per_pc_.forget_rested(now);
    per_caller_.forget_rested(now);
}

}  // namespace tulm::server
