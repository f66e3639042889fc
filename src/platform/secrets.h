// Secrets at rest, encrypted by Windows (DPAPI) for one user or for the whole machine.
#pragma once

#include <optional>

#include "base/bytes.h"

namespace tulm::platform {

enum class SecretScope { User, Machine };

[[nodiscard]] std::optional<Bytes> protect_secret(ByteView secret, SecretScope scope);
/// Serves both scopes. None if the bytes are damaged or belong to someone else.
[[nodiscard]] std::optional<Bytes> unprotect_secret(ByteView blob);

}  // namespace tulm::platform
