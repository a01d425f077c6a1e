// Codings of the band microweave generator: run-length coding of a band, horizontal doubling,
// column packing and the override text of the cycle table.
#include "bandweave/BandWeave.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>

namespace hl::bw {

namespace {

// The coder walks eight bytes at a time where it can (a band is mostly long repeats of zero and
// literal stretches); the answers are the byte-by-byte walk's.
constexpr bool kWordWalk = std::endian::native == std::endian::little;
constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kHighs = 0x8080808080808080ull;

uint64_t LoadWord(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The index of the first zero byte of `v` in memory order, 8 when none. The lowest set flag
// is exact: a false flag only appears above a zero byte.
size_t FirstZeroByte(uint64_t v) {
    const uint64_t flags = (v - kOnes) & ~v & kHighs;
    return size_t(std::countr_zero(flags)) / 8;
}

// The copies of src[i] from i on (at least 1), up to n.
size_t RepeatLength(const uint8_t* src, size_t i, size_t n) {
    const uint8_t byte = src[i];
    size_t k = i + 1;
    if constexpr (kWordWalk) {
        const uint64_t pattern = kOnes * byte;
        for (; k + 8 <= n; k += 8) {
            if (const uint64_t diff = LoadWord(src + k) ^ pattern; diff != 0) {
                return k + size_t(std::countr_zero(diff)) / 8 - i;
            }
        }
    }
    while (k < n && src[k] == byte) {
        ++k;
    }
    return k - i;
}

// The first p from `from` on with src[p] == src[p + 1], else n.
size_t NextPair(const uint8_t* src, size_t from, size_t n) {
    size_t p = from;
    if constexpr (kWordWalk) {
        for (; p + 9 <= n; p += 8) {
            if (const size_t at = FirstZeroByte(LoadWord(src + p) ^ LoadWord(src + p + 1));
                at < 8) {
                return p + at;
            }
        }
    }
    while (p + 1 < n && src[p] != src[p + 1]) {
        ++p;
    }
    return p + 1 < n ? p : n;
}

// True when every one of the n bytes is zero.
bool AllZero(const uint8_t* p, size_t n) {
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        if (LoadWord(p + i) != 0) {
            return false;
        }
    }
    for (; i < n; ++i) {
        if (p[i] != 0) {
            return false;
        }
    }
    return true;
}

} // namespace

size_t RunLengthCode(const uint8_t* src, size_t n, uint8_t* dst) {
    size_t out = 0;
    size_t i = 0;
    while (i < n) {
        if (i + 1 < n && src[i] == src[i + 1]) {
            size_t c = RepeatLength(src, i, n);
            const uint8_t byte = src[i];
            i += c;
            // Blocks of 129 copies while more than 128 remain: the control byte 0x80.
            while (c > 128) {
                dst[out++] = 0x80;
                dst[out++] = byte;
                c -= 129;
            }
            if (c > 0) {
                dst[out++] = uint8_t(1 - int32_t(c));
                dst[out++] = byte;
            }
            continue;
        }
        // A literal run ends before a byte that equals its successor.
        const size_t end = NextPair(src, i + 1, n);
        while (i < end) {
            const size_t block = std::min<size_t>(128, end - i);
            dst[out++] = uint8_t(block - 1);
            std::memcpy(dst + out, src + i, block);
            out += block;
            i += block;
        }
    }
    return out;
}

size_t CodeBand(std::span<const uint8_t> store, std::vector<uint8_t>& dst) {
    constexpr size_t kHead = 9;
    if (store.size() < kHead) {
        return 0;
    }
    const uint8_t* data = store.data() + kHead;
    const size_t n = store.size() - kHead;
    if (AllZero(data, n)) {
        return 0;
    }
    const size_t room = kHead + 2 * n;
    if (dst.size() < room) {
        dst.resize(room);
    }
    std::memcpy(dst.data(), store.data(), kHead);
    const size_t coded = RunLengthCode(data, n, dst.data() + kHead);
    if (coded < n) {
        dst[3] = 1;
        return kHead + coded;
    }
    dst[3] = 0;
    std::memcpy(dst.data() + kHead, data, n);
    return kHead + n;
}

void DoubleDots(const uint8_t* src, size_t bytes, uint8_t* dst) {
    for (size_t i = 0; i < bytes; ++i) {
        const uint8_t b = src[i];
        uint8_t hi = 0;
        uint8_t lo = 0;
        for (int k = 0; k < 4; ++k) {
            if (b & (0x80 >> k)) {
                hi |= uint8_t(0xC0 >> (2 * k));
            }
            if (b & (0x08 >> k)) {
                lo |= uint8_t(0xC0 >> (2 * k));
            }
        }
        dst[2 * i] = hi;
        dst[2 * i + 1] = lo;
    }
}

void PackColumns(const uint8_t* src, int32_t dots, int32_t bits, int32_t step, int32_t phase,
                 uint8_t* dst, size_t dstBytes) {
    std::memset(dst, 0, dstBytes);
    // Two groups: even dots for phase 0, odd dots for any other phase.
    const int32_t start = step == 2 ? (phase == 0 ? 0 : 1) : ((phase % step) + step) % step;
    const uint32_t mask = (1u << bits) - 1;
    size_t outBit = 0;
    for (int64_t dot = start; dot < dots; dot += step, outBit += size_t(bits)) {
        if (outBit / 8 >= dstBytes) {
            break;
        }
        const int64_t bit = dot * bits;
        const uint32_t v = (src[bit / 8] >> (8 - bits - bit % 8)) & mask;
        dst[outBit / 8] |= uint8_t(v << (8 - bits - outBit % 8));
    }
}

pd::PdCode ReadOverride(std::string_view text, std::span<int32_t, kMwp2Words> table) {
    size_t pos = 0;
    auto next = [&](int32_t& value) {
        while (pos < text.size() && std::strchr(" \t\r\n\v\f", text[pos]) != nullptr &&
               text[pos] != '\0') {
            ++pos;
        }
        const size_t start = pos;
        while (pos < text.size() && std::strchr(" \t\r\n\v\f", text[pos]) == nullptr) {
            ++pos;
        }
        if (start == pos) {
            return false;
        }
        const char* first = text.data() + start;
        const char* last = text.data() + pos;
        if (*first == '+') {
            ++first;
        }
        const auto [end, ec] = std::from_chars(first, last, value);
        return ec == std::errc() && end == last;
    };
    std::array<int32_t, kMwp2Words> t;
    std::copy(table.begin(), table.end(), t.begin());
    auto read = [&](size_t at, int32_t count) {
        for (int32_t i = 0; i < count; ++i) {
            if (!next(t[at + size_t(i)])) {
                return false;
            }
        }
        return true;
    };
    int32_t rows = 0;
    int32_t counts[2] = {0, 0};
    if (!next(rows) || rows < 1 || rows > kMaxBandRows) {
        return pd::kPdBwOverride;
    }
    t[mwp::kRows] = rows;
    if (!read(mwp::kNozzleRes, 1) || !next(counts[0]) || !next(counts[1])) {
        return pd::kPdBwOverride;
    }
    for (int32_t c : counts) {
        if (c < 0 || c > 64) {
            return pd::kPdBwOverride;
        }
    }
    t[mwp::kCycle] = counts[0];
    t[mwp::kCycle + 1] = counts[1];
    if (!read(mwp::kFirstDue, 2)) {
        return pd::kPdBwOverride;
    }
    for (int32_t group : {mwp::kFeeds, mwp::kTopBlank, mwp::kTopFirst, mwp::kUnread}) {
        for (int32_t k = 0; k < 2; ++k) {
            if (!read(size_t(group + 64 * k), counts[k])) {
                return pd::kPdBwOverride;
            }
        }
    }
    for (int32_t k = 0; k < 2; ++k) {
        if (!read(size_t(mwp::kRanges + 128 * k), 2 * counts[k])) {
            return pd::kPdBwOverride;
        }
    }
    for (int32_t k = 0; k < 2; ++k) {
        if (!read(size_t(mwp::kDotSize + 64 * k), counts[k])) {
            return pd::kPdBwOverride;
        }
    }
    for (int32_t k = 0; k < 2; ++k) {
        if (!read(size_t(mwp::kSelector + 96 * k), rows)) {
            return pd::kPdBwOverride;
        }
    }
    if (!read(mwp::kTrailing2, 1)) {
        return pd::kPdBwOverride;
    }
    std::copy(t.begin(), t.end(), table.begin());
    return pd::kPdOk;
}

} // namespace hl::bw
