// Which servers this program believes. The system's certificate store has no say in it.
#pragma once

#include <memory>
#include <string_view>

struct ssl_ctx_st;

namespace tulm {

class TlsTrust {
public:
    /// The built-in public roots, and those in `extra_roots_pem`.
    explicit TlsTrust(std::string_view extra_roots_pem);

    /// With the build's extra root, if it has one.
    [[nodiscard]] static const TlsTrust& built_in();

    /// The settings for a client that insists on a certificate under these roots.
    [[nodiscard]] ssl_ctx_st* client_context() const { return context_.get(); }

private:
    std::shared_ptr<ssl_ctx_st> context_;
};

}  // namespace tulm
