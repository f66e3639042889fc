#include "base/crypto.h"

#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <sodium.h>

#include "base/utility.h"

namespace tulm {
namespace {

/// These calls fail only when memory or the random source is gone, and no caller could go on safely then.
void require(bool succeeded) {
    if (!succeeded) fatal("the cryptography library failed");
}

void start_sodium() {
    static const bool started = sodium_init() >= 0;
    require(started);
}

/// Fetched once for the process. Left to `EVP_EncryptInit_ex`, every new cipher looks the algorithm up again in
/// OpenSSL's own cache, whose locking the thread checker cannot see, so that two sessions starting at once look racy.
/// It is kept until the process ends.
const EVP_CIPHER* chacha20_poly1305() {
    static const EVP_CIPHER* const cipher = EVP_CIPHER_fetch(nullptr, "ChaCha20-Poly1305", nullptr);
    require(cipher != nullptr);
    return cipher;
}

bool transform_in_place(EVP_CIPHER_CTX* state, ByteSpan text) {
    int size = 0;
    return EVP_CipherUpdate(state, text.data(), &size, text.data(), static_cast<int>(text.size())) == 1 &&
           EVP_CipherFinal_ex(state, text.data() + size, &size) == 1;
}

}  // namespace

void fill_random(ByteSpan bytes) {
    start_sodium();
    randombytes_buf(bytes.data(), bytes.size());
}

uint32_t random_below(uint32_t bound) {
    start_sodium();
    return randombytes_uniform(bound);
}

bool secrets_equal(ByteView a, ByteView b) {
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

Digest sha256(std::initializer_list<ByteView> pieces) {
    const std::unique_ptr<EVP_MD_CTX, FreeWith<EVP_MD_CTX_free>> state(EVP_MD_CTX_new());
    require(state && EVP_DigestInit_ex(state.get(), EVP_sha256(), nullptr) == 1);
    for (const ByteView piece : pieces) require(EVP_DigestUpdate(state.get(), piece.data(), piece.size()) == 1);
    Digest digest;
    require(EVP_DigestFinal_ex(state.get(), digest.data(), nullptr) == 1);
    return digest;
}

void hkdf_sha256(ByteView key, ByteView info, ByteSpan output) {
    const std::unique_ptr<EVP_PKEY_CTX, FreeWith<EVP_PKEY_CTX_free>> state(EVP_PKEY_CTX_new_id(EVP_PKEY_HKDF, nullptr));
    // OpenSSL takes an empty key, but not a null pointer to one.
    const uint8_t* const key_bytes = key.empty() ? output.data() : key.data();
    size_t size = output.size();
    require(state && EVP_PKEY_derive_init(state.get()) == 1 &&
            EVP_PKEY_CTX_set_hkdf_md(state.get(), EVP_sha256()) == 1 &&
            EVP_PKEY_CTX_set1_hkdf_key(state.get(), key_bytes, static_cast<int>(key.size())) == 1 &&
            EVP_PKEY_CTX_add1_hkdf_info(state.get(), info.data(), static_cast<int>(info.size())) == 1 &&
            EVP_PKEY_derive(state.get(), output.data(), &size) == 1);
}

SigningKey::SigningKey(const Secret& secret) : secret_(secret) {
    start_sodium();
    require(crypto_sign_seed_keypair(public_key_.data(), expanded_.data(), secret_.data()) == 0);
}

Signature SigningKey::sign(ByteView message) const {
    Signature signature;
    require(crypto_sign_detached(signature.data(), nullptr, message.data(), message.size(), expanded_.data()) == 0);
    return signature;
}

bool verify_signature(const PublicKey& key, ByteView message, const Signature& signature) {
    start_sodium();
    return crypto_sign_verify_detached(signature.data(), message.data(), message.size(), key.data()) == 0;
}

void Cipher::Free::operator()(evp_cipher_ctx_st* state) const {
    EVP_CIPHER_CTX_free(state);
}

Cipher::Cipher(const Key& key) : state_(EVP_CIPHER_CTX_new()) {
    require(state_ && EVP_EncryptInit_ex(state_.get(), chacha20_poly1305(), nullptr, key.data(), nullptr) == 1);
}

bool Cipher::seal(const Nonce& nonce, ByteSpan record) {
    return record.size() >= TAG_SIZE &&
           EVP_EncryptInit_ex(state_.get(), nullptr, nullptr, nullptr, nonce.data()) == 1 &&
           transform_in_place(state_.get(), record.first(record.size() - TAG_SIZE)) &&
           EVP_CIPHER_CTX_ctrl(state_.get(), EVP_CTRL_AEAD_GET_TAG, TAG_SIZE, record.last(TAG_SIZE).data()) == 1;
}

bool Cipher::open(const Nonce& nonce, ByteSpan record) {
    return record.size() >= TAG_SIZE &&
           EVP_DecryptInit_ex(state_.get(), nullptr, nullptr, nullptr, nonce.data()) == 1 &&
           EVP_CIPHER_CTX_ctrl(state_.get(), EVP_CTRL_AEAD_SET_TAG, TAG_SIZE, record.last(TAG_SIZE).data()) == 1 &&
           transform_in_place(state_.get(), record.first(record.size() - TAG_SIZE));
}

}  // namespace tulm
