#include "core/device_key.h"

#include "base/text.h"
#include "core/data_folder.h"
#include "core/whole_file.h"
#include "platform/secrets.h"

namespace tulm {
namespace {

constexpr std::string_view DEVICE_KEY_FILE = "device.key";
constexpr std::string_view IDENTITY_LABEL = "oskatulm-device-identity-v1";
constexpr size_t SECRET_SIZE = sizeof(DeviceKey::Secret);

Result<Bytes> protect(const DeviceKey::Secret& secret, platform::SecretScope scope) {
    auto blob = platform::protect_secret(secret, scope);
    if (!blob) return fail("could not encrypt");
    return std::move(*blob);
}

std::optional<DeviceKey::Secret> unprotect(ByteView blob) {
    const auto secret = platform::unprotect_secret(blob);
    return secret ? to_array<SECRET_SIZE>(*secret) : std::nullopt;
}

std::vector<std::string> fingerprint_groups(std::string_view text, size_t group_size) {
    std::vector<std::string> groups;
    for (size_t at = 0; at < text.size(); at += group_size) groups.emplace_back(text.substr(at, group_size));
    return groups;
}

}  // namespace

const DeviceKey& device_key() {
    static const DeviceKey key = load_device_key();
    return key;
}

DeviceKey load_device_key() {
    const auto fresh = random_bytes<SECRET_SIZE>();
    const auto blob = read_or_create_file(
        data_dir() / DEVICE_KEY_FILE, [](ByteView stored) { return unprotect(stored).has_value(); },
        [&] { return protect(fresh, secret_scope()); });
    return DeviceKey(blob ? unprotect(*blob).value_or(fresh) : fresh);
}

Result<> export_device_key(const Path& folder) {
    return write_file(folder / DEVICE_KEY_FILE, TRY(protect(device_key().secret(), platform::SecretScope::Machine)));
}

std::string device_fingerprint(const PublicKey& key) {
    constexpr size_t SHOWN_BYTES = 8;
    constexpr size_t GROUP_DIGITS = 4;
    const Digest digest = sha256({key});
    return join(fingerprint_groups(to_ascii_upper(to_hex(ByteView(digest).first(SHOWN_BYTES))), GROUP_DIGITS), "-");
}

Digest identity_transcript(ByteView session_key) {
    return sha256({as_bytes(IDENTITY_LABEL), session_key});
}

std::optional<std::string> verify_peer_identity(const PublicKey& key, const Signature& signature,
                                                const Digest& transcript) {
    if (!verify_signature(key, transcript, signature)) return std::nullopt;
    return device_fingerprint(key);
}

}  // namespace tulm
