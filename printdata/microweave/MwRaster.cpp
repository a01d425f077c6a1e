// Raster buffering and band output of the microweave engine: the ring of buffered rasters (in
// memory, or partly in a spill file when the memory budget is short), the storing of the
// caller's lines, and the output of every pass: its commands, the colour bands trimmed to the
// columns that carry dots, divided by the nozzle masks and PackBits-coded.
#include "common/CpuFeatures.h"
#include "microweave/MwCommand.h"
#include "microweave/MwEngine.h"
#include "microweave/MwHost.h"
#include "microweave/MwInternal.h"
#include "microweave/MwPackBits.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace hl::mw {

namespace {

// Non-negative residue (-1 modulo 8 is 7).
int64_t residue(int64_t v, int64_t m) {
    const int64_t r = v % m;
    return r < 0 ? r + m : r;
}

} // namespace

namespace detail {

namespace {

#if defined(__x86_64__)
// shiftBytes thirty-two bytes at a time from byte i (i >= 1) on; gives the byte it stopped at.
__attribute__((target("avx2"))) int32_t shiftBytes32(uint8_t* out, const uint8_t* src, int32_t n,
                                                     int32_t bit, int32_t i) {
    const __m128i right = _mm_cvtsi32_si128(bit);
    const __m128i left = _mm_cvtsi32_si128(8 - bit);
    const __m256i own = _mm256_set1_epi8(char(0xFF >> bit));
    const __m256i carry = _mm256_set1_epi8(char(uint8_t(0xFF << (8 - bit))));
    for (; i + 32 <= n; i += 32) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
        const __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i - 1));
        const __m256i r = _mm256_or_si256(_mm256_and_si256(_mm256_srl_epi16(v, right), own),
                                          _mm256_and_si256(_mm256_sll_epi16(before, left), carry));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), r);
    }
    return i;
}
#endif

// out[k] = src[k] >> bit | src[k - 1] << (8 - bit) for k < n (bit 1 to 7, n > 0), the byte before
// src[0] taken as 0: the bytes of a bit stream shifted right by `bit` bits.
void shiftBytes(uint8_t* out, const uint8_t* src, int32_t n, int32_t bit) {
    out[0] = uint8_t(src[0] >> bit);
    int32_t i = 1;
#if defined(__x86_64__)
    if (pd::HasVector256()) {
        i = shiftBytes32(out, src, n, bit, i);
    }
#endif
#if defined(__SSE2__)
    // Sixteen bytes at a time: each byte's own bits shifted down and the byte before's shifted
    // up, by 16-bit shifts masked to the byte.
    const __m128i right = _mm_cvtsi32_si128(bit);
    const __m128i left = _mm_cvtsi32_si128(8 - bit);
    const __m128i own = _mm_set1_epi8(char(0xFF >> bit));
    const __m128i carry = _mm_set1_epi8(char(uint8_t(0xFF << (8 - bit))));
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i - 1));
        const __m128i r = _mm_or_si128(_mm_and_si128(_mm_srl_epi16(v, right), own),
                                       _mm_and_si128(_mm_sll_epi16(before, left), carry));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), r);
    }
#endif
    // Eight bytes at a time as one big-endian word, with the carry of the byte before.
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        std::memcpy(&w, src + i, sizeof w);
        if constexpr (std::endian::native == std::endian::little) {
            w = __builtin_bswap64(w);
        }
        w = (w >> bit) | (uint64_t(src[i - 1]) << (64 - bit));
        if constexpr (std::endian::native == std::endian::little) {
            w = __builtin_bswap64(w);
        }
        std::memcpy(out + i, &w, sizeof w);
    }
    for (; i < n; ++i) {
        out[i] = uint8_t((src[i] >> bit) | (src[i - 1] << (8 - bit)));
    }
}

bool zeroWords(const uint8_t* p) {
    uint64_t a;
    uint64_t b;
    std::memcpy(&a, p, sizeof a);
    std::memcpy(&b, p + 8, sizeof b);
    return (a | b) == 0;
}

// The first non-zero byte of p[0, n), or n when there is none; sixteen bytes at a time.
int32_t firstNonZero(const uint8_t* p, int32_t n) {
    int32_t i = 0;
    while (i + 16 <= n && zeroWords(p + i)) {
        i += 16;
    }
    while (i < n && p[i] == 0) {
        ++i;
    }
    return i;
}

// The last non-zero byte of p[from, n), which holds one at `from`.
int32_t lastNonZero(const uint8_t* p, int32_t from, int32_t n) {
    int32_t end = n;
    while (end - 16 > from && zeroWords(p + end - 16)) {
        end -= 16;
    }
    while (p[end - 1] == 0) {
        --end;
    }
    return end - 1;
}

// Clears dst[from, to) where it lies outside [keepFrom, keepTo).
void clearOutside(uint8_t* dst, int32_t from, int32_t to, int32_t keepFrom, int32_t keepTo) {
    const int32_t headEnd = std::min(to, keepFrom);
    if (from < headEnd) {
        std::memset(dst + from, 0, size_t(headEnd - from));
    }
    const int32_t tailFrom = std::max(from, keepTo);
    if (tailFrom < to) {
        std::memset(dst + tailFrom, 0, size_t(to - tailFrom));
    }
}

} // namespace

bool StoreForward(uint8_t* dst, int32_t size, const uint8_t* src, int32_t n, int64_t lead,
                  int64_t shift) {
    const int64_t first = lead + shift / 8;
    const int32_t bit = int32_t(shift % 8);
    if (n < 0 || first < 0 || first + n > size) {
        return false;
    }
    uint8_t* out = dst + first;
    std::memset(dst, 0, size_t(first));
    int64_t end = first + n;
    if (bit == 0) {
        if (n > 0) { // an empty line may come without data
            std::memcpy(out, src, size_t(n));
        }
    } else if (n > 0) {
        // Each byte takes its own upper bits and the carry of the byte before it; the carry of
        // the last byte lands behind the data, and must not fall off the raster.
        const uint8_t last = uint8_t(src[n - 1] << (8 - bit));
        if (last != 0 && end >= size) {
            return false;
        }
        shiftBytes(out, src, n, bit);
        if (end < size) {
            out[n] = last;
            ++end;
        }
    }
    std::memset(dst + end, 0, size_t(size - end));
    return true;
}

bool StoreForwardCounted(uint8_t* dst, int32_t size, const uint8_t* src, int32_t n, int64_t lead,
                         int64_t shift, RasterDirt& dirt, int32_t& left, int32_t& right) {
    const int64_t first = lead + shift / 8;
    const int32_t bit = int32_t(shift % 8);
    if (n < 0 || first < 0 || first + n > size) {
        return false;
    }
    // Only the source's bytes from its first to its last dot are moved; the zero bytes around
    // them are read once, here, and give the blank counts.
    const int32_t i0 = n > 0 ? firstNonZero(src, n) : 0;
    if (i0 == n) {
        left = right = size;
        return true;
    }
    const int32_t i1 = lastNonZero(src, i0, n);
    const uint8_t carry = bit == 0 ? 0 : uint8_t(src[i1] << (8 - bit));
    const int32_t from = int32_t(first) + i0;
    int32_t to = int32_t(first) + i1 + 1;
    if (carry != 0 && to >= size) {
        return false; // the carry of the last dot would fall off the raster
    }
    if (bit == 0) {
        std::memcpy(dst + from, src + i0, size_t(to - from));
    } else {
        shiftBytes(dst + from, src + i0, to - from, bit);
        if (carry != 0) {
            dst[to++] = carry;
        }
    }
    clearOutside(dst, dirt.from, dirt.to, from, to);
    dirt = {from, to};
    // The first source byte's dots may all move into the next byte; the last byte's carry holds
    // dots when it is not 0.
    left = bit != 0 && (src[i0] >> bit) == 0 ? from + 1 : from;
    right = size - to;
    return true;
}

