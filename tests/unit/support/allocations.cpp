#include "support/allocations.h"

#include <algorithm>
#include <cstdint>
#include <mutex>

// The sanitizers' runtimes have these without a header that GCC installs.
// NOLINTBEGIN(bugprone-reserved-identifier): the names are the runtimes' own
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                              void (*free_hook)(const volatile void*));
size_t __sanitizer_get_allocated_size(const volatile void* pointer);
}
// NOLINTEND(bugprone-reserved-identifier)

namespace tulm::test {
namespace {

/// Per thread, so that the other threads of a test neither add to the count nor take from it.
struct Tally {
    bool counting = false;
    ptrdiff_t held = 0;
    ptrdiff_t peak = 0;
};

thread_local Tally tally;

void count_allocation(const volatile void*, size_t size) {
    if (!tally.counting) return;
    tally.held += static_cast<ptrdiff_t>(size);
    tally.peak = std::max(tally.peak, tally.held);
}

void count_release(const volatile void* pointer) {
    if (tally.counting && pointer != nullptr) {
        tally.held -= static_cast<ptrdiff_t>(__sanitizer_get_allocated_size(pointer));
    }
}

}  // namespace

size_t allocation_peak(const std::function<void()>& work) {
    static std::once_flag installed;
    std::call_once(installed, [] { __sanitizer_install_malloc_and_free_hooks(count_allocation, count_release); });
    tally = {.counting = true};
    work();
    tally.counting = false;
    return static_cast<size_t>(tally.peak);
}

}  // namespace tulm::test
