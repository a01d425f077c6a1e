/*
 * Flushes the cache lines under a byte range with CLFLUSHOPT on x86-64, and does nothing for a
 * null or empty range, a processor without the instruction or another target.
 */
#include "common/CacheLines.h"

#include <cstdint>

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace hl::pd {

namespace {

constexpr uintptr_t kLineBytes = 64;

#if defined(__x86_64__)
bool hasWeakFlush() {
    static const bool has = [] {
        unsigned a = 0, b = 0, c = 0, d = 0;
        // Leaf 7, sub-leaf 0: EBX bit 23 is CLFLUSHOPT.
        return __get_cpuid_count(7, 0, &a, &b, &c, &d) != 0 && ((b >> 23) & 1) != 0;
    }();
    return has;
}

__attribute__((target("clflushopt"))) void flushLines(uintptr_t from, uintptr_t end) {
    for (uintptr_t at = from; at < end; at += kLineBytes) {
        _mm_clflushopt(reinterpret_cast<void*>(at));
    }
}
#endif

} // namespace

void ReleaseCacheLines(const void* data, size_t bytes) {
#if defined(__x86_64__)
    if (data == nullptr || bytes == 0 || !hasWeakFlush()) {
        return;
    }
    const uintptr_t begin = reinterpret_cast<uintptr_t>(data);
    // Rounding down includes the line of the first byte: 100 bytes from 0x1030 flush the lines at
    // 0x1000, 0x1040 and 0x1080.
    flushLines(begin & ~(kLineBytes - 1), begin + bytes);
#else
    (void)data;
    (void)bytes;
#endif
}

} // namespace hl::pd
