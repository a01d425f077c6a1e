#include "microweave/MwPackBits.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace hl::mw {

namespace {

constexpr uint32_t kMaxRun = 128;
constexpr uint32_t kMaxLiteral = 127;

// The run of bytes equal to src[pos], at most 128 and the bytes remaining; sixteen bytes
// compared at a time (the last sixteen overlapping those before), the first differing one the
// lowest clear bit; eight at a time without SSE2.
uint32_t runAt(const uint8_t* src, uint32_t pos, uint32_t n) {
    const uint32_t limit = std::min(kMaxRun, n - pos);
    const uint8_t* p = src + pos;
    uint32_t k = 1;
#if defined(__SSE2__)
    if (limit > 16) {
        const __m128i same = _mm_set1_epi8(char(p[0]));
        auto equal = [&](uint32_t at) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
            return uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(v, same)));
        };
        for (; k + 16 <= limit; k += 16) {
            if (const uint32_t e = equal(k); e != 0xFFFF) {
                return k + uint32_t(std::countr_one(e));
            }
        }
        // The bytes before k are equal: the first differing one of the last sixteen is at k or
        // after it.
        const uint32_t last = limit - 16;
        return std::min(limit, last + uint32_t(std::countr_one(equal(last))));
    }
#endif
    const uint64_t same = uint64_t(p[0]) * 0x0101010101010101u;
    while (k + 8 <= limit) {
        uint64_t w;
        std::memcpy(&w, p + k, sizeof w);
        const uint64_t diff = w ^ same;
        if (diff != 0) {
            if constexpr (std::endian::native == std::endian::little) {
                return k + uint32_t(std::countr_zero(diff)) / 8;
            } else {
                return k + uint32_t(std::countl_zero(diff)) / 8;
            }
        }
        k += 8;
    }
    while (k < limit && p[k] == p[0]) {
        ++k;
    }
    return k;
}

#if defined(__SSE2__)
// The first position from `at` on, before `stop`, where K equal bytes start, sixteen positions
// at a time while the K - 1 bytes after them lie before n; `at` + a multiple of 16 when none.
template <uint32_t K>
uint32_t repeatFromVector(const uint8_t* src, uint32_t& at, uint32_t stop, uint32_t n) {
    for (; at < stop && at + 16 + K - 1 <= n; at += 16) {
        __m128i prev = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + at));
        __m128i all = _mm_set1_epi8(char(0xFF));
        for (uint32_t i = 1; i < K; ++i) {
            const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + at + i));
            all = _mm_and_si128(all, _mm_cmpeq_epi8(prev, next));
            prev = next;
        }
        if (const uint32_t starts = uint32_t(_mm_movemask_epi8(all)); starts != 0) {
            return std::min(stop, at + uint32_t(std::countr_zero(starts)));
        }
    }
    return stop + 1;
}
#endif

// The first position from `at` on, before `stop`, where `k0` equal bytes start (all of them
// before n), or `stop`. Such a position is where the run of bytes after it is a repeat: it is
// the start of that run or `at` itself, as the position before it does not start k0 equal
// bytes. Up to 4 equal bytes are looked for sixteen positions at a time.
uint32_t repeatFrom(const uint8_t* src, uint32_t at, uint32_t stop, uint32_t n, uint32_t k0) {
    uint32_t p = at;
#if defined(__SSE2__)
    const uint32_t found = k0 == 2   ? repeatFromVector<2>(src, p, stop, n)
                           : k0 == 3 ? repeatFromVector<3>(src, p, stop, n)
                           : k0 == 4 ? repeatFromVector<4>(src, p, stop, n)
                                     : stop + 1;
    if (found <= stop) {
        return found;
    }
#endif
    // Run by run: a run shorter than k0 holds no start of k0 equal bytes.
    while (p < stop) {
        const uint32_t run = runAt(src, p, n);
        if (run >= k0) {
            return p;
        }
        p += run;
    }
    return stop;
}

} // namespace

uint32_t MW_Compress(const uint8_t* src, uint8_t* dst, uint32_t n, bool write, int8_t mode) {
    // A run shorter than 2 cannot be a repeat block (its control byte would read as a literal).
    const uint32_t k0 = std::clamp<uint32_t>(uint32_t(std::abs(int32_t(mode))), 2, kMaxRun);
    const size_t room = MW_CompressRoom(n, mode);
    uint32_t size = 0;
    auto literal = [&](uint32_t from, uint32_t count) {
        if (write) {
            dst[size] = uint8_t(count - 1);
            // A short literal as one 16-byte copy where the row and the room have the bytes
            // (those after it are overwritten by the next blocks or not part of the output).
            if (count <= 16 && from + 16 <= n && size + 17 <= room) {
                std::memcpy(dst + size + 1, src + from, 16);
            } else {
                std::copy(src + from, src + from + count, dst + size + 1);
            }
        }
        size += count + 1;
    };
    auto repeat = [&](uint32_t at, uint32_t count) {
        if (write) {
            dst[size] = uint8_t(1 - int32_t(count));
            dst[size + 1] = src[at];
        }
        size += 2;
    };
    uint32_t pos = 0;
    while (pos < n) {
        const uint32_t rest = n - pos;
        if (rest < k0) {
            literal(pos, rest);
            break;
        }
        const uint32_t run = runAt(src, pos, n);
        if (run >= k0) {
            repeat(pos, run);
            pos += run;
            continue;
        }
        // A literal: its first bytes (k0 with a positive mode, else the run at hand), then the
        // bytes up to the next repeat, at most 127 (a run cut there opens the next block).
        const uint32_t first = std::min(mode > 0 ? k0 : run, kMaxLiteral);
        const uint32_t stop = std::min(n, pos + kMaxLiteral);
        const uint32_t end = pos + first < stop ? repeatFrom(src, pos + first, stop, n, k0) : stop;
        literal(pos, end - pos);
        pos = end;
    }
    return size;
}

std::optional<size_t> UnpackBits(std::span<const uint8_t> src, size_t want,
                                 std::vector<uint8_t>& out) {
    size_t at = 0;
    size_t made = 0;
    while (made < want) {
        if (at >= src.size()) {
            return std::nullopt;
        }
        const uint8_t c = src[at++];
        if (c < 0x80) {
            const size_t count = size_t(c) + 1;
            if (count > want - made || count > src.size() - at) {
                return std::nullopt;
            }
            out.insert(out.end(), src.begin() + ptrdiff_t(at), src.begin() + ptrdiff_t(at + count));
            at += count;
            made += count;
        } else {
            const size_t count = size_t(257 - c); // 0x80: a run of 129
            if (count > want - made || at >= src.size()) {
                return std::nullopt;
            }
            out.insert(out.end(), count, src[at++]);
            made += count;
        }
    }
    return at;
}

} // namespace hl::mw