// The raster buffer: `pitch` groups of G consecutive entries; group g holds the rasters whose
// number is g modulo the pitch, one nozzle row's rasters in consecutive entries.
class RasterRing final : public MwRasterIndex {
public:
    ~RasterRing() override {
        for (void* b : m_blocks) {
            MW_MemFree(b);
        }
        if (m_file != nullptr) {
            MW_FileClose(m_file);
        }
    }

    RASTERIDX_REC* find(int32_t raster) override {
        if (m_groupSize <= 0) {
            return nullptr;
        }
        // Group g's entries take the rasters g, g + pitch, g + 2 pitch, ... in turn from its
        // first entry on (at every page start), so raster r lies as many entries after the
        // first one's raster as it lies rows of the group after it, modulo the group size.
        const int32_t row = rowOf(raster);
        const int32_t g = raster - row * m_pitch;
        RASTERIDX_REC* group = &m_entries[size_t(g) * size_t(m_groupSize)];
        int64_t pos = int64_t(row) - rowOf(group[0].raster);
        if (pos < 0 || pos >= m_groupSize) {
            pos = residue(pos, m_groupSize);
        }
        RASTERIDX_REC& e = group[pos];
        if ((e.entry_flags & kEntryFree) != 0 || e.raster != raster) {
            return nullptr;
        }
        return &e;
    }

    void markAllFree() override {
        for (RASTERIDX_REC& e : m_entries) {
            e.entry_flags |= kEntryFree;
        }
    }

    // The group row of a raster: its number divided by the pitch, rounded down.
    int32_t rowOf(int32_t raster) const {
        const int32_t q = raster / m_pitch;
        return raster % m_pitch < 0 ? q - 1 : q;
    }

    // Position of an entry within its group.
    int32_t positionOf(const RASTERIDX_REC* e) const {
        return int32_t((e - m_entries.data()) % m_groupSize);
    }
    int32_t groupEnd(const RASTERIDX_REC* e) const { return m_groupSize - positionOf(e); }
    // Where colour c of an in-memory entry may hold non-zero bytes.
    RasterDirt& dirtOf(const RASTERIDX_REC& e, int32_t c) {
        return m_dirt[size_t(&e - m_entries.data()) * kMaxColors + size_t(c)];
    }

    std::vector<RASTERIDX_REC> m_entries;
    int32_t m_pitch = 1;
    int32_t m_groupSize = 0;
    int32_t m_lineSize = 0;
    std::vector<void*> m_blocks;
    MW_FILE* m_file = nullptr;
    std::vector<uint8_t> m_readBack; // spill mode only
    std::vector<RasterDirt> m_dirt;  // per in-memory entry (the first ones) and colour
    std::vector<uint8_t> m_forward;  // reverse store: the line before it is mirrored
};

} // namespace detail

using detail::RasterRing;

