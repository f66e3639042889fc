// What a host whose identity changed sends to be kept, held back until the user has trusted or refused it, within a
// bound on the bytes held.
#pragma once

#include "base/guarded.h"
#include "viewer/messages.h"
#include "viewer/session_state.h"

namespace tulm {

/// Past this much, the loop reads no more until the user has answered, so that a host cannot fill the memory.
inline constexpr size_t HELD_BYTES_LIMIT = 16 * 1024 * 1024;

/// What a host leaves on this PC, or says in the name of the PC that it claims to be.
[[nodiscard]] bool is_kept(const SessionMessage& message);
/// What holding the message costs, counted against `HELD_BYTES_LIMIT`.
[[nodiscard]] size_t held_size(const SessionMessage& message);

/// Kept messages in the host's order. Belongs to the thread that reads the session.
class HeldMessages {
public:
    explicit HeldMessages(const Watched<PeerTrust>& trust) : trust_(trust) {}

    /// False if holding the message would pass the bound, the first one included.
    [[nodiscard]] bool has_room_for(const SessionMessage& message) const;
    /// Waits for the user's answer if the message would not fit.
    void make_room(const SessionMessage& message) const;

    /// False if the message may be applied now; otherwise it waits, or is dropped if the host was refused.
    bool hold(const SessionMessage& message);
    /// Once the user has answered: what waited, unless the host was refused.
    [[nodiscard]] Messages take_answered();

    /// How long a read may wait before the answer is looked for again.
    [[nodiscard]] Instant next_look() const;

private:
    const Watched<PeerTrust>& trust_;
    Messages held_;
    size_t held_bytes_ = 0;
};

}  // namespace tulm
