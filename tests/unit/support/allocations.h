// How much memory a piece of work holds at its height, to show that what a peer sends cannot make it hold more.
#pragma once

#include <cstddef>
#include <functional>

namespace tulm::test {

/// The most bytes that `work` held at one time: what the calling thread allocated while it ran, less what it freed.
/// Only the sanitizers' allocators, which every unit test runs under, let it count.
[[nodiscard]] size_t allocation_peak(const std::function<void()>& work);

/// What the threads other than the calling one have allocated and not freed since the first call: what a server's
/// thread holds for clients that run on the calling thread. The calling thread must be the same at every call.
[[nodiscard]] ptrdiff_t held_by_other_threads();

}  // namespace tulm::test
