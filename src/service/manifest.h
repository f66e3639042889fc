// What the update server publishes about a release, and the proof that a downloaded file is that release.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/crypto.h"
#include "base/error.h"

namespace tulm {

struct UpdateInfo {
    std::string version;
    Digest sha256{};
    Signature signature{};
};

/// The next quoted text after the first mention of the quoted key. Escapes are not understood.
[[nodiscard]] std::optional<std::string_view> json_string_field(std::string_view text, std::string_view key);

/// None if the manifest offers nothing newer than `current_version`.
[[nodiscard]] Result<std::optional<UpdateInfo>> parse_manifest(std::string_view text, std::string_view current_version);

/// The signature covers the version as well as the digest, so an old release cannot be passed off as a new one.
[[nodiscard]] Result<> verify_release(const UpdateInfo& update, ByteView program, std::string_view release_key_hex);

}  // namespace tulm