namespace {

RasterRing* ringOf(UNI_MW_GLOBAL* g) {
    return static_cast<RasterRing*>(g->raster_store.get());
}

bool spillMode(const RasterRing& ring) {
    return ring.m_file != nullptr;
}

bool allDone(const UNI_MW_GLOBAL& g, const RASTERIDX_REC& e) {
    for (int32_t c = 0; c < g.init.color_count; ++c) {
        if (!e.done[size_t(c)]) {
            return false;
        }
    }
    return true;
}

bool finished(const UNI_MW_GLOBAL& g, const RASTERIDX_REC& e) {
    return e.mask_fill == 0xFFFF && allDone(g, e);
}

int32_t largestOffset(const INIT_REC& ini) {
    return ini.color_offset[size_t(ini.color_order[0])];
}

// The print band: rasters that passes print.
int32_t bandStart(const UNI_MW_GLOBAL& g) {
    return g.init.header_shift - largestOffset(g.init);
}
int32_t bandLimit(const UNI_MW_GLOBAL& g) {
    return g.settings.page_end ? g.status.last_raster + 1 : g.init.page_rasters;
}
bool inBand(const UNI_MW_GLOBAL& g, int32_t r) {
    return r >= bandStart(g) && r < bandLimit(g);
}

// The raster nozzle row `raster` prints for colour c.
int32_t colourRaster(const INIT_REC& ini, int32_t raster, int32_t c) {
    return c < 0 ? raster : raster + ini.color_offset[size_t(c)];
}

// Takes the next entry of raster r's group when it is free or finished; null when no room.
RASTERIDX_REC* takeEntry(UNI_MW_GLOBAL* g, int32_t r) {
    RasterRing& ring = *ringOf(g);
    const int32_t grp = int32_t(residue(r, ring.m_pitch));
    const int32_t next =
        int32_t(residue(int64_t(g->ring_words[size_t(grp)]) + 1, ring.m_groupSize));
    RASTERIDX_REC& e = ring.m_entries[size_t(grp) * size_t(ring.m_groupSize) + size_t(next)];
    if ((e.entry_flags & kEntryFree) == 0 && !finished(*g, e)) {
        return nullptr;
    }
    e.entry_flags |= kEntryFree;
    g->ring_words[size_t(grp)] = next;
    return &e;
}

void prepareEntry(UNI_MW_GLOBAL* g, RASTERIDX_REC& e, int32_t r) {
    const INIT_REC& ini = g->init;
    e.entry_flags &= uint16_t(~kEntryFree);
    e.taken = -1;
    e.raster = r;
    e.mask_fill = inBand(*g, r) ? 0 : 0xFFFF;
    const int32_t top = largestOffset(ini);
    for (int32_t c = 0; c < kMaxColors; ++c) {
        e.left_blank[size_t(c)] = 0;
        e.right_blank[size_t(c)] = 0;
        e.empty[size_t(c)] = 0;
        e.done[size_t(c)] =
            c >= ini.color_count || r < ini.header_shift + ini.color_offset[size_t(c)] - top;
    }
}

// Plane of the caller's block that engine colour c reads: black first for the colour
// definitions with black.
int32_t sourcePlane(TAG_COLOR_DEF def, int32_t c) {
    static constexpr int32_t kWithBlack[] = {3, 0, 1, 2, 4, 5, 6, 7};
    static constexpr int32_t kWithoutBlack[] = {0, 1, 2, 4, 5, 6, 7};
    switch (def) {
    case 1:
    case 3:
    case 5:
    case 6:
    case 7:
    case 8:
        return c < 8 ? kWithBlack[c] : c;
    case 2:
        return c < 7 ? kWithoutBlack[c] : c;
    default:
        return c;
    }
}

// Dot-order reversal of one byte.
uint8_t reverseDots(uint8_t v, int32_t bits) {
    uint8_t out = 0;
    const int32_t dots = 8 / bits;
    const uint8_t dotMask = uint8_t((1 << bits) - 1);
    for (int32_t j = 0; j < dots; ++j) {
        out = uint8_t(out << bits) | uint8_t((v >> (bits * j)) & dotMask);
    }
    return out;
}

// Zero bytes before the first and after the last non-zero byte (both `size` for no dot), eight
// bytes at a time.
void blankCounts(const uint8_t* raster, int32_t size, int32_t& left, int32_t& right) {
    auto zeroWord = [raster](int32_t at) {
        uint64_t w;
        std::memcpy(&w, raster + at, sizeof w);
        return w == 0;
    };
    int32_t l = 0;
    while (l + 8 <= size && zeroWord(l)) {
        l += 8;
    }
    while (l < size && raster[l] == 0) {
        ++l;
    }
    if (l == size) {
        left = right = size;
        return;
    }
    int32_t r = 0;
    while (size - r - 8 >= l && zeroWord(size - r - 8)) {
        r += 8;
    }
    while (raster[size - 1 - r] == 0) {
        ++r;
    }
    left = l;
    right = r;
}

// Stores line i of the block as raster r into entry e.
bool storeLine(UNI_MW_GLOBAL* g, RASTERIDX_REC& e, const INPUT_RASTER_2& blk, int32_t i, int32_t r,
               bool blank) {
    RasterRing& ring = *ringOf(g);
    const INIT_REC& ini = g->init;
    const int32_t rb = ini.raster_bytes;
    const bool inMemory = (e.entry_flags & kEntryInMemory) != 0;
    uint8_t* line = inMemory ? reinterpret_cast<uint8_t*>(e.data) : g->line_buffer.data();
    bool anyDots = false;
    for (int32_t c = 0; c < ini.color_count; ++c) {
        uint8_t* dst = line + size_t(c) * size_t(rb);
        const int32_t plane = sourcePlane(ini.color_def, c);
        const uint8_t* src = plane < kMaxColors ? blk.planes[plane] : nullptr;
        if (blank || src == nullptr || blk.line_bytes <= 0) {
            e.empty[size_t(c)] = 1;
            e.left_blank[size_t(c)] = e.right_blank[size_t(c)] = rb;
            if (!inMemory) {
                std::memset(dst, 0, size_t(rb));
            }
            continue;
        }
        src += size_t(i) * size_t(blk.line_bytes);
        int64_t parity = r;
        while (parity < 0) {
            parity += 2;
        }
        const bool same = (parity % 2) == (ini.first_pos_parity % 2);
        const int64_t shift = int64_t(ini.left_offset) + ini.hshift_max +
                              (same ? ini.hshift[size_t(c)] : -ini.hshift[size_t(c)]);
        if (shift < 0) {
            g->status.error = kErrStore;
            return false;
        }
        int32_t& left = e.left_blank[size_t(c)];
        int32_t& right = e.right_blank[size_t(c)];
        bool ok = false;
        if (g->settings.reverse_store) {
            // Mirrored: the forward store with the tail in front, read from its last dot.
            std::vector<uint8_t>& forward = ring.m_forward;
            forward.resize(size_t(rb));
            ok = detail::StoreForward(forward.data(), rb, src, blk.line_bytes,
                                      int64_t(ini.raster_tail) + blk.lead_bytes, shift);
            for (int32_t k = 0; ok && k < rb; ++k) {
                dst[k] = reverseDots(forward[size_t(rb - 1 - k)], ini.bits_per_dot);
            }
            if (ok) {
                blankCounts(dst, rb, left, right);
                if (inMemory) {
                    ring.dirtOf(e, c) = {0, rb};
                }
            }
        } else if (inMemory) {
            ok = detail::StoreForwardCounted(dst, rb, src, blk.line_bytes, blk.lead_bytes, shift,
                                             ring.dirtOf(e, c), left, right);
        } else {
            // The spill line is shared by all entries: every byte of it is written.
            detail::RasterDirt whole{0, rb};
            ok = detail::StoreForwardCounted(dst, rb, src, blk.line_bytes, blk.lead_bytes, shift,
                                             whole, left, right);
            if (ok && left == rb) {
                std::memset(dst, 0, size_t(rb));
            }
        }
        if (!ok) {
            g->status.error = kErrStore;
            return false;
        }
        e.empty[size_t(c)] = e.left_blank[size_t(c)] == rb ? 1 : 0;
        anyDots = anyDots || !e.empty[size_t(c)];
        if (!g->settings.keep_line_state) {
            e.left_blank[size_t(c)] = 0;
        }
    }
    if (!inMemory && anyDots) {
        const size_t colours = size_t(ini.color_count) * size_t(rb);
        std::memset(line + colours, 0, size_t(ini.line_pad));
        if (MW_FileWrite(ring.m_file, line, e.data, uint32_t(ring.m_lineSize), 0) == 0) {
            g->status.error = kErrSpill;
            return false;
        }
    }
    if (anyDots) {
        g->status.status_word6 = int32_t(residue(r, ini.nozzle_pitch));
    }
    STATUS_REC& st = g->status;
    if (g->settings.skip_blank == 1 && st.next_pos <= st.head_pos) {
        if (anyDots) {
            st.next_pos = r;
        } else {
            e.entry_flags |= kEntryFree;
        }
    }
    return true;
}

bool anyEntryBusy(UNI_MW_GLOBAL* g) {
    RasterRing& ring = *ringOf(g);
    bool busy = false;
    for (RASTERIDX_REC& e : ring.m_entries) {
        if ((e.entry_flags & kEntryFree) != 0) {
            continue;
        }
        if (finished(*g, e)) {
            e.entry_flags |= kEntryFree;
        } else {
            busy = true;
        }
    }
    return busy;
}

// ---- One pass ----------------------------------------------------------------------------

// Band rows: the nozzles a band considers, and the rows it sends.
int32_t consideredRows(const UNI_MW_GLOBAL& g) {
    const MW_DATA_REC& d = g.data[size_t(g.status.cur_status)];
    return std::min(d.nzl_main + d.nzl_pol + d.nzl_skip + d.nzl_pol2, g.head->nozzle_count);
}

bool printing(const NOZZLE_REC& n) {
    return (n.flags & kNozzleBlank) == 0;
}

// The entry of row j for colour c when the row counts (prints, buffered, dots not yet done).
RASTERIDX_REC* countedRow(UNI_MW_GLOBAL* g, int32_t j, int32_t c) {
    if (j >= consideredRows(*g) || j < 0) {
        return nullptr;
    }
    const NOZZLE_REC& n = g->head->nozzles[size_t(j)];
    if (!printing(n)) {
        return nullptr;
    }
    RASTERIDX_REC* e = g->raster_index->find(colourRaster(g->init, n.raster, c));
    if (e == nullptr || e->empty[size_t(c)] || e->done[size_t(c)]) {
        return nullptr;
    }
    return e;
}

// Checks that every raster a printing nozzle needs is buffered; `hasData` when one holds dots.
bool checkPass(UNI_MW_GLOBAL* g, bool& hasData) {
    const INIT_REC& ini = g->init;
    HEAD_REC& head = *g->head;
    hasData = false;
    for (int32_t c = 0; c < ini.color_count; ++c) {
        for (NOZZLE_REC& n : head.nozzles) {
            const int32_t raster = colourRaster(ini, n.raster, c);
            if (c == 0) {
                n.buffer = nullptr;
            }
            RASTERIDX_REC* e = g->raster_index->find(raster);
            if (n.buffer == nullptr && raster == n.raster) {
                n.buffer = e;
            }
            if (!printing(n)) {
                continue;
            }
            if (e == nullptr) {
                if (inBand(*g, raster)) {
                    return false;
                }
                continue;
            }
            if (!e->empty[size_t(c)] && !e->done[size_t(c)]) {
                hasData = true;
            }
        }
    }
    if (g->status.pass_no == 0 && g->cmd.line_bytes_used != 0) {
        hasData = true;
    }
    return true;
}

// Horizontal positions are dots of the horizontal resolution: the unit the job's unit command
// sets for ESC \ (1/h_res inch) and, at 1440 dpi, the unit of ESC ( \. (Scaling them by the
// ratio of 720 to the vertical resolution, as a first design had it, misplaced every trimmed
// band at vertical resolutions other than 720.)
int32_t positionUnit(const UNI_MW_GLOBAL& g, int32_t maskCount) {
    return maskCount * g.init.bits_per_dot * 8;
}

int64_t unitsOf(const UNI_MW_GLOBAL& g, int64_t b) {
    return 8 * b / g.init.bits_per_dot;
}

int64_t bytesOf(const UNI_MW_GLOBAL& g, int64_t v) {
    return v * g.init.bits_per_dot / 8;
}

// A colour's band of the current pass as it is prepared before it is sent: its extent and
// position, its compression, and each row's bytes as they go out (masked and coded). Preparing
// only reads the engine's state, so the colours of a pass can be prepared at the same time.
struct ColourBand {
    int32_t c = 0;
    bool extent_ok = true;
    int64_t x = 0;
    int32_t band_bytes = 0;
    int32_t left_trim = 0;
    int32_t right_trim = 0;
    uint8_t compress = 0;
    bool rows_ok = true; // the row count is known
    int32_t rows = 0;
    int32_t density = 0;
    // Per row: its byte count, and its bytes (`direct`) or their offset in `arena`; a row that
    // failed has a count of -1 and the engine error it sets (0 for none).
    std::vector<int32_t> count;
    std::vector<const uint8_t*> direct;
    std::vector<size_t> offset;
    std::vector<int32_t> error;
    std::vector<uint8_t> arena; // grown once to the largest pass; `used` bytes hold rows
    size_t used = 0;
    std::vector<uint8_t> line; // the masked row before it is coded
    // Per row of the band: its entry when the row counts (countedRow), looked up once a pass.
    std::vector<const RASTERIDX_REC*> counted;

