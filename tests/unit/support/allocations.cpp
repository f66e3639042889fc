#include "support/allocations.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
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

std::atomic<bool> counting_others = false;
pthread_t asking_thread{};
std::atomic<ptrdiff_t> others_held = 0;

void count_others_allocation(const volatile void*, size_t size) {
    if (counting_others && pthread_equal(pthread_self(), asking_thread) == 0)
        others_held += static_cast<ptrdiff_t>(size);
}

void count_others_release(const volatile void* pointer) {
    if (counting_others && pointer != nullptr && pthread_equal(pthread_self(), asking_thread) == 0) {
        others_held -= static_cast<ptrdiff_t>(__sanitizer_get_allocated_size(pointer));
    }
}

}  // namespace

ptrdiff_t held_by_other_threads() {
    static std::once_flag installed;
    std::call_once(installed, [] {
        asking_thread = pthread_self();
        __sanitizer_install_malloc_and_free_hooks(count_others_allocation, count_others_release);
        counting_others = true;
    });
    return others_held;
}

size_t allocation_peak(const std::function<void()>& work) {
    static std::once_flag installed;
    std::call_once(installed, [] { __sanitizer_install_malloc_and_free_hooks(count_allocation, count_release); });
    tally = {.counting = true};
    work();
    tally.counting = false;
    return static_cast<size_t>(tally.peak);
}

}  // namespace tulm::test
