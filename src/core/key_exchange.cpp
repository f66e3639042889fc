#include "core/key_exchange.h"

#include <algorithm>

#include <sodium.h>

#include "base/text.h"

namespace tulm {
namespace {

using Scalar = KeyExchange::Scalar;
using GroupPoint = ByteArray<32>;
using WideScalar = ByteArray<64>;

struct Side {
    uint8_t letter;
    std::string_view label;
    /// A point whose discrete logarithm nobody knows. Times the password, it masks this side's message.
    std::string_view mask;
};

constexpr Side VIEWER{'A', "oskatulm-viewer", "15cfd18e385952982b6a8f8c7854963b58e34388c8e6dae891db756481a02312"};
constexpr Side HOST{'B', "oskatulm-host", "f04f2e7eb734b2a8f8b472eaf9c3c632576ac64aea650b496a8a20ff00e583c3"};

Scalar reduce(const WideScalar& wide) {
    Scalar scalar;
    crypto_core_ed25519_scalar_reduce(scalar.data(), wide.data());
    return scalar;
}

Scalar hash_to_scalar(std::string_view password) {
    ByteArray<48> big_endian;
    hkdf_sha256(as_bytes(password), as_bytes("SPAKE2 pw"), big_endian);
    WideScalar wide{};
    std::ranges::reverse_copy(big_endian, wide.begin());
    return reduce(wide);
}

GroupPoint password_mask(const Side& side, const Scalar& password) {
    GroupPoint mask;
    if (crypto_scalarmult_ed25519_noclamp(mask.data(), password.data(), from_hex(side.mask)->data()) != 0) {
        fatal("the password hashed to zero");
    }
    return mask;
}

}  // namespace

KeyExchange::KeyExchange(std::string_view password, ChannelRole side, const Scalar& secret)
    : side_(side),
      secret_(secret),
      password_scalar_(hash_to_scalar(password)),
      password_digest_(sha256({as_bytes(password)})) {
    const Side& own = side == ChannelRole::Viewer ? VIEWER : HOST;
    message_[0] = own.letter;
    GroupPoint unmasked;
    if (crypto_scalarmult_ed25519_base_noclamp(unmasked.data(), secret.data()) != 0 ||
        crypto_core_ed25519_add(&message_[1], unmasked.data(), password_mask(own, password_scalar_).data()) != 0) {
        fatal("the key exchange's secret is zero");
    }
}

Result<SessionKey> KeyExchange::finish(ByteView peer_message) const {
    const bool is_viewer = side_ == ChannelRole::Viewer;
    const Side& peer = is_viewer ? HOST : VIEWER;
    GroupPoint unmasked;
    GroupPoint shared;
    // A valid point is canonical, in the prime-order group and not the identity.
    const bool agreed =
        peer_message.size() == sizeof(Message) && peer_message[0] == peer.letter &&
        crypto_core_ed25519_is_valid_point(&peer_message[1]) == 1 &&
        crypto_core_ed25519_sub(unmasked.data(), &peer_message[1], password_mask(peer, password_scalar_).data()) == 0 &&
        crypto_scalarmult_ed25519_noclamp(shared.data(), secret_.data(), unmasked.data()) == 0;
    if (!agreed) return fail(ErrorKind::InvalidData, "key exchange failed");

    const ByteView own_point = ByteView(message_).subspan(1);
    const ByteView peer_point = peer_message.subspan(1);
    return sha256({password_digest_, sha256({as_bytes(VIEWER.label)}), sha256({as_bytes(HOST.label)}),
                   is_viewer ? own_point : peer_point, is_viewer ? peer_point : own_point, shared});
}

KeyExchange start_key_exchange(std::string_view code, ChannelRole side) {
    return {trim(code), side, reduce(random_bytes<sizeof(WideScalar)>())};
}

}  // namespace tulm