    const uint8_t* rowBytes(int32_t j) const {
        return direct[size_t(j)] != nullptr ? direct[size_t(j)] : arena.data() + offset[size_t(j)];
    }
};

int32_t bandRows(const UNI_MW_GLOBAL& g);

// The band's counted rows: those the nozzles consider and those the band sends.
void countRows(UNI_MW_GLOBAL* g, ColourBand& band) {
    const int32_t rows = std::max(consideredRows(*g), bandRows(*g));
    band.counted.resize(size_t(std::max(rows, 0)));
    for (int32_t j = 0; j < rows; ++j) {
        band.counted[size_t(j)] = countedRow(g, j, band.c);
    }
}

// Band extent of colour c and its horizontal position (and the band's counted rows).
bool bandExtent(UNI_MW_GLOBAL* g, ColourBand& band) {
    const int32_t c = band.c;
    const INIT_REC& ini = g->init;
    const int32_t rb = ini.raster_bytes;
    countRows(g, band);
    int32_t l = rb;
    int32_t r = rb;
    int32_t counted = 0;
    const int32_t considered = consideredRows(*g);
    for (int32_t j = 0; j < considered; ++j) {
        if (const RASTERIDX_REC* e = band.counted[size_t(j)]) {
            l = std::min(l, e->left_blank[size_t(c)]);
            r = std::min(r, e->right_blank[size_t(c)]);
            ++counted;
        }
    }
    band.x = 0;
    if (g->status.pass_no == 0 && c == 0 && g->cmd.line_bytes_used != 0) {
        l = 0;
        r = rb - g->cmd.line_bytes_used;
    } else if (counted == 0 || l >= rb) {
        band.band_bytes = 0;
        band.left_trim = rb;
        band.right_trim = 0;
        return true;
    }
    const int32_t A = ini.hdata_base;
    const int32_t M = g->data[size_t(g->status.cur_status)].mask_count;
    const int32_t u = positionUnit(*g, M);
    if (A <= 0 || u <= 0) {
        return false;
    }
    int64_t lp = int64_t(A) * (l / A);
    const int64_t rp = int64_t(A) * (std::max(r, 0) / A);
    int64_t x = unitsOf(*g, lp);
    while (x % u != 0) {
        lp = std::max<int64_t>(0, int64_t(A) * ((lp - bytesOf(*g, x % u)) / A));
        x = unitsOf(*g, lp);
    }
    band.x = x;
    band.band_bytes = lp + rp > rb ? 0 : int32_t(rb - lp - rp);
    band.left_trim = int32_t(lp);
    band.right_trim = int32_t(rp);
    return true;
}

// The spill-file entry of row j for colour c's offset when it holds dots in some colour: its
// whole line is read back, so that the colours with the same offset need no read of their own.
RASTERIDX_REC* fileRow(UNI_MW_GLOBAL* g, int32_t j, int32_t c) {
    if (j >= consideredRows(*g) || j < 0 || !printing(g->head->nozzles[size_t(j)])) {
        return nullptr;
    }
    RASTERIDX_REC* e =
        g->raster_index->find(colourRaster(g->init, g->head->nozzles[size_t(j)].raster, c));
    if (e == nullptr || (e->entry_flags & kEntryInMemory) != 0) {
        return nullptr;
    }
    for (int32_t k = 0; k < g->init.color_count; ++k) {
        if (!e->empty[size_t(k)]) {
            return e;
        }
    }
    return nullptr;
}

// Reads the spill-file rows of colour c's offset into the read-back buffer, whole runs of
// consecutive entries at a time.
bool readBack(UNI_MW_GLOBAL* g, int32_t c) {
    RasterRing& ring = *ringOf(g);
    const int32_t rows = consideredRows(*g);
    const size_t L = size_t(ring.m_lineSize);
    for (int32_t j = 0; j < rows;) {
        RASTERIDX_REC* e = fileRow(g, j, c);
        if (e == nullptr) {
            ++j;
            continue;
        }
        int32_t run = 1;
        const int32_t room = ring.groupEnd(e);
        while (j + run < rows && run < room && fileRow(g, j + run, c) == e + run) {
            ++run;
        }
        if ((size_t(j) + size_t(run)) * L > ring.m_readBack.size()) {
            g->status.error = kErrSpill;
            return false;
        }
        if (MW_FileRead(ring.m_file, ring.m_readBack.data() + size_t(j) * L, e->data,
                        uint32_t(size_t(run) * L), 0) == 0) {
            g->status.error = kErrSpill;
            return false;
        }
        j += run;
    }
    return true;
}

// Row j's band data of colour c (band_bytes bytes from left_trim).
const uint8_t* rowData(UNI_MW_GLOBAL* g, int32_t j, const ColourBand& band) {
    const int32_t c = band.c;
    const RASTERIDX_REC* e = size_t(j) < band.counted.size() ? band.counted[size_t(j)] : nullptr;
    if (e == nullptr) {
        return g->blank_buffer.data();
    }
    const size_t at = size_t(c) * size_t(g->init.raster_bytes) + size_t(band.left_trim);
    if ((e->entry_flags & kEntryInMemory) != 0) {
        return reinterpret_cast<const uint8_t*>(e->data) + at;
    }
    return ringOf(g)->m_readBack.data() + size_t(j) * size_t(ringOf(g)->m_lineSize) + at;
}

int8_t compressionMode(const UNI_MW_GLOBAL& g) {
    const int32_t k = std::abs(int32_t(int8_t(g.settings.comp_mode)));
    return int8_t(g.settings.comp_top ? -k : k);
}

int32_t bandRows(const UNI_MW_GLOBAL& g) {
    int32_t density = 0;
    int32_t rows = 0;
    return CalcRasterCmmanParam(g, density, rows) ? rows : 0;
}

uint8_t chooseCompression(UNI_MW_GLOBAL* g, const ColourBand& band) {
    const int32_t M = g->data[size_t(g->status.cur_status)].mask_count;
    if (M > 1) {
        return 1;
    }
    const int32_t rows = bandRows(*g);
    const int64_t plain = int64_t(band.band_bytes) * rows;
    int64_t coded = 0;
    for (int32_t j = 0; j < rows && coded < plain; ++j) {
        if (band.counted[size_t(j)] != nullptr) {
            coded += MW_Compress(rowData(g, j, band), nullptr, uint32_t(band.band_bytes), false,
                                 compressionMode(*g));
        } else {
            coded += 2 * ((int64_t(band.band_bytes) + 127) / 128);
        }
    }
    return coded < plain ? 1 : 0;
}

// Dot phase of a pass whose columns are divided.
int32_t dotPhase(const UNI_MW_GLOBAL& g, uint16_t mask) {
    const int32_t overlap = g.data[size_t(g.status.cur_status)].overlap;
    struct Phase {
        uint16_t a, b;
    };
    static constexpr Phase k4[] = {{0x4444, 0x3030}, {0x2222, 0x0C0C}, {0x1111, 0x0303}};
    static constexpr Phase k8[] = {{0x4040, 0x3000}, {0x2020, 0x0C00}, {0x1010, 0x0300},
                                   {0x0808, 0x00C0}, {0x0404, 0x0030}, {0x0202, 0x000C},
                                   {0x0101, 0x0003}};
    static constexpr Phase k2[] = {{0x5555, 0x3333}};
    std::span<const Phase> table;
    if (overlap == 4) {
        table = k4;
    } else if (overlap == 8) {
        table = k8;
    } else if (overlap == 2) {
        table = k2;
    }
    for (size_t i = 0; i < table.size(); ++i) {
        if (mask == table[i].a || mask == table[i].b) {
            return int32_t(i) + 1;
        }
    }
    return 0;
}

// The phase rule of flag 15: the position becomes 2x + the value.
int32_t flag15Phase(const UNI_MW_GLOBAL& g, uint16_t mask) {
    const INIT_REC& ini = g.init;
    const int32_t c = g.data[kStatusMicroweave].overlap;
    uint16_t start = 0xFFFF;
    switch (c) {
    case 2:
        start = ini.bits_per_dot == 1 ? 0xAAAA : 0xCCCC;
        break;
    case 4:
        start = ini.bits_per_dot == 1 ? 0x8888 : 0xC0C0;
        break;
    case 8:
        start = ini.bits_per_dot == 1 ? 0x8080 : 0xC000;
        break;
    default:
        break;
    }
    int32_t i = c;
    for (int32_t step = 0; step < std::max(c, 1); ++step) {
        if (uint16_t(start >> (ini.bits_per_dot * step)) == mask) {
            i = step;
            break;
        }
    }
    const int32_t pass = g.status.pass_no;
    const int32_t H = std::max(1, c * ini.nozzle_pitch / 2);
    const bool oddBlock = (pass / H) % 2 == 1;
    switch (ini.flag15) {
    case 1:
        return oddBlock ? 2 * i + 1 : 2 * i;
    case 2:
        return pass % 2 == 1 ? 2 * i + 1 : 2 * i;
    case 3:
        return (pass & 2) ? i + 2 : i;
    case 4:
        return oddBlock ? i + 1 : 3 * i;
    case 5:
        return (pass & 2) ? 2 * i + 1 : 2 * i;
    default:
        return i;
    }
}

bool sendPosition(UNI_MW_GLOBAL* g, int64_t x, uint8_t force) {
    const INIT_REC& ini = g->init;
    const int32_t M = g->data[size_t(g->status.cur_status)].mask_count;
    const int64_t unit = int64_t(M) * ini.bits_per_dot * 8;
    if (unit <= 0 || x % unit != 0) {
        return false;
    }
    if (M > 1) {
        const uint16_t mask = uint16_t(g->head->pass_mask);
        if (ini.flag15) {
            x = 2 * x + flag15Phase(*g, mask);
        } else {
            x += dotPhase(*g, mask) % M;
        }
    }
    if (x > std::numeric_limits<uint32_t>::max()) {
        return false;
    }
    return g->cmd.cmd_sw2 ? SendDotControlCommand(g, uint16_t(x)) != 0
                          : SendHPosCommand(g, uint32_t(x), force) != 0;
}

// Row j of a band as it goes out: masked by its nozzle's mask when the pass divides dots, coded
// when asked.
void prepareRow(UNI_MW_GLOBAL* g, ColourBand& band, int32_t j) {
    HEAD_REC& head = *g->head;
    const INIT_REC& ini = g->init;
    const MW_DATA_REC& d = g->data[size_t(g->status.cur_status)];
    const uint8_t* data = rowData(g, j, band);
    int32_t count = band.band_bytes;
    auto failed = [&](int32_t error) {
        band.count[size_t(j)] = -1;
        band.error[size_t(j)] = error;
    };
    const NOZZLE_REC* n = j < head.nozzle_count ? &head.nozzles[size_t(j)] : nullptr;
    bool masked = false;
    if (uint16_t(head.pass_mask) != 0xFFFF || (n != nullptr && n->mask != 0xFFFF)) {
        if (n == nullptr || !printing(*n)) {
            if (d.mask_count == 0 || d.overlap / d.mask_count == 0) {
                return failed(0);
            }
            const int32_t divisor = d.overlap / (d.overlap / d.mask_count);
            if (divisor == 0) {
                return failed(0);
            }
            count = (count + divisor - 1) / divisor;
            data = g->blank_buffer.data();
        } else {
            if (MWBitMask(data, band.line.data(), n->mask, &count, &d, ini.bits_per_dot) == 0) {
                return failed(kErrFeed);
            }
            data = band.line.data();
            masked = true;
        }
    }
    if (band.compress) {
        const size_t at = band.used;
        count = int32_t(
            MW_Compress(data, band.arena.data() + at, uint32_t(count), true, compressionMode(*g)));
        band.used += size_t(count);
        band.offset[size_t(j)] = at;
    } else if (masked) {
        band.offset[size_t(j)] = band.used;
        std::memcpy(band.arena.data() + band.used, data, size_t(count));
        band.used += size_t(count);
    } else {
        band.direct[size_t(j)] = data;
    }
    band.count[size_t(j)] = count;
}

// Colour c's band of the current pass, ready to be sent (spill mode reads its rows back first).
bool prepareColour(UNI_MW_GLOBAL* g, ColourBand& band, int32_t c) {
    band.c = c;
    band.band_bytes = band.left_trim = band.right_trim = 0;
    band.extent_ok = bandExtent(g, band);
    if (!band.extent_ok || band.band_bytes == 0) {
        return true;
    }
    band.compress = chooseCompression(g, band);
    band.rows_ok = CalcRasterCmmanParam(*g, band.density, band.rows);
    if (!band.rows_ok) {
        return true;
    }
    const size_t rows = size_t(std::max(band.rows, 0));
    band.count.assign(rows, 0);
    band.direct.assign(rows, nullptr);
    band.offset.assign(rows, 0);
    band.error.assign(rows, 0);
    // Room for every row coded at its worst.
    const size_t room =
        rows * std::max(size_t(band.band_bytes) + size_t(band.band_bytes) / 64 + 8,
                        MW_CompressRoom(size_t(band.band_bytes), compressionMode(*g)));
    if (band.arena.size() < room) {
        band.arena.resize(room);
    }
    band.used = 0;
    band.line.resize(size_t(band.band_bytes) + 8);
    for (int32_t j = 0; j < band.rows; ++j) {
        // The rows lie apart in the ring and mostly out of the caches: the start of the next
        // row is fetched while this one is masked and coded (the processor streams the rest).
        if (size_t(j + 1) < band.counted.size() && band.counted[size_t(j + 1)] != nullptr) {
            const uint8_t* next = rowData(g, j + 1, band);
            for (int32_t at = 0; at < std::min(band.band_bytes, 512); at += 64) {
                __builtin_prefetch(next + at);
            }
        }
        prepareRow(g, band, j);
    }
    return true;
}

bool sendRow(UNI_MW_GLOBAL* g, const ColourBand& band, int32_t j) {
    if (band.count[size_t(j)] < 0) {
        if (band.error[size_t(j)] != 0) {
            g->status.error = band.error[size_t(j)];
        }
        return false;
    }
    return SendRasterCommandData(g, g->head.get(), band.count[size_t(j)], band.rowBytes(j), j) != 0;
}

bool sendBand(UNI_MW_GLOBAL* g, const ColourBand& band) {
    HEAD_REC& head = *g->head;
    if (!band.rows_ok) {
        return false;
    }
    const int32_t c = band.c;
    const int32_t density = band.density;
    const int32_t rows = band.rows;
    const bool split = g->cmd.cmd_val11 == 2 || g->init.range_d;
    if (!split) {
        if (SendRasterCommandHead(g, head.band_bytes, density, rows, c, head.compress) == 0) {
            return false;
        }
        for (int32_t j = 0; j < rows; ++j) {
            if (!sendRow(g, band, j)) {
                return false;
            }
        }
    } else {
        if (SendRasterCommandHead(g, head.band_bytes, density, (rows + 1) / 2, c, head.compress) ==
            0) {
            return false;
        }
        for (int32_t j = 0; j < rows; j += 2) {
            if (!sendRow(g, band, j)) {
                return false;
            }
        }
        if (!sendPosition(g, band.x, 1) ||
            SendRasterCommandHead(g, head.band_bytes, density, rows / 2, c | 4, head.compress) ==
                0) {
            return false;
        }
        for (int32_t j = 1; j < rows; j += 2) {
            if (!sendRow(g, band, j)) {
                return false;
            }
        }
    }
    g->status.pass_printed = 1;
    return true;
}

// The colour bands of the pass: each prepared (all at once through the engine's `parallel`
// when the rasters are in memory; in spill mode one after the other, each after its read-back),
// then sent in the colour order.
bool sendColourBands(UNI_MW_GLOBAL* g) {
    const INIT_REC& ini = g->init;
    HEAD_REC& head = *g->head;
    RasterRing& ring = *ringOf(g);
    if (!g->colour_work) {
        g->colour_work = std::make_shared<std::vector<ColourBand>>(size_t(kMaxColors));
    }
    auto& bands = *static_cast<std::vector<ColourBand>*>(g->colour_work.get());
    const int32_t colours = std::min<int32_t>(ini.color_count, kMaxColors);
    const bool spill = spillMode(ring);
    if (!spill) {
        auto prepare = [&](int32_t k) {
            prepareColour(g, bands[size_t(k)], ini.color_order[size_t(k)]);
        };
        if (g->parallel) {
            g->parallel(colours, prepare);
        } else {
            for (int32_t k = 0; k < colours; ++k) {
                prepare(k);
            }
        }
    }
    bool positionSent = false;
    bool readAny = false;
    int32_t lastOffset = 0;
    for (int32_t k = 0; k < colours; ++k) {
        const int32_t c = ini.color_order[size_t(k)];
        ColourBand& band = bands[size_t(k)];
        head.left_trim = head.right_trim = head.band_bytes = 0;
        if (spill) {
            band.c = c;
            band.band_bytes = band.left_trim = band.right_trim = 0;
            band.extent_ok = bandExtent(g, band);
        }
        if (!band.extent_ok) {
            return false;
        }
        head.band_bytes = band.band_bytes;
        head.left_trim = band.left_trim;
        head.right_trim = band.right_trim;
        if (head.band_bytes == 0) {
            continue;
        }
        // Read back before the compression choice, so that it sees the same data in memory
        // and in spill mode and both give the same job.
        if (spill) {
            if (!readAny || lastOffset != ini.color_offset[size_t(c)]) {
                if (!readBack(g, c)) {
                    return false;
                }
                readAny = true;
                lastOffset = ini.color_offset[size_t(c)];
            }
            prepareColour(g, band, c);
        }
        head.compress = band.compress;
        const int64_t x = band.x;
        if (!g->cmd.cmd_sw2) {
            if (!g->cmd.cmd_sw3 && SendColorCommand(g, c) == 0) {
                return false;
            }
            if (!sendPosition(g, x, 0)) {
                return false;
            }
        } else {
            if (!positionSent && !sendPosition(g, x, 0)) {
                return false;
            }
            positionSent = true;
            if (!g->cmd.cmd_sw3 && SendColorCommand(g, c) == 0) {
                return false;
            }
        }
        if (!sendBand(g, band) || SendCRCommand(g) == 0) {
            return false;
        }
    }
    return true;
}

// The extended mono flag: 1 when the next `pitch` passes print only colour 0.
bool extendedMono(UNI_MW_GLOBAL* g, uint8_t& mono) {
    const INIT_REC& ini = g->init;
    const STATUS_REC& st = g->status;
    const int32_t span = consideredRows(*g);
    mono = 1;
    for (int32_t k = 0; k < ini.nozzle_pitch; ++k) {
        int32_t sum = 0;
        if (MwTGetMove(g, st.pass_in_status + 1, st.pass_in_status + 1 + k, st.cur_status, &sum) ==
            0) {
            return false;
        }
        const int64_t base = int64_t(g->head->position) + sum;
        for (int32_t j = 0; j < span; ++j) {
            const int64_t r = base + int64_t(j) * ini.nozzle_pitch;
            if (r >= ini.page_rasters || (g->settings.page_end && r > st.last_raster)) {
                break;
            }
            const RASTERIDX_REC* e = g->raster_index->find(int32_t(r));
            if (e == nullptr) {
                return false;
            }
            for (int32_t c = 1; c < ini.color_count; ++c) {
                if (!e->empty[size_t(c)]) {
                    mono = 0;
                }
            }
        }
    }
    return true;
}

bool sendPass(UNI_MW_GLOBAL* g) {
    STATUS_REC& st = g->status;
    const INIT_REC& ini = g->init;
    const CMD_SETTING_REC& cmd = g->cmd;
    if (!st.page_cmds_sent) {
        switch (cmd.cmd_val8) {
        case 0:
            break;
        case 1:
            if (SendMWPrintModeCommand(g) == 0) {
                return false;
            }
            break;
        case 2:
            if (SendMWPrintModeCommand2(g) == 0) {
                return false;
            }
            break;
        default:
            return false;
        }
        if ((cmd.cmd_sw9 && SendDotControlCommand(g, 0) == 0) ||
            (cmd.cmd_sw3 && SendRaster2HeadCommand(g) == 0) ||
            (uint16_t(cmd.cmd_extra) != 0xFFFF && SendUnitNumber(g) == 0) ||
            (cmd.firm_mask.id != -1 && SendFirmMask(g) == 0)) {
            return false;
        }
        st.page_cmds_sent = 1;
    }
    if (g->settings.cmd_code_b != -1 && ini.color_count > 1 &&
        st.pass_in_status % ini.nozzle_pitch == 0) {
        uint8_t mono = 0;
        if (!extendedMono(g, mono) ||
            SendExtMonoModeCommand(g, mono, uint8_t(g->settings.cmd_code_b)) == 0) {
            return false;
        }
    }
    const int64_t target =
        int64_t(ini.appended_a > 0 ? ini.appended_a : ini.top_offset) + g->head->position;
    const int64_t feed = target - st.status_word3;
    if (feed < 0 || feed > std::numeric_limits<int32_t>::max()) {
        return false;
    }
    if (feed == 0) {
        if (cmd.cmd_val7 == 2 && st.pass_printed) {
            if (SendACKCommand(g) == 0) {
                return false;
            }
            st.pass_printed = 0;
        }
    } else if (SendVPosCommand(g, int32_t(feed)) == 0) {
        return false;
    }
    if (SendDirectionCommand(g, st.pass_no % 2 == 0 ? 1 : 0) == 0 || !sendColourBands(g)) {
        return false;
    }
    return cmd.cmd_val7 != 1 || SendACKCommand(g) != 0;
}

void releasePass(UNI_MW_GLOBAL* g) {
    const INIT_REC& ini = g->init;
    STATUS_REC& st = g->status;
    HEAD_REC& head = *g->head;
    const bool skipping = g->settings.skip_blank == 1 && spillMode(*ringOf(g));
    for (NOZZLE_REC& n : head.nozzles) {
        RASTERIDX_REC* own = g->raster_index->find(n.raster);
        if (own != nullptr && printing(n)) {
            own->mask_fill |= n.mask;
        }
        if ((n.flags & kNozzleComplete) != 0) {
            for (int32_t c = 0; c < ini.color_count; ++c) {
                if (RASTERIDX_REC* e = g->raster_index->find(colourRaster(ini, n.raster, c))) {
                    e->done[size_t(c)] = 1;
                }
            }
            if (own != nullptr && finished(*g, *own)) {
                own->entry_flags |= kEntryFree;
            }
        }
        n.buffer = nullptr;
        if (skipping) {
            st.next_pos = n.raster + ini.nozzle_pitch;
        }
    }
    if (skipping) {
        while (inBand(*g, st.next_pos)) {
            RASTERIDX_REC* e = g->raster_index->find(st.next_pos);
            if (e == nullptr) {
                break;
            }
            bool dots = false;
            for (int32_t c = 0; c < ini.color_count; ++c) {
                dots = dots || !e->empty[size_t(c)];
            }
            if (dots) {
                break;
            }
            e->entry_flags |= kEntryFree;
            st.next_pos += ini.nozzle_pitch;
        }
    }
}

// Room for raster r: passes are printed until its entry is free (with wait).
RASTERIDX_REC* roomFor(UNI_MW_GLOBAL* g, int32_t r, uint8_t wait) {
    for (;;) {
        if (RASTERIDX_REC* e = takeEntry(g, r)) {
            return e;
        }
        if (!wait) {
            g->status.error = kErrNoRoom;
            return nullptr;
        }
        if (MwRead(g) == 0) {
            return nullptr;
        }
        if (spillMode(*ringOf(g))) {
            // The planner must be able to look ahead at the next passes.
            STATUS_REC& st = g->status;
            int32_t feed = 0;
            bool ok = MwTGet1Move(g, st.pass_in_status + 1, st.cur_status, &feed) != 0;
            if (ok && st.cur_status < g->settings.status_limit) {
                ok = MwTGet1Move(g, 0, st.cur_status + 1, &feed) != 0;
            }
            if (!ok) {
                st.error = kErrHead;
                return nullptr;
            }
            st.error = kErrNone;
        }
    }
}

bool resetPageLength(UNI_MW_GLOBAL* g, int64_t end) {
    INIT_REC& ini = g->init;
    if (ini.page_rasters_copy <= 0) {
        return false;
    }
    while (end > ini.page_rasters) {
        if (int64_t(ini.page_rasters) + ini.page_rasters_copy >
            std::numeric_limits<int32_t>::max()) {
            return false;
        }
        ini.raster_count += ini.page_rasters_copy;
        ini.page_rasters += ini.page_rasters_copy;
        g->proc[kStatusFooter].start_pos += ini.page_rasters_copy;
        for (MWTPROC_REC& p : g->proc) {
            p.pos_limit += ini.page_rasters_copy;
            p.raster_limit += ini.page_rasters_copy;
        }
    }
    return true;
}

int32_t storeBlock(UNI_MW_GLOBAL* g, const INPUT_RASTER_2& blk, uint8_t wait, uint8_t blank) {
    STATUS_REC& st = g->status;
    if (blk.line_count < 0 || blk.lead_bytes < 0 ||
        int64_t(blk.first_raster) + blk.line_count > std::numeric_limits<int32_t>::max()) {
        return 0;
    }
    // Lines come in page order; a raster sent twice would be buffered twice.
    if (blk.first_raster <= st.last_raster) {
        return 0;
    }
    if (blk.first_raster > st.last_raster + 1) {
        INPUT_RASTER_2 gap;
        gap.first_raster = st.last_raster + 1;
        gap.line_count = blk.first_raster - gap.first_raster;
        if (storeBlock(g, gap, wait, 1) == 0) {
            return 0;
        }
    }
    if (!resetPageLength(g, int64_t(blk.first_raster) + blk.line_count)) {
        return 0;
    }
    const INIT_REC& ini = g->init;
    for (int32_t i = 0; i < blk.line_count; ++i) {
        const int32_t r = blk.first_raster + i;
        RASTERIDX_REC* e = roomFor(g, r, wait);
        if (e == nullptr) {
            return 0;
        }
        prepareEntry(g, *e, r);
        const bool lineBlank = blank || r < ini.header_shift || r < ini.first_printable;
        if (!storeLine(g, *e, blk, i, r, lineBlank)) {
            return 0;
        }
        st.last_raster = r;
    }
    return 1;
}

} // namespace

