// Random numbers, digests, signatures and authenticated encryption, over libsodium and OpenSSL.
#pragma once

#include <bit>
#include <concepts>
#include <initializer_list>
#include <memory>

#include "base/bytes.h"

struct evp_cipher_ctx_st;

namespace tulm {

/// From the operating system's random source.
void fill_random(ByteSpan bytes);

template <size_t N>
[[nodiscard]] ByteArray<N> random_bytes() {
    ByteArray<N> bytes;
    fill_random(bytes);
    return bytes;
}

template <std::unsigned_integral T>
[[nodiscard]] T random_number() {
    return std::bit_cast<T>(random_bytes<sizeof(T)>());
}

/// Uniform in 0 to `bound` - 1.
[[nodiscard]] uint32_t random_below(uint32_t bound);

/// Takes the same time wherever the two differ.
[[nodiscard]] bool secrets_equal(ByteView a, ByteView b);

using Digest = ByteArray<32>;

/// The digest of the pieces, one after the other.
[[nodiscard]] Digest sha256(std::initializer_list<ByteView> pieces);
/// HKDF-SHA256 with an empty salt.
void hkdf_sha256(ByteView key, ByteView info, ByteSpan output);

using PublicKey = ByteArray<32>;
using Signature = ByteArray<64>;

/// An Ed25519 key pair.
class SigningKey {
public:
    using Secret = ByteArray<32>;

    explicit SigningKey(const Secret& secret);

    [[nodiscard]] const Secret& secret() const { return secret_; }
    [[nodiscard]] const PublicKey& public_key() const { return public_key_; }
    [[nodiscard]] Signature sign(ByteView message) const;

private:
    Secret secret_;
    PublicKey public_key_{};
    ByteArray<64> expanded_{};
};

/// Strict: a non-canonical scalar or key, and a point of small order, are refused.
[[nodiscard]] bool verify_signature(const PublicKey& key, ByteView message, const Signature& signature);

/// ChaCha20-Poly1305 under one key, in place and without associated data. A record is its text followed by the tag.
class Cipher {
public:
    using Key = ByteArray<32>;
    using Nonce = ByteArray<12>;
    static constexpr size_t TAG_SIZE = 16;

    explicit Cipher(const Key& key);

    /// Encrypts all but the last `TAG_SIZE` bytes of the record, and puts the tag there.
    [[nodiscard]] bool seal(const Nonce& nonce, ByteSpan record);
    /// Decrypts all but the last `TAG_SIZE` bytes. False, with the record spoilt, if it is not authentic.
    [[nodiscard]] bool open(const Nonce& nonce, ByteSpan record);

private:
    struct Free {
        void operator()(evp_cipher_ctx_st* state) const;
    };
    std::unique_ptr<evp_cipher_ctx_st, Free> state_;
};

}  // namespace tulm
