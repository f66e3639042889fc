// The asynchronous runtime behind everything in net/, and the few ways in which its tasks wait. A task, its sockets and
// the tasks that it starts share one strand, so they need no locks. For net/ only: this header brings in Asio.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "base/channel.h"
#include "base/error.h"
#include "base/time.h"
#include "platform/socket.h"

namespace tulm {

namespace asio = boost::asio;

template <typename T = void>
using Task = asio::awaitable<T>;
using Strand = asio::any_io_executor;
using IoError = boost::system::error_code;

/// Makes an operation awaitable, and has it store its error instead of throwing it.
[[nodiscard]] inline auto noting(IoError& error) {
    return asio::redirect_error(asio::use_awaitable, error);
}

[[nodiscard]] inline Failure fail(const IoError& error) {
    return fail(Error(error.message()));
}

[[nodiscard]] inline Result<> to_result(const IoError& error) {
    if (error) return fail(error);
    return {};
}

/// Two threads that start on first use and run until the process ends.
[[nodiscard]] asio::io_context& shared_runtime();
[[nodiscard]] Strand new_strand();

/// Nobody waits for the task, so it must own, or share the ownership of, all that it uses.
void spawn_task(const Strand& strand, Task<> task);

namespace detail {
void refuse_runtime_thread();

template <typename T>
Task<> send_result(Task<T> task, std::shared_ptr<Channel<T>> channel) {
    T result = co_await std::move(task);
    channel->send(std::move(result));
}
}  // namespace detail

/// Runs the task on a strand of its own and waits for its result. Never from one of the runtime's threads.
template <typename T>
T block_on(Task<T> task) {
    detail::refuse_runtime_thread();
    const auto channel = std::make_shared<Channel<T>>();
    spawn_task(new_strand(), detail::send_result(std::move(task), channel));
    return std::move(*channel->receive());
}

Task<> pause_until(Instant deadline);

/// A condition variable for the tasks of one strand.
class TaskCondition {
public:
    /// Waits until `ready()` holds. False if the deadline came first.
    template <typename Ready>
    Task<bool> wait(Ready ready, Instant deadline = NEVER) {
        while (!ready()) {
            co_await wait_for_notice(deadline);
            if (Clock::now() >= deadline) break;
        }
        co_return ready();
    }

    void notify_all();

private:
    Task<> wait_for_notice(Instant deadline);

    std::vector<asio::steady_timer*> waiters_;
};

/// A result that one task of a strand supplies and another waits for, as often and as briefly as it likes.
template <typename T>
class Awaited {
public:
    void supply(T value) {
        value_.emplace(std::move(value));
        supplied_.notify_all();
    }

    /// None if the deadline came first.
    Task<std::optional<T>> take(Instant deadline) {
        co_await supplied_.wait([this] { return value_.has_value(); }, deadline);
        co_return std::exchange(value_, std::nullopt);
    }

private:
    std::optional<T> value_;
    TaskCondition supplied_;
};

/// Puts a time limit on operations that have none: runs `interrupt` on the strand at the deadline, unless it has been
/// destroyed by then.
class Watchdog {
public:
    Watchdog(const Strand& strand, Instant deadline, std::function<void()> interrupt);

private:
    std::shared_ptr<std::function<void()>> interrupt_;
    asio::steady_timer timer_;
};

/// `platform::resolve` without holding up the runtime or other look-ups.
Task<Result<std::vector<platform::Endpoint>>> resolve_in_background(std::string host, uint16_t port, Instant deadline);

}  // namespace tulm