int32_t MW_BuffInit(UNI_MW_GLOBAL* g, int32_t N, int32_t L) {
    if (g == nullptr || N <= 0 || L <= 0 || g->init.nozzle_pitch <= 0) {
        return 0;
    }
    auto ring = std::make_unique<RasterRing>();
    ring->m_pitch = g->init.nozzle_pitch;
    ring->m_lineSize = L;
    MW_SetBuffSize(uint32_t(std::min<int64_t>(int64_t(N) * L, 0xFFFFFFFF)));
    auto counts = [&](int64_t n, int64_t& M, int64_t& S) {
        M = MW_GetMaxMemory() / uint64_t(L);
        S = MW_GetMaxMemorySys() / uint64_t(L);
        if (M >= n) {
            M = n;
            S = 0;
        } else if (S >= n - M) {
            S = n - M;
        }
    };
    int64_t n = N;
    int64_t M = 0;
    int64_t S = 0;
    counts(n, M, S);
    const bool spill = M + S < n;
    if (spill) {
        n = 2 * n;
        counts(n, M, S);
    }
    // Bounds that any real page keeps (thousands of rasters of some tens of KiB each), so a
    // damaged resource set cannot ask for gigabytes of ring entries or read-back lines.
    constexpr int64_t kMaxRingRasters = int64_t{1} << 22;
    constexpr uint64_t kMaxReadBackBytes = uint64_t{256} << 20;
    if (n > kMaxRingRasters || n / ring->m_pitch == 0 ||
        (spill && uint64_t(L) * uint64_t(n) / uint64_t(ring->m_pitch) > kMaxReadBackBytes)) {
        g->status.error = kErrBuffer;
        return 0;
    }
    ring->m_entries.assign(size_t(n), RASTERIDX_REC{});
    ring->m_groupSize = int32_t(n / ring->m_pitch);
    if (spill) {
        ring->m_readBack.assign(size_t(L) * size_t(n) / size_t(ring->m_pitch), 0);
    }
    int64_t K = 0;
    if (M > 0) {
        ring->m_blocks.reserve(1); // before the block: its record cannot fail once it exists
        void* block = int64_t(M) * L <= 0xFFFFFFFF ? MW_MemAlloc(uint32_t(M * L)) : nullptr;
        if (block != nullptr) {
            ring->m_blocks.push_back(block);
            for (int64_t k = 0; k < M; ++k) {
                RASTERIDX_REC& e = ring->m_entries[size_t(k)];
                e.data = reinterpret_cast<uintptr_t>(static_cast<uint8_t*>(block) + k * L);
                e.entry_flags = uint16_t(kEntryInMemory | (k == 0 ? kEntryOwnsBlock : 0));
            }
            K = M;
            ring->m_dirt.assign(size_t(M) * kMaxColors, detail::RasterDirt{});
        }
    }
    if (K < n) {
        ring->m_file = MW_FileOpen();
        static constexpr uint8_t kEnd[] = {'E', 'O', 'F'};
        if (ring->m_file == nullptr ||
            MW_FileWrite(ring->m_file, kEnd, uint64_t(n) * uint64_t(L) - 3, 3, 0) == 0) {
            g->status.error = kErrBuffer;
            return 0;
        }
        if (ring->m_readBack.empty()) {
            ring->m_readBack.assign(size_t(L) * size_t(n) / size_t(ring->m_pitch), 0);
        }
        for (int64_t k = K; k < n; ++k) {
            ring->m_entries[size_t(k)].data = uintptr_t(k * L);
        }
    }
    for (RASTERIDX_REC& e : ring->m_entries) {
        e.entry_flags |= kEntryFree;
    }
    g->raster_index = ring.get();
    g->raster_store = std::move(ring);
    return 1;
}

