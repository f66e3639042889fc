/*
 * Builds errors as a chain in which each wrapper shares ownership of a copy of the error it wraps,
 * prints the chain outermost first, and aborts on fatal ones.
 */
#include "base/error.h"

#include <cstdio>
#include <cstdlib>

namespace tulm {

Error::Error(std::string message, ErrorKind kind) : message_(std::move(message)), kind_(kind) {}

Error Error::wrapped(std::string message) const {
    Error outer(std::move(message), kind_);
    outer.cause_ = std::make_shared<const Error>(*this);
    return outer;
}

std::string Error::full_text() const {
    return cause_ ? message_ + ": " + cause_->full_text() : message_;
}

void fatal(std::string_view message) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
    std::abort();
}

}  // namespace tulm
