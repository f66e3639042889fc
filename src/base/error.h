// Errors as values: a short lower-case message, a kind for the few callers that branch, and a chain of causes.
#pragma once

#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include <fmt/core.h>

namespace tulm {

enum class ErrorKind {
    Other,
    NotFound,
    AlreadyExists,
    PermissionDenied,
    InvalidData,
    UnexpectedEof,
    BrokenPipe,
    TimedOut,
};

class Error {
public:
    explicit Error(std::string message, ErrorKind kind = ErrorKind::Other);

    /// An error that says `message`, keeps this one's kind and has this one as its cause.
    [[nodiscard]] Error wrapped(std::string message) const;

    [[nodiscard]] const std::string& message() const { return message_; }
    [[nodiscard]] ErrorKind kind() const { return kind_; }
    /// The message followed by each cause, joined by ": ". This is also how {fmt} prints an error.
    [[nodiscard]] std::string full_text() const;

private:
    std::string message_;
    ErrorKind kind_;
    std::shared_ptr<const Error> cause_;
};

template <typename T = void>
using Result = std::expected<T, Error>;

/// Converts to a failed `Result` of any type.
using Failure = std::unexpected<Error>;

[[nodiscard]] inline Failure fail(Error error) {
    return Failure(std::move(error));
}

template <typename... Args>
[[nodiscard]] Failure fail(ErrorKind kind, fmt::format_string<Args...> format, Args&&... args) {
    return fail(Error(fmt::format(format, std::forward<Args>(args)...), kind));
}

template <typename... Args>
[[nodiscard]] Failure fail(fmt::format_string<Args...> format, Args&&... args) {
    return fail(ErrorKind::Other, format, std::forward<Args>(args)...);
}

/// Passes a success through, and makes a failure the cause of `message`.
template <typename T>
[[nodiscard]] Result<T> context(Result<T> result, std::string_view message) {
    if (!result) return fail(result.error().wrapped(std::string(message)));
    return result;
}

template <typename T>
[[nodiscard]] bool failed_with(const Result<T>& result, ErrorKind kind) {
    return !result && result.error().kind() == kind;
}

/// Ends the process. For broken invariants only, never for anything that outside input can cause.
[[noreturn]] void fatal(std::string_view message);

namespace detail {
template <typename T>
T take_value(Result<T>& result) {
    if constexpr (!std::is_void_v<T>) return std::move(*result);
}
}  // namespace detail

}  // namespace tulm

/// Evaluates to the value of a `Result`, or returns its error from the enclosing function. Not for coroutines.
#define TRY(...) TULM_TRY(TULM_JOIN(tried_, __COUNTER__), __VA_ARGS__)

#define TULM_TRY(result, ...)                                        \
    ({                                                               \
        auto result = (__VA_ARGS__);                                 \
        if (!result) return ::tulm::fail(std::move(result).error()); \
        ::tulm::detail::take_value(result);                          \
    })
#define TULM_JOIN(a, b) TULM_JOIN_EXPANDED(a, b)
#define TULM_JOIN_EXPANDED(a, b) a##b

template <>
struct fmt::formatter<tulm::Error> {
    static constexpr auto parse(format_parse_context& format) { return format.begin(); }
    static auto format(const tulm::Error& error, format_context& output) {
        return fmt::format_to(output.out(), "{}", error.full_text());
    }
};
