#include "microweave/MwPackBits.h"

#include "common/PairRuns.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>


namespace hl::mw {

namespace {

constexpr uint32_t kMaxRun = 128;
constexpr uint32_t kMaxLiteral = 127;

// The coded blocks of a row, written to `dst` (room for `room` bytes) only with Write.
template <bool Write>
struct Blocks {
    const uint8_t* src;
    uint32_t n;
    uint8_t* dst;
    size_t room;
    uint32_t size = 0;

    void repeat(uint32_t at, uint32_t count) {
        if constexpr (Write) {
            dst[size] = uint8_t(1 - int32_t(count));
            dst[size + 1] = src[at];
        }
        size += 2;
    }
    // One literal block of 1 to 127 bytes.
    void literal(uint32_t from, uint32_t count) {
        if constexpr (Write) {
            dst[size] = uint8_t(count - 1);
            std::copy(src + from, src + from + count, dst + size + 1);
        }
        size += count + 1;
    }
    // The bytes from `from` to `to` (none when equal) in literal blocks of at most 127. A short
    // stretch goes out as its control byte and 32 bytes from `from`, without a branch on whether
    // it is empty, where the row and the room have them (the bytes after it are overwritten by
    // the next blocks or are not part of the output).
    void literals(uint32_t from, uint32_t to) {
        const uint32_t count = to - from;
        if (count <= 32 && from + 32 <= n && size + 33 <= room) [[likely]] {
            if constexpr (Write) {
                dst[size] = uint8_t(count - 1);
                std::memcpy(dst + size + 1, src + from, 32);
            }
            size += count + uint32_t(count != 0);
            return;
        }
        for (; from < to; from += kMaxLiteral) {
            literal(from, std::min(kMaxLiteral, to - from));
        }
    }
};

// With a mode of 0 or below a literal starts with the run at hand, so the blocks follow the
// runs of at least k0 equal bytes alone (from the pair mask, a few bit operations a run): each
// is cut into repeats of at most 128 while k0 or more of it remain, and the bytes between (with
// what is left of the run before) are literals of at most 127.
template <bool Write>
uint32_t compressByRuns(Blocks<Write>& out, uint32_t k0) {
    uint32_t open = 0; // the start of the literal after the last repeat
    auto run = [&](size_t a, size_t b) {
        uint32_t count = uint32_t(b - a) + 1;
        if (count < k0) {
            return; // part of the literal
        }
        out.literals(open, uint32_t(a));
        uint32_t at = uint32_t(a);
        for (; count >= k0; count -= std::min(kMaxRun, count)) {
            out.repeat(at, std::min(kMaxRun, count));
            at += std::min(kMaxRun, count);
        }
        open = at;
    };
    // Runs shorter than 3 are never repeats from 3 on: the walk leaves them out itself.
    const pd::PairRuns pairs(out.src, out.n);
    if (k0 >= 3) {
        pairs.forEachRun<3>(run);
    } else {
        pairs.forEachRun<2>(run);
    }
    out.literals(open, out.n);
    return out.size;
}

// With a positive mode a literal starts with k0 bytes whatever they are, which may cut into a
// run: the blocks are found one after the other.
template <bool Write>
uint32_t compressInTurn(Blocks<Write>& out, uint32_t k0) {
    const uint32_t n = out.n;
    const pd::PairRuns pairs(out.src, n);
    uint32_t pos = 0;
    while (pos < n) {
        const uint32_t rest = n - pos;
        if (rest < k0) {
            out.literal(pos, rest);
            break;
        }
        const uint32_t run = uint32_t(pairs.runLength(pos, std::min(kMaxRun, rest)));
        if (run >= k0) {
            out.repeat(pos, run);
            pos += run;
            continue;
        }
        // A literal: its first k0 bytes, then the bytes up to the next repeat, at most 127 (a
        // run cut there opens the next block).
        const uint32_t first = std::min(k0, kMaxLiteral);
        const uint32_t stop = std::min(n, pos + kMaxLiteral);
        const uint32_t end =
            pos + first < stop ? uint32_t(pairs.repeatStart(pos + first, stop, k0)) : stop;
        out.literal(pos, end - pos);
        pos = end;
    }
    return out.size;
}

template <bool Write>
uint32_t compress(const uint8_t* src, uint8_t* dst, uint32_t n, int8_t mode) {
    // A run shorter than 2 cannot be a repeat block (its control byte would read as a literal).
    const uint32_t k0 = std::clamp<uint32_t>(uint32_t(std::abs(int32_t(mode))), 2, kMaxRun);
    Blocks<Write> out{src, n, dst, MW_CompressRoom(n, mode)};
    return mode > 0 ? compressInTurn(out, k0) : compressByRuns(out, k0);
}

} // namespace

uint32_t MW_Compress(const uint8_t* src, uint8_t* dst, uint32_t n, bool write, int8_t mode) {
    return write ? compress<true>(src, dst, n, mode) : compress<false>(src, dst, n, mode);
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
