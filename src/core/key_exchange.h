// SPAKE2 over the Ed25519 group: two ends get the same key only if they used the same password, and neither an
// eavesdropper nor a false peer learns anything that lets it test more than one guess.
#pragma once

#include <string_view>

#include "base/bytes.h"
#include "base/crypto.h"
#include "core/secure.h"

namespace tulm {

class KeyExchange {
public:
    /// Little-endian, below the group order.
    using Scalar = ByteArray<32>;
    /// The side's letter, then a compressed point.
    using Message = ByteArray<33>;

    KeyExchange(std::string_view password, ChannelRole side, const Scalar& secret);

    [[nodiscard]] const Message& message() const { return message_; }
    [[nodiscard]] Result<SessionKey> finish(ByteView peer_message) const;

private:
    ChannelRole side_;
    Scalar secret_;
    Scalar password_scalar_;
    Digest password_digest_;
    Message message_{};
};

/// With a fresh secret. The password is the code without the white space around it.
[[nodiscard]] KeyExchange start_key_exchange(std::string_view code, ChannelRole side);

}  // namespace tulm