int32_t MwWrite2(UNI_MW_GLOBAL* g, const INPUT_RASTER_PARAM* param, uint8_t flush, uint8_t wait,
                 uint8_t blank) {
    if (g == nullptr || (!flush && param == nullptr) || g->settings.no_output || !g->raster_store ||
        g->raster_index != g->raster_store.get()) {
        return 0;
    }
    if (flush) {
        return MwFlash(g, wait);
    }
    INPUT_RASTER_2 blk;
    if (param->block == nullptr) {
        return 0;
    }
    if (param->kind == kInputShort) {
        const auto& s = *static_cast<const tagInputRaster*>(param->block);
        blk.lead_bytes = s.lead_bytes;
        blk.line_bytes = s.line_bytes;
        blk.first_raster = s.first_raster;
        blk.line_count = s.line_count;
        std::copy(std::begin(s.planes), std::end(s.planes), blk.planes);
    } else if (param->kind == kInputFull) {
        blk = *static_cast<const INPUT_RASTER_2*>(param->block);
    } else {
        return 0;
    }
    return storeBlock(g, blk, wait, blank);
}

int32_t MwWrite(UNI_MW_GLOBAL* g, const tagInputRaster* block, uint8_t flush, uint8_t wait,
                uint8_t blank) {
    INPUT_RASTER_PARAM p{kInputShort, block};
    return MwWrite2(g, block != nullptr ? &p : nullptr, flush, wait, blank);
}

