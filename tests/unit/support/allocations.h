// How much memory a piece of work holds at its height, to show that what a peer sends cannot make it hold more.
#pragma once

#include <cstddef>
#include <functional>

namespace tulm::test {

/// The most bytes that `work` held at one time: what the calling thread allocated while it ran, less what it freed.
/// Only the sanitizers' allocators, which every unit test runs under, let it count.
[[nodiscard]] size_t allocation_peak(const std::function<void()>& work);

}  // namespace tulm::test
