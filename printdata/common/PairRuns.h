// Runs of equal bytes in a row, read from bit masks: bit p of the pair mask is set when byte p
// equals byte p + 1 (both in the row), worked out 64 positions at a time (sixteen bytes
// compared at once where the processor has SSE2). The run-length coders of the microweave
// engine and of the band microweave generator walk their rows with it: a row of short runs
// costs a few bit operations a run instead of a walk over its bytes.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace hl::pd {

class PairRuns {
public:
    // The n bytes from `src`; they must stay unchanged while a walk reads them.
    PairRuns(const uint8_t* src, size_t n) : m_src(src), m_n(n) {}

    // Calls run(a, b) for every run of at least Least equal bytes (2 or 3), a to b, in the
    // row's order. A stretch of set bits from a to b - 1 is the run of bytes a to b (bit b is
    // clear: the row's last bit always is); for runs of 3 the lone set bits (pairs) are cleared
    // first, by their neighbours in the words before and after. The edges where a bit differs
    // from the one before are taken from each word lowest first; they alternate between a
    // stretch's start and its end, so the walk costs a few bit operations a run and one word a
    // 64 bytes, and no branch on a run's length.
    template <int Least = 2, typename Run>
    void forEachRun(Run&& run) const {
        static_assert(Least == 2 || Least == 3);
        size_t start = 0;    // the start of the stretch being walked
        bool inside = false; // within a stretch
        uint64_t before = 0; // the word before, in its top bit
        uint64_t keptBefore = 0;
        uint64_t bits = word(0);
        for (size_t base = 0; base < m_n; base += 64) {
            const uint64_t after = Least == 3 ? word(base / 64 + 1) : 0;
            uint64_t kept = bits;
            if constexpr (Least == 3) {
                kept &= ((bits >> 1) | (after << 63)) | ((bits << 1) | (before >> 63));
            }
            uint64_t edges = kept ^ ((kept << 1) | (keptBefore >> 63));
            before = bits;
            keptBefore = kept;
            bits = Least == 3 ? after : word(base / 64 + 1);
            while (edges != 0) {
                const size_t at = base + size_t(std::countr_zero(edges));
                edges &= edges - 1;
                if (inside) {
                    run(start, at);
                } else {
                    start = at;
                }
                inside = !inside;
            }
        }
    }

    // The bytes from `from` on equal to byte `from`, at most `limit` (from < n, 1 <= limit and
    // from + limit <= n).
    size_t runLength(size_t from, size_t limit) const {
        size_t w = from / 64;
        uint64_t clear = ~word(w) >> (from % 64);
        size_t at = from;
        // A clear bit ends the run; the row's last position is always clear.
        while (clear == 0) {
            ++w;
            at = 64 * w;
            if (at - from + 1 >= limit) { // bytes `from` to `at` are equal
                return limit;
            }
            clear = ~word(w);
        }
        return std::min(limit, at + size_t(std::countr_zero(clear)) + 1 - from);
    }

    // The first p from `at` on, before `stop` (at most n), where `k` equal bytes start (all of
    // them in the row, k >= 2); `stop` when there is none. A run shorter than k holds no such
    // start, so the walk goes from run to run.
    size_t repeatStart(size_t at, size_t stop, size_t k) const {
        while (at < stop) {
            const size_t p = nextPair(at, stop);
            if (p == stop) {
                return stop;
            }
            const size_t run = runLength(p, std::min(k, m_n - p));
            if (run >= k) {
                return p;
            }
            at = p + run;
        }
        return stop;
    }

    // The pair bits of positions 64 w to 64 w + 63 (those from n - 1 on clear).
    uint64_t word(size_t w) const {
        const size_t base = 64 * w;
        if (base + 1 >= m_n) {
            return 0;
        }
#if defined(__SSE2__)
        if (m_n >= 65) {
            // Where the row ends within these positions, the 64 ending at n - 2, shifted down:
            // the positions from n - 1 on come in clear.
            const size_t from = std::min(base, m_n - 65);
            uint64_t bits = 0;
#pragma GCC unroll 4
            for (size_t q = 0; q < 4; ++q) {
                const uint8_t* p = m_src + from + 16 * q;
                const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
                const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
                bits |= uint64_t(uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(a, b)))) << (16 * q);
            }
            return bits >> (base - from);
        }
#endif
        uint64_t bits = 0;
        const size_t end = std::min(base + 64, m_n - 1);
        for (size_t p = base; p < end; ++p) {
            bits |= uint64_t(m_src[p] == m_src[p + 1]) << (p - base);
        }
        return bits;
    }

private:
    // The first p from `from` on, before `stop` (at most n), where byte p equals byte p + 1;
    // `stop` when there is none.
    size_t nextPair(size_t from, size_t stop) const {
        size_t w = from / 64;
        uint64_t set = word(w) >> (from % 64);
        size_t at = from;
        while (set == 0) {
            ++w;
            at = 64 * w;
            if (at >= stop) {
                return stop;
            }
            set = word(w);
        }
        return std::min(stop, at + size_t(std::countr_zero(set)));
    }

    const uint8_t* m_src;
    size_t m_n;
};

} // namespace hl::pd