int32_t MwRead(UNI_MW_GLOBAL* g) {
    if (g == nullptr || !g->head || g->raster_index == nullptr) {
        return 0;
    }
    STATUS_REC& st = g->status;
    st.error = kErrNone;
    if (g->settings.page_end && !anyEntryBusy(g)) {
        st.error = kErrNoPass;
        return 0;
    }
    if (st.advance_pending) {
        if (MWSetNextHead2(g) == 0) {
            return 0;
        }
        st.advance_pending = 0;
    }
    if (MWGetCurrentHead2(g, g->head.get()) == nullptr) {
        return 0;
    }
    bool hasData = false;
    if (!checkPass(g, hasData)) {
        st.error = kErrWaitData;
        return 0;
    }
    st.status_word6 = PositionPhase(g->head->position, g->init.nozzle_pitch);
    if (hasData && !sendPass(g)) {
        return 0;
    }
    releasePass(g);
    st.advance_pending = 1;
    return 1;
}

int32_t MwFlash(UNI_MW_GLOBAL* g, uint8_t wait) {
    if (g == nullptr) {
        return 0;
    }
    g->settings.page_end = 1;
    if (!wait) {
        return 1;
    }
    while (MwRead(g) != 0) {
    }
    if (g->status.error != kErrNoPass) {
        return 0;
    }
    if (g->settings.hot_continue && !MwStartPage(g)) {
        return 0;
    }
    if (g->settings.send_page_end && SendPageEndCommand(g) == 0) {
        return 0;
    }
    return 1;
}

