#include "common/Decompress.h"

#include "common/CpuFeatures.h"
#include "common/MemoryManager.h"
#include "common/Status.h"
#include "common/VectorIntrinsics.h"
#include "foundation/ByteOrder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>

namespace hl::pd {

namespace {

constexpr int32_t kMaxCodeLength = kDecompLookupBits;
constexpr int32_t kNoWeight = 32767;
constexpr uint32_t kWindowMask = kDecompWindow - 1;
// The most bytes one coded bit can produce: every symbol takes at least one bit, and the
// longest match (length class 8 with all extra bits set, plus 2) copies 257 bytes.
constexpr uint64_t kMostBytesPerBit = 257;
// Symbols between two builds after the first: the counter restarts at the number of symbols.
constexpr int32_t kRebuildInterval = kDecompRebuildAt - kDecompSymbols;

// Decode-table entry (16 bits): bits 0-5, all the bits the symbol takes (its code and a match's
// extra bits); 6-14, the symbol. The rest comes from the symbol's information word.
constexpr uint32_t kEntryTotalMask = 63;
constexpr int32_t kEntrySymbolShift = 6;

// Symbol information word. Bits 0-5: the extra bits a match takes; 10-13: distance extra bits;
// 14: the distance is coded (else the previous one repeats); 15-17: length extra bits; 18: the
// length is coded; 19: a match; 20: the end symbol.
constexpr uint32_t kInfoExtraMask = 63;
constexpr int32_t kInfoDistanceBitsShift = 10;
constexpr uint32_t kInfoDistanceCoded = 1u << 14;
constexpr int32_t kInfoLengthBitsShift = 15;
constexpr uint32_t kInfoLengthCoded = 1u << 18;
constexpr uint32_t kInfoMatch = 1u << 19;
constexpr uint32_t kInfoEnd = 1u << 20;

constexpr uint32_t entrySymbol(uint32_t entry) {
    return entry >> kEntrySymbolShift;
}

// The information word of every symbol.
constexpr std::array<uint32_t, kDecompSymbols> kSymbolInfo = [] {
    std::array<uint32_t, kDecompSymbols> t{};
    for (uint32_t s = 0; s < kDecompSymbols; ++s) {
        uint32_t e = 0;
        if (s == kDecompEndSymbol) {
            e |= kInfoEnd;
        } else if (s > kDecompEndSymbol) {
            const uint32_t d = (s - kDecompFirstMatch) / 9;
            const uint32_t l = (s - kDecompFirstMatch) % 9;
            const uint32_t dn = d >= 2 ? d - 1 : 0;
            const uint32_t ln = l >= 2 ? l - 1 : 0;
            e |= kInfoMatch | dn << kInfoDistanceBitsShift | ln << kInfoLengthBitsShift |
                 (d >= 1 ? kInfoDistanceCoded : 0) | (l >= 1 ? kInfoLengthCoded : 0) | (dn + ln);
        }
        t[s] = e;
    }
    return t;
}();

// The decode-table entry of every symbol without its code length: the symbol and its extra
// bits.
constexpr std::array<uint16_t, kDecompSymbols> kEntryBase = [] {
    std::array<uint16_t, kDecompSymbols> t{};
    for (uint32_t s = 0; s < kDecompSymbols; ++s) {
        t[s] = static_cast<uint16_t>(s << kEntrySymbolShift | (kSymbolInfo[s] & kInfoExtraMask));
    }
    return t;
}();

// What the fast loop needs of a match symbol, in fields it loads directly: the mask of its
// extra bits, masks that keep the previous distance or length (all ones for class 0), and the
// bases and width of a match's distance and length.
struct FastSymbol {
    uint32_t extra_mask;
    uint32_t keep_distance;
    uint32_t keep_length;
    uint16_t distance_base;
    uint8_t length_base;
    uint8_t length_bits;
};

constexpr std::array<FastSymbol, kDecompSymbols> kFastSymbols = [] {
    std::array<FastSymbol, kDecompSymbols> t{};
    for (size_t s = 0; s < kDecompSymbols; ++s) {
        const uint32_t info = kSymbolInfo[s];
        const uint32_t dn = (info >> kInfoDistanceBitsShift) & 15u;
        const uint32_t ln = (info >> kInfoLengthBitsShift) & 7u;
        t[s].extra_mask = (1u << (info & kInfoExtraMask)) - 1u;
        t[s].keep_distance = (info & kInfoDistanceCoded) != 0 ? 0u : ~0u;
        t[s].keep_length = (info & kInfoLengthCoded) != 0 ? 0u : ~0u;
        t[s].distance_base = static_cast<uint16_t>(1u << dn);
        t[s].length_base = static_cast<uint8_t>(1u << ln);
        t[s].length_bits = static_cast<uint8_t>(ln);
    }
    return t;
}();

// Symbols the fast loop decodes between two checks of its bounds and of the rebuild counter.
constexpr uint32_t kFastRun = 64;
// The most bytes a match copied in 16-byte chunks writes past its end.
constexpr uint32_t kChunkOverhang = 15;
// Room the fast decoding loop keeps before the end of the output: the literals of one run
// (only a match checks the output end) and a chunk's overhang. A match that does not fit
// before the end is copied exactly, as the careful loop does.
constexpr uint32_t kFastOutputMargin = kFastRun + kChunkOverhang;
// Input bytes one symbol can take at most: a 12-bit code with 13 distance and 7 length bits.
constexpr uint32_t kMostBytesPerSymbol = 4;

// MSB-first bit reader over a 64-bit buffer refilled eight bytes at a time; bytes past the
// end of the input read as zero.
class BitReader {
public:
    BitReader(const uint8_t* data, uint32_t length, uint32_t start)
        : m_data(data), m_length(length), m_next(start) {}

