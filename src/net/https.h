// Fetching one file over HTTPS.
#pragma once

#include <cstddef>
#include <string_view>

#include "base/bytes.h"
#include "base/error.h"
#include "base/time.h"
#include "net/tls_trust.h"

namespace tulm {

/// Blocks for the whole body, at most for `timeout`. Follows redirects, but only to HTTPS addresses. A status other
/// than success, a body of more than `body_limit` bytes and a body that was cut off are errors.
[[nodiscard]] Result<Bytes> https_get(std::string_view url, size_t body_limit, Duration timeout,
                                      const TlsTrust& trust = TlsTrust::built_in());

}  // namespace tulm