int32_t MW_SetOption(UNI_MW_GLOBAL* g, TAG_OPTION option, int32_t value) {
    if (g == nullptr) {
        return 0;
    }
    INIT_REC& ini = g->init;
    switch (option) {
    case kOptionCompTop:
        g->settings.comp_top = value != 0 ? 1 : 0;
        return 1;
    case kOptionLeftMargin:
        if (!g->settings.keep_line_state || g->settings.reverse_store || value < 0) {
            return 0;
        }
        return detail::MwSetupLeftOffset(uint32_t(value), ini,
                                         g->data[kStatusMicroweave].mask_count, g->cmd.cmd_sw6,
                                         g->settings.keep_line_state)
                   ? 1
                   : 0;
    case kOptionFirstPrintable:
        ini.first_printable = value;
        return 1;
    case kOptionLineDots: {
        if (value < 0 || ini.bits_per_dot <= 0 || ini.bits_per_dot > 8) {
            return 0;
        }
        const int64_t bytes = (int64_t(value) + 7) / 8 * 8 / (8 / ini.bits_per_dot);
        // A value the raster cannot hold is refused and leaves the setting as it was.
        if (bytes > ini.raster_bytes) {
            return 0;
        }
        g->cmd.line_bytes_used = int32_t(bytes);
        return 1;
    }
    default:
        return 0;
    }
}

int32_t MW_GetValue(UNI_MW_GLOBAL* g, TAG_VALUE value, void* out, int32_t size) {
    if (g == nullptr || out == nullptr || size <= 0) {
        return 0;
    }
    const INIT_REC& ini = g->init;
    auto put16 = [&](int32_t v) {
        if (size < 2) {
            return 0;
        }
        const int16_t w = int16_t(v);
        std::memcpy(out, &w, 2);
        return 1;
    };
    switch (value) {
    case kValueTopOffset:
        return put16(ini.top_offset);
    case kValueExtraOffset:
        return put16(ini.extra_offset);
    case kValuePageRasters: {
        if (size < 4) {
            return 0;
        }
        const int32_t v = g->saved_page_rasters;
        std::memcpy(out, &v, 4);
        return 1;
    }
    case kValueModeCommand:
        return put16(ini.mode_cmds.bytes[0]);
    case kValueCommandCode:
        return put16(uint8_t(ini.cmd_code_a));
    default:
        return 0;
    }
}

} // namespace hl::mw
