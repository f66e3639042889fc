// A lock and the data that it guards as one object, so that the data cannot be reached without the lock.
#pragma once

#include <condition_variable>
#include <mutex>
#include <utility>

#include "base/time.h"

namespace tulm {

/// Access to a guarded value for as long as this object lives.
template <typename T>
class Locked {
public:
    Locked(std::unique_lock<std::mutex> lock, T& value) : lock_(std::move(lock)), value_(&value) {}

    T& operator*() const { return *value_; }
    T* operator->() const { return value_; }

private:
    std::unique_lock<std::mutex> lock_;
    T* value_;
};

template <typename T>
class Guarded {
public:
    Guarded() = default;
    explicit Guarded(T value) : value_(std::move(value)) {}

    [[nodiscard]] Locked<T> lock() { return {std::unique_lock(mutex_), value_}; }
    [[nodiscard]] Locked<const T> lock() const { return {std::unique_lock(mutex_), value_}; }

    [[nodiscard]] T load() const { return *lock(); }
    /// The old value is destroyed after the lock is released.
    void store(T value) { (void)exchange(std::move(value)); }
    [[nodiscard]] T exchange(T value) { return std::exchange(*lock(), std::move(value)); }

private:
    mutable std::mutex mutex_;
    T value_{};
};

/// A guarded value that threads can wait on. Every change wakes them.
template <typename T>
class Watched {
public:
    Watched() = default;
    explicit Watched(T value) : value_(std::move(value)) {}

    [[nodiscard]] T load() const {
        const std::lock_guard lock(mutex_);
        return value_;
    }

    void store(T value) {
        update([&](T& current) { current = std::move(value); });
    }

    /// Runs `change(value)` under the lock and returns its result.
    template <typename Change>
    auto update(Change change) {
        const std::lock_guard lock(mutex_);
        changed_.notify_all();  // Waiters look only once the lock is released.
        return change(value_);
    }

    /// Waits until `ready(value)` holds. False if the deadline came first.
    template <typename Ready>
    bool wait(Ready ready, Instant deadline = NEVER) const {
        return wait_and_update(*this, ready, [](const T&) {}, deadline);
    }

    /// Waits until `ready(value)` holds and runs `change(value)` without letting go of the lock in between.
    template <typename Ready, typename Change>
    bool update_when(Ready ready, Change change, Instant deadline = NEVER) {
        const auto change_and_wake = [&](T& value) {
            change(value);
            changed_.notify_all();
        };
        return wait_and_update(*this, ready, change_and_wake, deadline);
    }

private:
    static bool wait_and_update(auto& self, auto ready, auto change, Instant deadline) {
        std::unique_lock lock(self.mutex_);
        const auto is_ready = [&] { return ready(std::as_const(self.value_)); };
        if (deadline == NEVER) {
            self.changed_.wait(lock, is_ready);
        } else if (!self.changed_.wait_until(lock, deadline, is_ready)) {
            return false;
        }
        change(self.value_);
        return true;
    }

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    T value_{};
};

}  // namespace tulm
