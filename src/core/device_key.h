// The long-lived signing key with which a sharing PC proves that it is the same PC as last time.
#pragma once

#include <optional>
#include <string>

#include "base/crypto.h"
#include "base/error.h"
#include "base/path.h"

namespace tulm {

using DeviceKey = SigningKey;

/// This process's key: loaded on first use, and the same from then on.
[[nodiscard]] const DeviceKey& device_key();
/// Reads the key from the data folder, or makes one. A key that cannot be stored serves this process only.
[[nodiscard]] DeviceKey load_device_key();
/// Writes this process's key into an existing folder, readable by every account of this machine.
Result<> export_device_key(const Path& folder);

/// "3F2A-09BC-77D1-E004"
[[nodiscard]] std::string device_fingerprint(const PublicKey& key);

/// What a host signs. It binds the proof to one connection, so that it cannot be replayed on another.
[[nodiscard]] Digest identity_transcript(ByteView session_key);
/// The peer's fingerprint, if the signature is good.
[[nodiscard]] std::optional<std::string> verify_peer_identity(const PublicKey& key, const Signature& signature,
                                                              const Digest& transcript);

}  // namespace tulm
