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

// The run of bytes equal to src[pos], at most 128 and the bytes remaining; eight bytes compared
// at a time (the first differing byte is the lowest non-zero byte of the difference).
uint32_t runAt(const uint8_t* src, uint32_t pos, uint32_t n) {
    const uint32_t limit = std::min(kMaxRun, n - pos);
    const uint8_t* p = src + pos;
    const uint64_t same = uint64_t(p[0]) * 0x0101010101010101u;
    uint32_t k = 1;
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

// How many bytes from `at` on, at most `limit`, each differ from the byte after them (the last
// byte of the row, which has none, is not counted); sixteen neighbours compared at a time.
uint32_t singlesAt(const uint8_t* src, uint32_t at, uint32_t n, uint32_t limit) {
    uint32_t j = at;
    const uint32_t end = std::min(n - 1, at + limit); // j + 1 < n
#if defined(__SSE2__)
    while (j + 16 <= end) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + j));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + j + 1));
        const uint32_t equal = uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(a, b)));
        if (equal != 0) {
            return j + uint32_t(std::countr_zero(equal)) - at;
        }
        j += 16;
    }
#endif
    while (j < end && src[j + 1] != src[j]) {
        ++j;
    }
    return j - at;
}

} // namespace

uint32_t MW_Compress(const uint8_t* src, uint8_t* dst, uint32_t n, bool write, int8_t mode) {
    // A run shorter than 2 cannot be a repeat block (its control byte would read as a literal).
    const uint32_t k0 = std::clamp<uint32_t>(uint32_t(std::abs(int32_t(mode))), 2, kMaxRun);
    uint32_t size = 0;
    auto literal = [&](uint32_t from, uint32_t count) {
        if (write) {
            dst[size] = uint8_t(count - 1);
            std::copy(src + from, src + from + count, dst + size + 1);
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
    uint32_t pending = 0;
    while (pos < n) {
        const uint32_t rest = n - pos;
        if (rest < k0) {
            literal(pos, rest);
            break;
        }
        const uint32_t run = pending != 0 ? pending : runAt(src, pos, n);
        pending = 0;
        if (run >= k0) {
            repeat(pos, run);
            pos += run;
            continue;
        }
        uint32_t length = std::min(mode > 0 ? k0 : run, kMaxLiteral);
        uint32_t streak = 0; // runs of one in a row
        while (pos + length < n) {
            // After a few runs of one (rows of mostly unequal neighbours) the following ones
            // are taken many at a time, while the block has room.
            if (streak >= 4) {
                streak = 0;
                if (const uint32_t s = singlesAt(src, pos + length, n, kMaxLiteral - length)) {
                    length += s;
                    continue;
                }
            }
            // A byte unlike the next (or the last) is a run of one: no run count is called.
            const uint32_t at = pos + length;
            const uint32_t next = at + 1 < n && src[at + 1] == src[at] ? runAt(src, at, n) : 1;
            streak = next == 1 ? streak + 1 : 0;
            if (next >= k0) {
                pending = next;
                break;
            }
            if (length + next > kMaxLiteral) {
                pending = length + next - kMaxLiteral; // equal bytes: they open the next block
                length = kMaxLiteral;
                break;
            }
            length += next;
        }
        literal(pos, length);
        pos += length;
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
        if (c == 0x80) {
            return std::nullopt;
        }
        if (c < 0x80) {
            const size_t count = size_t(c) + 1;
            if (count > want - made || count > src.size() - at) {
                return std::nullopt;
            }
            out.insert(out.end(), src.begin() + ptrdiff_t(at), src.begin() + ptrdiff_t(at + count));
            at += count;
            made += count;
        } else {
            const size_t count = size_t(257 - c);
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
