// What the fakes that rest on real files, sockets and processes share.
#pragma once

#include <cerrno>
#include <utility>

#include "base/bytes.h"
#include "base/error.h"
#include "base/time.h"

namespace tulm::fakes {

[[nodiscard]] Failure errno_error(int code = errno);
/// For a call that returns -1 and sets `errno`.
[[nodiscard]] Result<> check(long result);
/// Until `poll` reports the event, or `ErrorKind::TimedOut` at the deadline.
Result<> wait_for(int descriptor, short event, Instant deadline);

class Descriptor {
public:
    explicit Descriptor(int owned) : descriptor_(owned) {}
    Descriptor(Descriptor&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}
    Descriptor& operator=(Descriptor&&) = delete;
    ~Descriptor();

    [[nodiscard]] int get() const { return descriptor_; }
    [[nodiscard]] Result<size_t> read_some(ByteSpan buffer) const;
    Result<> write_all(ByteView bytes) const;

private:
    int descriptor_;
};

/// Owns what a call has just returned, or gives its error.
[[nodiscard]] Result<Descriptor> own_descriptor(int descriptor);

}  // namespace tulm::fakes
