// Small language helpers: visiting a variant, and releasing things when their scope ends.
#pragma once

#include <utility>

namespace tulm {

/// `std::visit(Overloaded{[](const A&) {...}, [](const B&) {...}}, variant)`
template <typename... Handlers>
struct Overloaded : Handlers... {
    using Handlers::operator()...;
};

template <typename Action>
class [[nodiscard]] ScopeExit {
public:
    explicit ScopeExit(Action action) : action_(std::move(action)) {}
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;
    ~ScopeExit() { action_(); }

private:
    Action action_;
};

/// Turns a C library's release function into a deleter: `std::unique_ptr<BIO, FreeWith<BIO_free>>`.
template <auto release>
struct FreeWith {
    // A release function that takes void* frees an array of pointers, such as an argument vector, as a whole.
    // NOLINTNEXTLINE(bugprone-multi-level-implicit-pointer-conversion)
    void operator()(auto* pointer) const { release(pointer); }
};

}  // namespace tulm