    // Tops the buffer up to at least 56 bits.
    void refill() {
        uint64_t word;
        if (static_cast<uint64_t>(m_next) + 8 <= m_length) {
            std::memcpy(&word, m_data + m_next, 8);
            if constexpr (std::endian::native == std::endian::little) {
                word = __builtin_bswap64(word);
            }
        } else {
            word = 0;
            for (uint64_t i = 0; i < 8; ++i) {
                const uint64_t at = m_next + i;
                word = (word << 8) | (at < m_length ? m_data[at] : 0u);
            }
        }
        m_buffer |= word >> m_bits;
        m_next += static_cast<uint64_t>(63 - m_bits) >> 3;
        m_bits |= 56;
    }
    // refill() for a reader at least 8 bytes before the end of the input.
    void refillInside() {
        uint64_t word;
        std::memcpy(&word, m_data + m_next, 8);
        if constexpr (std::endian::native == std::endian::little) {
            word = __builtin_bswap64(word);
        }
        m_buffer |= word >> m_bits;
        m_next += static_cast<uint64_t>(63 - m_bits) >> 3;
        m_bits |= 56;
    }
    bool inside() const { return m_next + 8 <= m_length; }
    // The raw state, for a loop that keeps it in registers: the next byte to load, the buffer
    // and the number of bits it holds; restore() takes it back.
    uint64_t next() const { return m_next; }
    int32_t held() const { return m_bits; }
    void restore(uint64_t next, uint64_t buffer, int32_t held) {
        m_next = next;
        m_buffer = buffer;
        m_bits = held;
    }
    uint64_t buffer() const { return m_buffer; }
    // The next n bits (1 to 32); the buffer must hold them.
    uint32_t peek(int32_t n) const { return static_cast<uint32_t>(m_buffer >> (64 - n)); }
    void drop(int32_t n) {
        m_buffer <<= n;
        m_bits -= n;
    }
    uint32_t take(int32_t n) {
        if (n == 0) {
            return 0;
        }
        const uint32_t value = peek(n);
        drop(n);
        return value;
    }
    // True once more bits have been consumed than the input holds (the zero fill past the end
    // serves only the look-ahead and the padding of the last byte).
    bool overrun() const {
        return m_next * 8 - static_cast<uint64_t>(m_bits) > static_cast<uint64_t>(m_length) * 8;
    }

private:
    const uint8_t* m_data;
    uint64_t m_length;
    uint64_t m_next; // next byte to load
    uint64_t m_buffer = 0;
    int32_t m_bits = 0;
};

// Copies a match of n bytes from `distance` bytes back (all inside the output); `room` is the
// space from dst to the end of the output. Chunks may write past the match (never past the
// output) where later bytes overwrite them.
inline void copyMatch(uint8_t* dst, uint32_t distance, uint32_t n, uint64_t room) {
    const uint8_t* src = dst - distance;
    if (distance >= 8 && static_cast<uint64_t>(n) + 8 <= room) {
        // Each 8-byte chunk reads only bytes written before it.
        for (uint32_t k = 0; k < n; k += 8) {
            std::memcpy(dst + k, src + k, 8);
        }
    } else if (distance == 1) {
        std::memset(dst, *src, n);
    } else {
        for (uint32_t k = 0; k < n; ++k) {
            dst[k] = src[k];
        }
    }
}

// Releases a locked block: unlock, then free; the first error wins.
int32_t releaseBlock(void* handle) {
    const int32_t unlocked = MemUnlock(handle);
    if (unlocked != kStatusOk) {
        return unlocked;
    }
    return MemFree(handle);
}

int32_t allocLocked(uint32_t size, void** handle, void** address) {
    *handle = nullptr;
    *address = nullptr;
    if (size == 0 || size > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) {
        return kStatusAllocFailed;
    }
    int32_t error = kStatusOk;
    *address = HhtLocalAlloc(handle, &error, static_cast<int32_t>(size), 0);
    return error;
}

// Puts a table stored as channel planes back into per-grid-point order.
int32_t interleavePlanes(uint8_t* table, uint64_t table_length, uint32_t channels) {
    void* temp_handle;
    void* temp_address;
    int32_t rc = allocLocked(static_cast<uint32_t>(table_length), &temp_handle, &temp_address);
    if (rc != kStatusOk) {
        return rc;
    }
    void* planes_handle;
    void* planes_address;
    rc = allocLocked(channels * static_cast<uint32_t>(sizeof(uint8_t*)), &planes_handle,
                     &planes_address);
    if (rc != kStatusOk) {
        releaseBlock(temp_handle);
        return rc;
    }
    auto* temp = static_cast<uint8_t*>(temp_address);
    auto** planes = static_cast<uint8_t**>(planes_address);
    const uint64_t points = table_length / channels;
    for (uint32_t c = 0; c < channels; ++c) {
        planes[c] = table + c * points;
    }
    uint8_t* out = temp;
    for (uint64_t g = 0; g < points; ++g) {
        for (uint32_t c = 0; c < channels; ++c) {
            *out++ = planes[c][g];
        }
    }
    std::memcpy(table, temp, table_length);
    const int32_t planes_rc = releaseBlock(planes_handle);
    const int32_t temp_rc = releaseBlock(temp_handle);
    return planes_rc != kStatusOk ? planes_rc : temp_rc;
}

} // namespace

int32_t locateColourTable(const uint8_t* data, uint32_t length, uint64_t* start, uint32_t* channels,
                          uint64_t* table_length) {
    if (length < 17 || data[0] != 'M' || data[1] != 'R') {
        return kStatusBadColourTable;
    }
    uint32_t grid[3];
    uint64_t base;
    if (data[14] == ' ' || data[14] == '2') {
        if (data[15] != '1' && data[15] != '2' && data[15] != '3') {
            return kStatusBadColourTable;
        }
        if (length < 76) {
            return kStatusBadColourTable;
        }
        grid[0] = data[72];
        grid[1] = data[73];
        grid[2] = data[74];
        *channels = data[75];
        base = 76;
    } else {
        if (data[15] != '5' || data[16] != '5') {
            return kStatusBadColourTable;
        }
        bool found = false;
        uint64_t block = 0;
        for (uint64_t pos = 16; pos + 8 <= length; pos += 4) {
            if (std::memcmp(data + pos, "clut", 4) == 0) {
                block = hl::LoadLE32(data + pos + 4);
                found = true;
                break;
            }
        }
        if (!found || block + 10 > length || std::memcmp(data + block, "clut", 4) != 0) {
            return kStatusBadColourTable;
        }
        *channels = data[block + 5];
        grid[0] = data[block + 7];
        grid[1] = data[block + 8];
        grid[2] = data[block + 9];
        base = block + 10 + *channels;
    }
    *start = base + grid[0] + grid[1] + grid[2];
    *table_length = static_cast<uint64_t>(*channels) * grid[0] * grid[1] * grid[2];
    if (*channels == 0 || *table_length == 0 || *table_length % *channels != 0 ||
        *start + *table_length > length) {
        return kStatusBadColourTable;
    }
    return kStatusOk;
}

namespace {

// The symbols sorted by count, descending, in the order of the codes' Shell sort: insertion
// over the gaps 196, 98, 49, 24, 12, 6, 3, 1, an entry moving forward only past strictly smaller
// counts. Equal counts can change places between passes, and the codes follow that order.
void shellSortByCount(const int32_t* count, int32_t* order, int32_t* sorted) {
    for (int32_t i = 0; i < kDecompSymbols; ++i) {
        order[i] = i;
        sorted[i] = count[i];
    }
    for (int32_t gap = kDecompSymbols / 2; gap > 0; gap /= 2) {
        for (int32_t i = gap; i < kDecompSymbols; ++i) {
            const int32_t weight = sorted[i];
            const int32_t symbol = order[i];
            int32_t j = i;
            while (j >= gap && sorted[j - gap] < weight) {
                sorted[j] = sorted[j - gap];
                order[j] = order[j - gap];
                j -= gap;
            }
            sorted[j] = weight;
            order[j] = symbol;
        }
    }
}

// The same order computed pass by pass without insertion. Each pass leaves every chain (the
// entries a gap apart) sorted by count, ties in the order the chain had before the pass; with
// that earlier position in the key, (count, 511 - position, symbol), the keys are distinct and
// each pass is a plain sort of the chain. The chains of a gap lie side by side in vector lanes
// (row t of the gap holds positions gap * t to gap * t + gap - 1), so that one comparator
// network over the rows sorts every chain at once.
namespace shellorder {

constexpr int32_t kN = kDecompSymbols;
static_assert(kN == 392, "the passes below are laid out for 392 symbols");
constexpr uint32_t kTieShift = 9;
constexpr uint32_t kCountShift = 18;
constexpr uint32_t kTieMask = 511u << kTieShift;
constexpr int32_t kMaxCount = (1 << (32 - kCountShift - 1)) - 1; // keys stay below 2^31
constexpr uint32_t kAbove = ~0u;                                 // sentinel before a chain
constexpr uint32_t kBelow = 0;                                   // and after it
// Keys past the last position (count 0, below every real key) stand in for the entries a
// chain lacks in the last row, and take the lanes a row's last vector holds beyond the gap.
constexpr int32_t kPadded = 416;

// Merges the descending runs a[0..na) and b[0..nb), whose entries lie SA and SB keys apart
// (each run with kAbove before its first entry and kBelow after its last); emit(t, key) receives
// output t. The keys are distinct. The outputs are cut into halves at the middle: the first half
// is the larger keys, a[0..i) and b[0..k - i), with i found by bisection. Each half is merged
// from both of its ends, so that four cursors move at once, each waiting only on its own loads;
// the keys just past a half stand in for its sentinels (every key of the first half is above
// every key of the second).
template <int32_t SA, int32_t SB, typename Emit>
inline void merge(const uint32_t* a, int32_t na, const uint32_t* b, int32_t nb, Emit emit) {
    const int32_t n = na + nb;
    const int32_t k = n / 2;
    int32_t lo = std::max(0, k - nb);
    int32_t hi = std::min(k, na);
    while (lo < hi) {
        const int32_t mid = (lo + hi) / 2;
        if (a[SA * mid] > b[SB * (k - mid - 1)]) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    // Cursors: the fronts take the larger key, the backs the smaller. The indices move by the
    // comparison's 0 or 1 (as selects, a compiler makes unpredictable branches).
    struct Ends {
        int32_t i, j;   // front
        int32_t bi, bj; // back
    };
    Ends h[2] = {{0, 0, lo - 1, k - lo - 1}, {lo, k - lo, na - 1, nb - 1}};
    const int32_t first[2] = {0, k};
    const int32_t last[2] = {k - 1, n - 1};
    const int32_t size[2] = {k, n - k};
    const int32_t steps = std::min(size[0], size[1]) / 2;
    const auto step = [&](int32_t half, int32_t t) {
        Ends& c = h[half];
        const uint32_t fa = a[SA * c.i];
        const uint32_t fb = b[SB * c.j];
        const auto front_a = static_cast<int32_t>(fa > fb);
        emit(first[half] + t, std::max(fa, fb));
        c.i += front_a;
        c.j += front_a ^ 1;
        const uint32_t ba = a[SA * c.bi];
        const uint32_t bb = b[SB * c.bj];
        const auto back_a = static_cast<int32_t>(ba < bb);
        emit(last[half] - t, std::min(ba, bb));
        c.bi -= back_a;
        c.bj -= back_a ^ 1;
    };
    for (int32_t t = 0; t < steps; ++t) {
        step(0, t);
        step(1, t);
    }
    for (int32_t half = 0; half < 2; ++half) {
        for (int32_t t = steps; t < size[half] / 2; ++t) {
            step(half, t);
        }
        if ((size[half] & 1) != 0) {
            const Ends& c = h[half];
            emit(first[half] + size[half] / 2, std::max(a[SA * c.i], b[SB * c.j]));
        }
    }
}

// A comparator network over the rows of one gap: comparator c leaves the larger key of rows
// high[c] and low[c] in high[c]; afterwards the k-th largest is in row out[k].
struct Network {
    int32_t size = 0;
    uint8_t high[512] = {};
    uint8_t low[512] = {};
    uint8_t out[132] = {};
};

// Batcher's odd-even merge sort of `rows` unsorted rows. The network is that of the next
// power of two; the rows past the end would hold keys below all others, so the comparators
// that reach them change nothing and are left out.
constexpr Network sortNetwork(int32_t rows) {
    Network net;
    int32_t size = 1;
    while (size < rows) {
        size <<= 1;
    }
    for (int32_t p = 1; p < size; p <<= 1) {
        for (int32_t k = p; k >= 1; k >>= 1) {
            for (int32_t j = k % p; j + k < size; j += 2 * k) {
                for (int32_t i = 0; i < k && i + j + k < rows; ++i) {
                    if ((i + j) / (2 * p) == (i + j + k) / (2 * p)) {
                        net.high[net.size] = static_cast<uint8_t>(i + j);
                        net.low[net.size] = static_cast<uint8_t>(i + j + k);
                        ++net.size;
                    }
                }
            }
        }
    }
    for (int32_t i = 0; i < rows; ++i) {
        net.out[i] = static_cast<uint8_t>(i);
    }
    return net;
}

// Batcher's odd-even merge of the even rows (a sorted chain of twice the gap) with the odd
// rows (another). Each run is padded to a power of two with keys below all others; a
// comparator with such a key on its low side changes nothing, one with it on its high side
// only moves the real key up, which the network follows instead of doing.
constexpr Network mergeNetwork(int32_t rows) {
    Network net;
    const int32_t even = (rows + 1) / 2;
    const int32_t odd = rows / 2;
    int32_t half = 1;
    while (half < even) {
        half <<= 1;
    }
    int32_t slot[512] = {}; // the row a slot holds, -1 for a padding key
    for (int32_t i = 0; i < half; ++i) {
        slot[i] = i < even ? 2 * i : -1;
        slot[half + i] = i < odd ? 2 * i + 1 : -1;
    }
    for (int32_t k = half; k >= 1; k >>= 1) {
        for (int32_t j = k % half; j + k < 2 * half; j += 2 * k) {
            for (int32_t i = 0; i < k; ++i) {
                const int32_t hi = i + j;
                const int32_t lo = i + j + k;
                if (slot[lo] < 0) {
                    continue;
                }
                if (slot[hi] < 0) {
                    slot[hi] = slot[lo];
                    slot[lo] = -1;
                    continue;
                }
                net.high[net.size] = static_cast<uint8_t>(slot[hi]);
                net.low[net.size] = static_cast<uint8_t>(slot[lo]);
                ++net.size;
            }
        }
    }
    for (int32_t i = 0; i < rows; ++i) {
        net.out[i] = static_cast<uint8_t>(slot[i]);
    }
    return net;
}

template <int32_t Gap>
constexpr int32_t kRows = (kN + Gap - 1) / Gap;
// The first pass and the one after the gap of 49 (which does not halve) sort unsorted rows;
// every other pass merges the two sorted chains of the gap before.
template <int32_t Gap>
constexpr Network kNetwork = Gap == 196 || Gap == 24 ? sortNetwork(kRows<Gap>)
                                                     : mergeNetwork(kRows<Gap>);
static_assert(kNetwork<3>.size <= 512 && kNetwork<24>.size <= 512, "networks fit");

// Eight keys (signed: they stay below 2^31).
typedef int32_t Lanes __attribute__((vector_size(32)));

// The pass of one gap over x (kPadded keys), a column of eight lanes at a time: the network
// runs over the column's rows, unrolled, so that a column of a few rows stays in registers. A
// last column that reaches past the gap sorts the next row's first lanes along with its own and
// stores only its own. The padding is cleared again after, for the next pass.
template <int32_t Gap>
[[gnu::always_inline]] inline void pass(int32_t* x) {
    constexpr int32_t kVectors = (Gap + 7) / 8;
    constexpr int32_t kLastLanes = Gap - 8 * (kVectors - 1); // the last column's own lanes
    constexpr int32_t rows = kRows<Gap>;
    constexpr const Network& net = kNetwork<Gap>;
    static_assert(Gap * (rows - 1) + 8 * kVectors <= kPadded, "rows stay inside the keys");
    constexpr auto kKeep = static_cast<int32_t>(~kTieMask);
    for (int32_t v = 0; v < kVectors; ++v) {
        Lanes r[rows];
#pragma GCC unroll 256
        for (int32_t t = 0; t < rows; ++t) {
            std::memcpy(&r[t], x + Gap * t + 8 * v, sizeof(Lanes));
        }
#pragma GCC unroll 512
        for (int32_t c = 0; c < net.size; ++c) {
            const Lanes a = r[net.high[c]];
            const Lanes b = r[net.low[c]];
            r[net.high[c]] = a > b ? a : b;
            r[net.low[c]] = a > b ? b : a;
        }
        const bool last = v == kVectors - 1;
#pragma GCC unroll 256
        for (int32_t k = 0; k < rows; ++k) {
            const int32_t p = Gap * k + 8 * v;
            const Lanes tie = {511 - p, 510 - p, 509 - p, 508 - p,
                               507 - p, 506 - p, 505 - p, 504 - p};
            const Lanes key = (r[net.out[k]] & kKeep) | (tie << static_cast<int32_t>(kTieShift));
            if (last) {
                std::memcpy(x + p, &key, sizeof(int32_t) * kLastLanes);
            } else {
                std::memcpy(x + p, &key, sizeof(Lanes));
            }
        }
    }
    std::memset(x + kN, 0, (kPadded - kN) * sizeof(int32_t));
}

// The passes of gaps 196 to 6, compiled three times on x86-64: for processors with 256-bit
// registers, for those that also have the 32 vector registers of AVX-512 (fewer rows spill to
// memory), and for the rest; the processor picks at load time. All give the same keys.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
__attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#endif
void passes(int32_t* x) {
    pass<196>(x);
    pass<98>(x);
    pass<49>(x);
    pass<24>(x);
    pass<12>(x);
    pass<6>(x);
}

// The pass of gap 3, for processors without the wide merges below: compiled for processors
// with 256-bit vectors and for the rest.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
__attribute__((target_clones("avx2", "default")))
#endif
void passOf3(int32_t* x) {
    pass<3>(x);
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// The passes of gaps 3 and 1 for processors with 512-bit vectors, sixteen keys to a register.
// Each pass merges sorted runs, which Batcher's bitonic merger does with no branch and no
// dependence from one key to the next: the first run descending and the second ascending make
// a bitonic sequence, padded to a power of two with keys below every real key (count 0). Where
// the padding lies does not matter: for every threshold above it the sequence is still bitonic,
// so the real keys come out in order, ahead of it.
namespace wide {

// Merges the bitonic sequence r[0..N) into descending order. The loops are unrolled, so that
// the keys stay in registers.
template <int32_t N>
[[gnu::target("avx512f"), gnu::always_inline]] inline void bitonicMerge(__m512i* r) {
#pragma GCC unroll 8
    for (int32_t d = N / 2; d >= 1; d /= 2) {
#pragma GCC unroll 32
        for (int32_t block = 0; block < N; block += 2 * d) {
#pragma GCC unroll 32
            for (int32_t k = block; k < block + d; ++k) {
                const __m512i high = _mm512_max_epi32(r[k], r[k + d]);
                r[k + d] = _mm512_min_epi32(r[k], r[k + d]);
                r[k] = high;
            }
        }
    }
    // Within each register, the lanes 8, 4, 2 and 1 apart; of a pair, the lower lane keeps the
    // larger key.
#pragma GCC unroll 32
    for (int32_t k = 0; k < N; ++k) {
        __m512i v = r[k];
        __m512i other = _mm512_shuffle_i32x4(v, v, 0x4E);
        v = _mm512_mask_min_epi32(_mm512_max_epi32(v, other), 0xFF00, v, other);
        other = _mm512_shuffle_i32x4(v, v, 0xB1);
        v = _mm512_mask_min_epi32(_mm512_max_epi32(v, other), 0xF0F0, v, other);
        other = _mm512_shuffle_epi32(v, _MM_PERM_BADC);
        v = _mm512_mask_min_epi32(_mm512_max_epi32(v, other), 0xCCCC, v, other);
        other = _mm512_shuffle_epi32(v, _MM_PERM_CDAB);
        r[k] = _mm512_mask_min_epi32(_mm512_max_epi32(v, other), 0xAAAA, v, other);
    }
}

[[gnu::target("avx512f"), gnu::always_inline]] inline __m512i lanes() {
    return _mm512_set_epi32(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
}

[[gnu::target("avx512f"), gnu::always_inline]] inline __m512i reversed(__m512i v) {
    return _mm512_permutexvar_epi32(
        _mm512_set_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15), v);
}

// The six chains of gap 6 of x (chain c: x[c], x[c + 6], ...), 16 ranks to a register and five
// registers each. Ranks past a chain's end read the padding (positions from kN on, key 0).
// Each 16 ranks of the six chains come from 96 keys: six registers, from which each chain takes
// its lanes by three two-register permutes (the lane's position modulo 32 picks the lane).
constexpr int32_t kChainRegisters = 5;
static_assert(16 * kChainRegisters >= (kN + 5) / 6, "the chains of gap 6 fit");
[[gnu::target("avx512f"), gnu::always_inline]] inline void
chainsOf6(const int32_t* x, __m512i (*chain)[kChainRegisters]) {
    const __m512i six_ranks = _mm512_mullo_epi32(lanes(), _mm512_set1_epi32(6));
    for (int32_t g = 0; g < kChainRegisters; ++g) {
        __m512i in[6];
        for (int32_t q = 0; q < 6; ++q) {
            const int32_t at = 96 * g + 16 * q;
            in[q] = at + 16 <= kPadded ? _mm512_loadu_si512(x + at) : _mm512_setzero_si512();
        }
        for (int32_t c = 0; c < 6; ++c) {
            const __m512i at = _mm512_add_epi32(six_ranks, _mm512_set1_epi32(c));
            const __m512i lane = _mm512_and_si512(at, _mm512_set1_epi32(31));
            const __mmask16 second = _mm512_cmpge_epi32_mask(at, _mm512_set1_epi32(32));
            const __mmask16 third = _mm512_cmpge_epi32_mask(at, _mm512_set1_epi32(64));
            __m512i v = _mm512_permutex2var_epi32(in[0], lane, in[1]);
            v = _mm512_mask_mov_epi32(v, second, _mm512_permutex2var_epi32(in[2], lane, in[3]));
            chain[c][g] =
                _mm512_mask_mov_epi32(v, third, _mm512_permutex2var_epi32(in[4], lane, in[5]));
        }
    }
}

} // namespace wide

// The order after the passes of gaps 3 and 1, from the keys the pass of gap 6 left in x.
__attribute__((target("avx512f"))) void lastPassesWide(const int32_t* x, int32_t* order,
                                                       int32_t* sorted) {
    using wide::bitonicMerge;
    using wide::lanes;
    using wide::reversed;
    // Gap 3: chain c holds the chains c and c + 3 of gap 6, merged; its keys then take their
    // new positions, c + 3 t, as ties (the padding keeps its key).
    __m512i six[6][wide::kChainRegisters];
    wide::chainsOf6(x, six);
    __m512i chain[3][16];
    for (int32_t c = 0; c < 3; ++c) {
        __m512i* r = chain[c];
        const int32_t na = (kN - c + 5) / 6;
        const int32_t nb = (kN - c - 3 + 5) / 6;
        // Chain c descending in 128 lanes, then chain c + 3 reversed, padding first.
        for (int32_t k = 0; k < 8; ++k) {
            r[k] = k < wide::kChainRegisters ? six[c][k] : _mm512_setzero_si512();
            r[15 - k] =
                k < wide::kChainRegisters ? reversed(six[c + 3][k]) : _mm512_setzero_si512();
        }
        bitonicMerge<16>(r);
        const __m512i keep = _mm512_set1_epi32(static_cast<int32_t>(~kTieMask));
        for (int32_t k = 0; k < 16; ++k) {
            const __m512i rank = _mm512_add_epi32(_mm512_set1_epi32(16 * k), lanes());
            const __mmask16 real = _mm512_cmplt_epi32_mask(rank, _mm512_set1_epi32(na + nb));
            const __m512i tie = _mm512_sub_epi32(
                _mm512_set1_epi32(511 - c), _mm512_add_epi32(rank, _mm512_add_epi32(rank, rank)));
            r[k] = _mm512_mask_or_epi32(r[k], real, _mm512_and_si512(r[k], keep),
                                        _mm512_slli_epi32(tie, static_cast<unsigned>(kTieShift)));
        }
    }
    // Gap 1: chains 0 and 1 (131 keys each) merged in 512 lanes, then with chain 2 (130): the
    // 262 keys of the first merge reach 6 lanes into register 16, where the reversed chain 2
    // has only padding.
    __m512i r[32];
    for (int32_t k = 0; k < 16; ++k) {
        r[k] = chain[0][k];
        r[16 + k] = reversed(chain[1][15 - k]);
    }
    bitonicMerge<32>(r);
    r[16] = _mm512_max_epi32(r[16], reversed(chain[2][15]));
    for (int32_t k = 1; k < 16; ++k) {
        r[16 + k] = reversed(chain[2][15 - k]);
    }
    bitonicMerge<32>(r);
    const __m512i symbol = _mm512_set1_epi32(511);
    static_assert(kN % 16 == 8, "the last register holds eight keys");
    for (int32_t k = 0; k <= kN / 16; ++k) {
        const __mmask16 store = k < kN / 16 ? 0xFFFF : 0x00FF;
        _mm512_mask_storeu_epi32(order + 16 * k, store, _mm512_and_si512(r[k], symbol));
        _mm512_mask_storeu_epi32(sorted + 16 * k, store,
                                 _mm512_srli_epi32(r[k], static_cast<unsigned>(kCountShift)));
    }
}
#endif

void sort(const int32_t* count, int32_t* order, int32_t* sorted, detail::CountSortForm form) {
    // The keys, with room before them for the sentinels of the chains of gap 3.
    alignas(32) int32_t area[8 + kPadded] = {};
    int32_t* const x = area + 8;
    for (int32_t i = 0; i < kN; ++i) {
        x[i] = static_cast<int32_t>(static_cast<uint32_t>(count[i]) << kCountShift |
                                    static_cast<uint32_t>(511 - i) << kTieShift |
                                    static_cast<uint32_t>(i));
    }
    passes(x);
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    if (form == detail::CountSortForm::Vector512) {
        lastPassesWide(x, order, sorted);
        return;
    }
#else
    static_cast<void>(form);
#endif
    passOf3(x);
    // Gap 1: the three chains of gap 3 (keys 3 apart, kBelow from the padding after them),
    // merged two and then one.
    const auto* in = reinterpret_cast<const uint32_t*>(x);
    for (int32_t k = 1; k <= 3; ++k) {
        area[8 - k] = static_cast<int32_t>(kAbove);
    }
    static_assert(kPadded >= kN + 3, "the chains of gap 3 end in padding");
    uint32_t two[2 + 262];
    two[0] = kAbove;
    two[1 + 262] = kBelow;
    merge<3, 3>(in, 131, in + 1, 131, [&](int32_t t, uint32_t key) { two[1 + t] = key; });
    merge<1, 3>(two + 1, 262, in + 2, 130, [&](int32_t t, uint32_t key) {
        order[t] = static_cast<int32_t>(key & 511u);
        sorted[t] = static_cast<int32_t>(key >> kCountShift);
    });
}

} // namespace shellorder

// Sorts the symbols by count: the pass-by-pass form for the counts decoding produces (1 to
// kMaxCount), the insertion passes for any other.
void sortByCount(const int32_t* count, int32_t* order, int32_t* sorted,
                 detail::CountSortForm form) {
    // One unsigned comparison a count (0 and negatives wrap past the top) and an OR over all of
    // them, which a compiler turns into vector code; the two-sided test with && it did not.
    uint32_t outside = 0;
    for (int32_t i = 0; i < kDecompSymbols; ++i) {
        outside |= static_cast<uint32_t>(
            static_cast<uint32_t>(count[i]) - 1u >= static_cast<uint32_t>(shellorder::kMaxCount));
    }
    if (outside == 0) {
        shellorder::sort(count, order, sorted, form);
    } else {
        shellSortByCount(count, order, sorted);
    }
}

// Eight decode-table slots.
typedef uint16_t Slots8 __attribute__((vector_size(16)));

// The decode-table entries of n symbols of one code length, 2^Shift slots each from `slot`
// on, and their code lengths.
template <int32_t Shift>
inline void fillSpan(DecompCommonInfo* work, uint16_t* slot, const int32_t* symbols, int32_t n,
                     int32_t length) {
    constexpr size_t kSpan = size_t{1} << Shift;
    for (int32_t k = 0; k < n; ++k, slot += kSpan) {
        const int32_t symbol = symbols[k];
        work->code_len[symbol] = length;
        const auto entry = static_cast<uint16_t>(kEntryBase[static_cast<size_t>(symbol)] + length);
        if constexpr (kSpan >= 8) {
            const Slots8 pattern = {entry, entry, entry, entry, entry, entry, entry, entry};
            for (size_t j = 0; j < kSpan; j += 8) {
                std::memcpy(slot + j, &pattern, sizeof pattern);
            }
        } else if constexpr (kSpan == 4) {
            const uint64_t pattern = entry * 0x0001000100010001ull;
            std::memcpy(slot, &pattern, sizeof pattern);
        } else {
            for (size_t j = 0; j < kSpan; ++j) {
                slot[j] = entry;
            }
        }
    }
}

// Builds the code tables from the symbol counts: the decode table and the code lengths (the
// lookup table of symbols is derived from the decode table when needed).
[[gnu::noinline]] void buildCodes(DecompCommonInfo* work,
                                  detail::CountSortForm form = detail::WidestCountSortForm()) {
    constexpr int32_t count = kDecompSymbols;
    int32_t* const order = work->order;
    // Every weight of the tree stays below the queues' sentinel when the counts' magnitudes sum
    // below it, as decoding's do (4096 at most). A table past that (never decoding's) would let a
    // choice take from an empty queue; it is built as equal counts instead.
    int64_t magnitude = 0;
    for (int32_t i = 0; i < count; ++i) {
        magnitude += std::abs(int64_t{work->count[i]});
    }
    if (magnitude >= kNoWeight) {
        std::fill_n(work->count, count, 1);
    }
    int32_t counts[kDecompSymbols];
    sortByCount(work->count, order, counts, form);

    // Tree: leaves from the end of the sorted list, internal nodes in the order made.
    // Children are encoded as symbol numbers (leaves) or kDecompSymbols + node (internal).
    // Both queues end in a kNoWeight sentinel, so that a choice needs no test of the queues'
    // ends.
    int32_t leaf_weight[kDecompSymbols + 1];
    int32_t leaf_id[kDecompSymbols + 1];
    for (int32_t k = 0; k < count; ++k) {
        leaf_weight[k] = counts[count - 1 - k];
        leaf_id[k] = order[count - 1 - k];
    }
    leaf_weight[count] = kNoWeight;
    leaf_id[count] = order[0]; // never taken for a complete tree
    int32_t internal_weight[kDecompSymbols];
    // The node that takes each internal node as a child. Nodes are taken in the order made, so
    // the store for a node not taken yet is overwritten by the one that takes it.
    int32_t parent[kDecompSymbols];
    int32_t leaf = 0;
    int32_t next_internal = 0;
    constexpr int32_t kNodes = count - 1;
    int32_t node = 0;
    while (node < kNodes) {
        // Runs where both children come from one queue, without the choice between them: pairs
        // of leaves while the second is no heavier than the oldest internal node (a tie takes
        // the leaf), then pairs of internal nodes while the second is lighter than the next
        // leaf.
        if (next_internal < node) {
            const int32_t iw = internal_weight[next_internal];
            while (node < kNodes && leaf < count && leaf_weight[leaf + 1] <= iw) {
                work->tree[node][0] = leaf_id[leaf];
                work->tree[node][1] = leaf_id[leaf + 1];
                const int32_t weight = leaf_weight[leaf] + leaf_weight[leaf + 1];
                work->tree[node][2] = weight;
                internal_weight[node] = weight;
                leaf += 2;
                ++node;
            }
            const int32_t lw = leaf_weight[leaf];
            while (node < kNodes && next_internal + 1 < node &&
                   internal_weight[next_internal + 1] < lw) {
                work->tree[node][0] = kDecompSymbols + next_internal;
                work->tree[node][1] = kDecompSymbols + next_internal + 1;
                const int32_t weight =
                    internal_weight[next_internal] + internal_weight[next_internal + 1];
                work->tree[node][2] = weight;
                internal_weight[node] = weight;
                parent[next_internal] = node;
                parent[next_internal + 1] = node;
                next_internal += 2;
                ++node;
            }
            if (node == kNodes) {
                break;
            }
        }
        internal_weight[node] = kNoWeight; // not made yet
        int32_t weight = 0;
        for (int32_t child = 0; child < 2; ++child) {
            const int32_t iw = internal_weight[next_internal];
            const int32_t lw = leaf_weight[leaf];
            const bool internal = iw < lw;
            work->tree[node][child] = internal ? kDecompSymbols + next_internal : leaf_id[leaf];
            parent[next_internal] = node;
            weight += internal ? iw : lw;
            next_internal += internal ? 1 : 0;
            leaf += internal ? 0 : 1;
        }
        work->tree[node][2] = weight;
        internal_weight[node] = weight;
        ++node;
    }

    // Leaves per depth, from the number of internal nodes at each depth alone: the I(d) nodes
    // at depth d have 2 I(d) children, of which I(d + 1) are internal, so 2 I(d) - I(d + 1)
    // leaves lie at depth d + 1. Internal nodes are taken in the order made, so their parents
    // never fall as they are made: the nodes of one depth are one run, and the run below it is
    // the nodes before it whose parent lies in it (a scan down the parents, no depth per node).
    int32_t per_length[kDecompSymbols + 1] = {};
    int32_t deepest = 0;
    {
        int32_t run_start = count - 2; // the root, alone at depth 0
        int32_t nodes = 1;
        int32_t next = run_start - 1;
        while (nodes > 0) {
            const int32_t run_end = next;
            while (next >= 0 && parent[next] >= run_start) {
                --next;
            }
            const int32_t below = run_end - next;
            ++deepest;
            per_length[deepest] = 2 * nodes - below;
            nodes = below;
            run_start = next + 1;
        }
    }

    // Limit the code lengths to 12 bits, keeping the code complete.
    deepest = LimitCodeLengths(per_length, deepest);

    // Canonical codes in sorted order, shortest first: each symbol's entry fills the
    // 2^(12 - length) table slots its code starts. Those slots follow one another from the
    // first slot to the last, so the table is written front to back, a length at a time.
    uint16_t* slot = work->decode;
    uint16_t* const slots_end = work->decode + (1 << kMaxCodeLength);
    int32_t i = 0;
    for (int32_t length = 1; length <= kMaxCodeLength; ++length) {
        const int32_t n = per_length[length];
        const size_t span = size_t{1} << (kMaxCodeLength - length);
        if (n > (slots_end - slot) / static_cast<std::ptrdiff_t>(span) || i + n > count) {
            break; // only for lengths no complete code has
        }
        // The span is a constant in each case, so that a symbol's slots take a fixed run of
        // stores rather than a loop whose end the processor must guess.
        switch (kMaxCodeLength - length) {
        case 0: fillSpan<0>(work, slot, order + i, n, length); break;
        case 1: fillSpan<1>(work, slot, order + i, n, length); break;
        case 2: fillSpan<2>(work, slot, order + i, n, length); break;
        case 3: fillSpan<3>(work, slot, order + i, n, length); break;
        case 4: fillSpan<4>(work, slot, order + i, n, length); break;
        case 5: fillSpan<5>(work, slot, order + i, n, length); break;
        case 6: fillSpan<6>(work, slot, order + i, n, length); break;
        case 7: fillSpan<7>(work, slot, order + i, n, length); break;
        case 8: fillSpan<8>(work, slot, order + i, n, length); break;
        case 9: fillSpan<9>(work, slot, order + i, n, length); break;
        case 10: fillSpan<10>(work, slot, order + i, n, length); break;
        default: fillSpan<11>(work, slot, order + i, n, length); break;
        }
        slot += static_cast<size_t>(n) * span;
        i += n;
    }

    for (int32_t i = 0; i < count; ++i) {
        work->count[i] = 1;
    }
    work->symbols_since_build = count;
    ++work->builds;
}

// The symbol of every 12-bit prefix, from the decode table.
void fillLookup(DecompCommonInfo* work) {
    for (int32_t i = 0; i < (1 << kDecompLookupBits); ++i) {
        work->lookup[i] = static_cast<int32_t>(entrySymbol(work->decode[i]));
    }
}

// The tables of the first build (every count 1), made once.
struct InitialCodes {
    uint16_t decode[1 << kDecompLookupBits];
    int32_t code_len[kDecompSymbols];
    int32_t order[kDecompSymbols];
    int32_t tree[kDecompSymbols - 1][3];
};

const InitialCodes& initialCodes() {
    static const std::unique_ptr<const InitialCodes> codes = [] {
        auto area = std::make_unique<DecompCommonInfo>();
        std::fill(std::begin(area->count), std::end(area->count), 1);
        buildCodes(area.get());
        auto made = std::make_unique<InitialCodes>();
        std::memcpy(made->decode, area->decode, sizeof made->decode);
        std::memcpy(made->code_len, area->code_len, sizeof made->code_len);
        std::memcpy(made->order, area->order, sizeof made->order);
        std::memcpy(made->tree, area->tree, sizeof made->tree);
        return made;
    }();
    return *codes;
}

// Copies a match whose distance may reach before the first byte of the output (where the
// window holds zeros) or overlap the bytes it writes; n bytes, `room` from dst to the end.
inline void copyAnyMatch(uint8_t* out, uint8_t* dst, uint32_t distance, uint32_t n, uint64_t room) {
    const uint64_t written = static_cast<uint64_t>(dst - out);
    if (distance > written) {
        for (uint32_t k = 0; k < n; ++k) {
            const uint64_t at = written + k;
            dst[k] = at >= distance ? out[at - distance] : 0;
        }
    } else {
        copyMatch(dst, distance, n, room);
    }
}

// Leaves the work area as a byte-at-a-time decoder would: the output bounds, the window holding
// the last bytes written at their circular positions (zeros before the first), the lookup table
// of the codes in force. Returns `result`.
uint32_t finishDecode(DecompCommonInfo* work, uint8_t* out, uint8_t* pos, uint8_t* end,
                      int32_t until_rebuild, uint32_t result) {
    work->out_pos = pos;
    work->out_end = end;
    work->symbols_since_build = kDecompRebuildAt - until_rebuild;
    const uint64_t written = static_cast<uint64_t>(pos - out);
    if (written >= kDecompWindow) {
        const uint64_t first = written - kDecompWindow;
        const uint64_t at = first & kWindowMask;
        std::memcpy(work->window + at, out + first, kDecompWindow - at);
        std::memcpy(work->window, out + first + (kDecompWindow - at), at);
    } else {
        std::memcpy(work->window, out, written);
        std::memset(work->window + written, 0, kDecompWindow - written);
    }
    fillLookup(work);
    return result;
}

} // namespace

void makecode_r(int32_t count, DecompCommonInfo* work) {
    if (count != kDecompSymbols) {
        return; // the codes are defined for the 392 symbols only
    }
    buildCodes(work);
    fillLookup(work);
}

namespace detail {

CountSortForm WidestCountSortForm() {
    return HasVector512() ? CountSortForm::Vector512 : CountSortForm::Scalar;
}

void MakeCodesWith(CountSortForm form, DecompCommonInfo* work) {
    buildCodes(work, std::min(form, WidestCountSortForm()));
    fillLookup(work);
}

} // namespace detail

// Also compiled for processors with BMI2, whose shifts by a register (SHLX, SHRX) take one
// operation and leave the flags alone: the bit buffer's shifts lie on the chain from one
// symbol's table entry to the next symbol's look-up.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
__attribute__((target_clones("arch=x86-64-v3", "default")))
#endif
uint32_t Decompress(const uint8_t* stream, uint32_t length, uint8_t* out, uint32_t capacity,
                    DecompCommonInfo* work) {
    work->symbols_since_build = 0;
    work->builds = 0;
    const uint32_t expected = stream != nullptr && length >= 4 ? hl::LoadLE32(stream) : 0;
    if (stream == nullptr || length < 4 || expected == 0 || out == nullptr) {
        std::memset(work->lookup, 0, sizeof work->lookup);
        std::memset(work->decode, 0, sizeof work->decode);
        std::memset(work->code_len, 0, sizeof work->code_len);
        std::memset(work->count, 0, sizeof work->count);
        std::memset(work->window, 0, sizeof work->window);
        return stream != nullptr && length >= 4 && expected == 0 ? length : 0;
    }
    // The first build, from every count at 1, is always the same.
    const InitialCodes& initial = initialCodes();
    std::memcpy(work->decode, initial.decode, sizeof work->decode);
    std::memcpy(work->code_len, initial.code_len, sizeof work->code_len);
    std::memcpy(work->order, initial.order, sizeof work->order);
    std::memcpy(work->tree, initial.tree, sizeof work->tree);
    std::fill(std::begin(work->count), std::end(work->count), 1);
    work->builds = 1;
    work->symbols_since_build = kDecompFirstCounter;

    BitReader bits(stream, length, 4);
    uint8_t* pos = out;
    uint8_t* const end = out + capacity;
    // The counts and the decode table are reached through `work` (fixed offsets from one
    // register) rather than pointers of their own, which the fast loop has no registers for.
    int32_t until_rebuild = kDecompRebuildAt - work->symbols_since_build;
    uint32_t prev_distance = 1;
    uint32_t prev_length = 1;
    // Bytes this call writes when it succeeds; the fast loop keeps clear of that end.
    const uint64_t goal = std::min(expected, capacity);
    uint8_t* const goal_end = out + goal;
    uint8_t* const fast_end = goal > kFastOutputMargin ? goal_end - kFastOutputMargin : out;
    // Where the matches the fast loop copies in chunks end at most (their overhang before the
    // goal), in bytes from the output's start.
    const uint64_t copy_limit = goal > kChunkOverhang ? goal - kChunkOverhang : 0;

    for (;;) {
        // Fast loop, far from both ends: runs of symbols with one table look-up each, the
        // bounds and the rebuild counter checked once a run. The reader's state lives in
        // locals here, so that it stays in registers.
        while (pos < fast_end && bits.inside()) {
            bits.refillInside();
            const uint64_t next = bits.next();
            uint64_t buffer = bits.buffer();
            auto held = static_cast<uint32_t>(bits.held());
            // Each symbol moves the next byte to load on by at most kMostBytesPerSymbol, so the
            // run's refills stay inside the input.
            const uint64_t in_room =
                next + 8 <= length ? (uint64_t{length} - 8 - next) / kMostBytesPerSymbol : 0;
            const auto run = static_cast<uint32_t>(
                std::min<uint64_t>({kFastRun, static_cast<uint64_t>(until_rebuild), in_room}));
            if (run == 0) {
                break;
            }
            const uint8_t* in = stream + next;
            uint32_t left = run;
            bool ended = false; // an end symbol, or a match past the output's end
            uint32_t entry = work->decode[buffer >> (64 - kDecompLookupBits)];
            // Loads the next eight input bytes under the bits the buffer holds (at least 56
            // after).
            const auto refill = [&] {
                uint64_t word;
                std::memcpy(&word, in, 8);
                if constexpr (std::endian::native == std::endian::little) {
                    word = __builtin_bswap64(word);
                }
                buffer |= word >> held;
                in += (63 - held) >> 3;
                held |= 56;
            };
            while (left != 0) {
                // The buffer holds at least 56 bits here. A literal takes at most 12, so after
                // one the next symbol (at most 32 bits) and the look-up after it (12) still fit:
                // a pair of symbols starting with a literal takes one refill.
                uint32_t e = entry;
                uint32_t total = e & kEntryTotalMask;
                uint32_t symbol = entrySymbol(e);
                uint64_t b = buffer;
                buffer <<= total;
                held -= total;
                // The next symbol's entry from the bits left (at least 12) before the buffer
                // refills: the look-ups do not wait on the refill.
                entry = work->decode[buffer >> (64 - kDecompLookupBits)];
                ++work->count[symbol];
                --left;
                if (symbol < kDecompEndSymbol) {
                    *pos++ = static_cast<uint8_t>(symbol);
                    if (left == 0) {
                        break;
                    }
                    e = entry;
                    total = e & kEntryTotalMask;
                    symbol = entrySymbol(e);
                    b = buffer;
                    buffer <<= total;
                    held -= total;
                    entry = work->decode[buffer >> (64 - kDecompLookupBits)];
                    refill();
                    ++work->count[symbol];
                    --left;
                    if (symbol < kDecompEndSymbol) {
                        *pos++ = static_cast<uint8_t>(symbol);
                        continue;
                    }
                } else {
                    refill();
                }
                if (__builtin_expect(static_cast<int>(symbol == kDecompEndSymbol), 0)) {
                    ended = true;
                    break;
                }
                // The extra bits are the low bits of the symbol's span: distance bits, then
                // length bits. Masks, not conditions: a compiler makes branches of these.
                const FastSymbol& f = kFastSymbols[symbol];
                const auto extra = static_cast<uint32_t>(b >> (64 - total)) & f.extra_mask;
                const uint32_t distance = f.distance_base + (extra >> f.length_bits);
                const uint32_t length_value =
                    f.length_base + (extra & ((1u << f.length_bits) - 1u));
                prev_distance = (prev_distance & f.keep_distance) | (distance & ~f.keep_distance);
                prev_length = (prev_length & f.keep_length) | (length_value & ~f.keep_length);
                uint32_t copy = prev_length + 2;
                const auto written = static_cast<uint64_t>(pos - out);
                if (__builtin_expect(static_cast<int>(prev_distance >= 16 &&
                                                      prev_distance <= written &&
                                                      written + copy <= copy_limit),
                                     1)) {
                    // Each 16-byte chunk reads only bytes written before it, and the last
                    // one's overhang stays inside the output.
                    const uint8_t* src = pos - prev_distance;
                    uint32_t k = 0;
                    do {
                        std::memcpy(pos + k, src + k, 16);
                        k += 16;
                    } while (k < copy);
                } else {
                    // Near the end as the careful loop does: a match is cut to the expanded
                    // length, and one past the output's end fills it and fails.
                    const auto room = static_cast<uint64_t>(end - pos);
                    copy = std::min(copy, expected - static_cast<uint32_t>(written));
                    if (copy > room) {
                        copyAnyMatch(out, pos, prev_distance, static_cast<uint32_t>(room), room);
                        pos += room;
                        ended = true;
                        break;
                    }
                    copyAnyMatch(out, pos, prev_distance, copy, room);
                }
                pos += copy;
                if (pos >= fast_end) {
                    break;
                }
            }
            until_rebuild -= static_cast<int32_t>(run - left);
            bits.restore(static_cast<uint64_t>(in - stream), buffer, static_cast<int32_t>(held));
            if (until_rebuild == 0) {
                buildCodes(work);
                until_rebuild = kRebuildInterval;
            }
            if (ended) {
                return finishDecode(work, out, pos, end, until_rebuild, 0);
            }
        }
        uint32_t remaining = expected - static_cast<uint32_t>(pos - out);
        if (remaining == 0) {
            break;
        }

        // One symbol with every check, near the ends of the input or the output.
        bits.refill();
        const uint32_t e = work->decode[bits.peek(kDecompLookupBits)];
        const auto symbol = static_cast<int32_t>(entrySymbol(e));
        const uint32_t info = kSymbolInfo[static_cast<size_t>(symbol)];
        bits.drop(static_cast<int32_t>((e & kEntryTotalMask) - (info & kInfoExtraMask)));
        ++work->count[symbol];
        if (--until_rebuild == 0) {
            buildCodes(work);
            until_rebuild = kRebuildInterval;
        }
        if ((info & kInfoEnd) != 0) {
            return finishDecode(work, out, pos, end, until_rebuild, 0);
        }
        if ((info & kInfoMatch) == 0) {
            if (bits.overrun() || pos == end) {
                return finishDecode(work, out, pos, end, until_rebuild, 0);
            }
            *pos++ = static_cast<uint8_t>(symbol);
            continue;
        }
        // Distance extra bits (at most 13) come before length extra bits (at most 7); after
        // the refill the buffer holds at least 56 bits, of which the code took at most 12.
        const auto dn = static_cast<int32_t>((info >> kInfoDistanceBitsShift) & 15u);
        const auto ln = static_cast<int32_t>((info >> kInfoLengthBitsShift) & 7u);
        if ((info & kInfoDistanceCoded) != 0) {
            prev_distance = (1u << dn) + bits.take(dn);
        }
        if ((info & kInfoLengthCoded) != 0) {
            prev_length = (1u << ln) + bits.take(ln);
        }
        if (bits.overrun()) {
            return finishDecode(work, out, pos, end, until_rebuild, 0);
        }
        uint32_t copy = prev_length + 2;
        if (copy > remaining) {
            copy = remaining;
        }
        const auto room = static_cast<uint64_t>(end - pos);
        const bool fits = copy <= room;
        const uint32_t n = fits ? copy : static_cast<uint32_t>(room);
        copyAnyMatch(out, pos, prev_distance, n, room);
        pos += n;
        if (!fits) {
            return finishDecode(work, out, pos, end, until_rebuild, 0);
        }
    }
    return finishDecode(work, out, pos, end, until_rebuild, static_cast<uint32_t>(pos - out));
}

int32_t DeCompNew(DecompCommonInfo** work) {
    if (work == nullptr) {
        return kStatusAllocFailed;
    }
    *work = nullptr;
    void* handle = nullptr;
    int32_t error = kStatusOk;
    auto* area = static_cast<DecompCommonInfo*>(
        HhtLocalAlloc(&handle, &error, static_cast<int32_t>(sizeof(DecompCommonInfo)), 0));
    if (area == nullptr) {
        return error;
    }
    area->own_handle = handle;
    area->out_handle = nullptr;
    area->out_buffer = nullptr;
    area->out_capacity = 0;
    area->expanded_length = 0;
    area->expanded = 0;
    area->builds = 0;
    *work = area;
    return kStatusOk;
}

int32_t DeComp(DecompCommonInfo* work, const uint8_t* resource, size_t length,
               const uint8_t** result, size_t* result_length) {
    if (work == nullptr || resource == nullptr || result == nullptr || result_length == nullptr) {
        return kStatusBadPackedData;
    }
    const bool packed =
        length >= 8 && std::memcmp(resource, kPackedSignature, sizeof kPackedSignature) == 0 &&
        (resource[kPackedLayoutAt] == kPackedPlain || resource[kPackedLayoutAt] == kPackedPlanes);
    if (!packed) {
        work->expanded = 0;
        *result = resource;
        *result_length = length;
        return kStatusOk;
    }
    // The stream (from the expanded-length word on) must lie inside the data.
    if (length < kPackedHeaderBytes) {
        return kStatusBadPackedData;
    }
    const uint32_t input_length = hl::LoadLE32(resource + kPackedStreamLengthAt);
    const uint32_t expanded = hl::LoadLE32(resource + kPackedExpandedLengthAt);
    if (input_length < 4 || input_length > length - kPackedExpandedLengthAt || expanded == 0 ||
        expanded > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) {
        return kStatusBadPackedData;
    }
    // A length no stream of this size can code is refused before its buffer is allocated: a
    // few damaged header bytes must not make the decoder take and clear gigabytes.
    if (expanded > uint64_t{input_length - 4} * 8 * kMostBytesPerBit) {
        return kStatusBadPackedData;
    }
    if (expanded > work->out_capacity) {
        if (work->out_handle != nullptr) {
            const int32_t rc = releaseBlock(work->out_handle);
            work->out_handle = nullptr;
            work->out_buffer = nullptr;
            work->out_capacity = 0;
            if (rc != kStatusOk) {
                return rc;
            }
        }
        void* handle;
        void* address;
        const int32_t rc = allocLocked(expanded, &handle, &address);
        if (rc != kStatusOk) {
            return rc;
        }
        work->out_handle = handle;
        work->out_buffer = static_cast<uint8_t*>(address);
        work->out_capacity = expanded;
    }
    work->expanded_length = expanded;

    if (Decompress(resource + kPackedExpandedLengthAt, input_length, work->out_buffer, expanded,
                   work) != expanded) {
        return kStatusBadPackedData;
    }
    if (resource[kPackedLayoutAt] == kPackedPlanes) {
        uint64_t start;
        uint32_t channels;
        uint64_t table_length;
        int32_t rc =
            locateColourTable(work->out_buffer, expanded, &start, &channels, &table_length);
        if (rc != kStatusOk) {
            return rc;
        }
        rc = interleavePlanes(work->out_buffer + start, table_length, channels);
        if (rc != kStatusOk) {
            return rc;
        }
    }
    work->expanded = 1;
    *result = work->out_buffer;
    *result_length = expanded;
    return kStatusOk;
}

int32_t DeCompDelete(DecompCommonInfo* work) {
    if (work == nullptr) {
        return kStatusFreeFailed;
    }
    int32_t first_error = kStatusOk;
    if (work->out_handle != nullptr && work->out_buffer != nullptr) {
        first_error = releaseBlock(work->out_handle);
    }
    // The work area itself lives in the block being released: keep its handle first.
    void* own = work->own_handle;
    const int32_t rc = releaseBlock(own);
    return first_error != kStatusOk ? first_error : rc;
}

} // namespace hl::pd
