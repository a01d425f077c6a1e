#include "support/FailingAllocation.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace hl::test {
namespace {

std::atomic<long> g_countdown{0};
std::atomic<bool> g_failed{false};

} // namespace

void FailAllocationAfter(long n) {
    g_failed = false;
    g_countdown = n;
}

bool AllocationFailed() {
    return g_failed;
}

} // namespace hl::test

// The replaced forms allocate and free with malloc and free, as the library's own do; the array
// forms call these. The no-throw forms are replaced too: a sanitizer's own would pair its
// allocation with this free.
void* operator new(std::size_t size) {
    if (hl::test::g_countdown.load() > 0 && hl::test::g_countdown.fetch_sub(1) == 1) {
        hl::test::g_failed = true;
        throw std::bad_alloc();
    }
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept {
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return ::operator new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
