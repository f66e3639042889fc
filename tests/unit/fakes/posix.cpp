#include "fakes/posix.h"

#include <algorithm>
#include <csignal>
#include <system_error>

#include <poll.h>
#include <unistd.h>

namespace tulm::fakes {
namespace {

// As on Windows, writing to a closed connection is an error and no signal.
[[maybe_unused]] const auto previous_pipe_handler = std::signal(SIGPIPE, SIG_IGN);

ErrorKind kind_of(int code) {
    switch (code) {
        case ENOENT: return ErrorKind::NotFound;
        case EEXIST: return ErrorKind::AlreadyExists;
        case EACCES: return ErrorKind::PermissionDenied;
        case EPIPE: return ErrorKind::BrokenPipe;
        case ETIMEDOUT: return ErrorKind::TimedOut;
        default: return ErrorKind::Other;
    }
}

}  // namespace

Failure errno_error(int code) {
    return fail(kind_of(code), "{} (os error {})", std::generic_category().message(code), code);
}

Result<> check(long result) {
    if (result < 0) return errno_error();
    return {};
}

Result<> wait_for(int descriptor, short event, Instant deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd request{.fd = descriptor, .events = event};
    const auto ready = TEMP_FAILURE_RETRY(poll(&request, 1, static_cast<int>(std::clamp<int64_t>(left, 0, INT32_MAX))));
    if (ready == 0) return errno_error(ETIMEDOUT);
    return check(ready);
}

Descriptor::~Descriptor() {
    if (descriptor_ >= 0) close(descriptor_);
}

Result<size_t> Descriptor::read_some(ByteSpan buffer) const {
    const ssize_t size = TEMP_FAILURE_RETRY(read(descriptor_, buffer.data(), buffer.size()));
    TRY(check(size));
    return static_cast<size_t>(size);
}

Result<> Descriptor::write_all(ByteView bytes) const {
    while (!bytes.empty()) {
        const ssize_t size = TEMP_FAILURE_RETRY(write(descriptor_, bytes.data(), bytes.size()));
        TRY(check(size));
        bytes = bytes.subspan(static_cast<size_t>(size));
    }
    return {};
}

Result<Descriptor> own_descriptor(int descriptor) {
    TRY(check(descriptor));
    return Descriptor(descriptor);
}

}  // namespace tulm::fakes
