// Codings of the band microweave generator: run-length coding of a band, horizontal doubling,
// column packing and the override text of the cycle table.
#include "bandweave/BandWeave.h"
#include "common/PairRuns.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>

namespace hl::bw {

namespace {

uint64_t LoadWord(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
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
    // The runs of two or more equal bytes are the repeats, the bytes between them literals;
    // the runs come from the pair mask, a few bit operations each (a band's runs are short:
    // most blocks are a few bytes).
    size_t out = 0;
    auto repeat = [&](size_t a, size_t b) {
        size_t c = b - a + 1;
        const uint8_t byte = src[a];
        // Blocks of 129 copies while more than 128 remain: the control byte 0x80.
        while (c > 128) [[unlikely]] {
            dst[out++] = 0x80;
            dst[out++] = byte;
            c -= 129;
        }
        if (c > 0) {
            dst[out++] = uint8_t(1 - int32_t(c));
            dst[out++] = byte;
        }
    };
    // The bytes from `from` to `to` (none when equal): a short literal goes out as its control
    // byte and 32 bytes from `from`, without a branch on whether it is empty, where the band and
    // the room of 2n bytes have them (the bytes beyond it are overwritten by the next blocks or
    // lie past the coded size).
    auto literal = [&](size_t from, size_t to) {
        const size_t count = to - from;
        if (count <= 32 && from + 32 <= n && out + 33 <= 2 * n) [[likely]] {
            dst[out] = uint8_t(count - 1);
            std::memcpy(dst + out + 1, src + from, 32);
            out += count + size_t(count != 0);
            return;
        }
        while (from < to) {
            const size_t block = std::min<size_t>(128, to - from);
            dst[out++] = uint8_t(block - 1);
            std::memcpy(dst + out, src + from, block);
            out += block;
            from += block;
        }
    };
    size_t open = 0; // the start of the literal after the last repeat
    pd::PairRuns(src, n).forEachRun([&](size_t a, size_t b) {
        literal(open, a);
        repeat(a, b);
        open = b + 1;
    });
    literal(open, n);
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
