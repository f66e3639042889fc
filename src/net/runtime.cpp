#include "net/runtime.h"

#include <exception>

#include <openssl/crypto.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>

#include "base/thread.h"

namespace tulm {
namespace {

constexpr int WORKER_THREADS = 2;

/// OpenSSL must not tidy up under the runtime's threads when `main` returns, and only its first caller can say so.
[[maybe_unused]] const int OPENSSL_STAYS = OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);

/// Never destroyed: sessions may still be running while the process ends.
asio::io_context* start_runtime() {
    auto* const runtime = new asio::io_context(WORKER_THREADS);
    for (int i = 0; i < WORKER_THREADS; ++i) {
        spawn_detached([runtime, keep_running = asio::make_work_guard(*runtime)] { runtime->run(); });
    }
    return runtime;
}

}  // namespace

asio::io_context& shared_runtime() {
    static asio::io_context* const runtime = start_runtime();
    return *runtime;
}

Strand new_strand() {
    return asio::make_strand(shared_runtime());
}

void spawn_task(const Strand& strand, Task<> task) {
    asio::co_spawn(strand, std::move(task), [](const std::exception_ptr& thrown) {
        if (thrown) std::rethrow_exception(thrown);
    });
}

void detail::refuse_runtime_thread() {
    if (shared_runtime().get_executor().running_in_this_thread()) fatal("a network thread tried to wait for a task");
}

Task<> pause_until(Instant deadline) {
    const Strand strand = co_await asio::this_coro::executor;
    asio::steady_timer timer(strand, deadline);
    co_await timer.async_wait(asio::use_awaitable);
}

void TaskCondition::notify_all() {
    for (asio::steady_timer* const waiter : waiters_) waiter->cancel();
}

Task<> TaskCondition::wait_for_notice(Instant deadline) {
    const Strand strand = co_await asio::this_coro::executor;
    asio::steady_timer timer(strand, deadline);
    waiters_.push_back(&timer);
    IoError notified;
    co_await timer.async_wait(noting(notified));
    std::erase(waiters_, &timer);
}

Watchdog::Watchdog(const Strand& strand, Instant deadline, std::function<void()> interrupt)
    : interrupt_(std::make_shared<std::function<void()>>(std::move(interrupt))), timer_(strand, deadline) {
    // A timer that has already expired cannot be cancelled, so the handler checks that its owner still lives.
    timer_.async_wait([weak = std::weak_ptr(interrupt_)](const IoError&) {
        if (const auto action = weak.lock()) (*action)();
    });
}

Task<Result<std::vector<platform::Endpoint>>> resolve_in_background(std::string host, uint16_t port, Instant deadline) {
    const Strand strand = co_await asio::this_coro::executor;
    const auto answer = std::make_shared<Awaited<Result<std::vector<platform::Endpoint>>>>();
    spawn_detached([strand, answer, host, port] {
        asio::post(strand, [answer, found = platform::resolve(host, port)] { answer->supply(found); });
    });
    auto found = co_await answer->take(deadline);
    if (!found) co_return fail(ErrorKind::TimedOut, "looking up {} took too long", host);
    co_return std::move(*found);
}

}  // namespace tulm
