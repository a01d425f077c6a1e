// The line store of the microweave engine: the caller's lines of each colour stored into the
// ring's entries (moved by the lead bytes and the bit shift of the colour, mirrored for a reverse
// store, written to the spill file for an entry without memory), with their blank counts;
// passes are printed to make room for a line, and a block beyond the page extends it.
#include "microweave/MwLineStore.h"

#include "common/CpuFeatures.h"
#include "microweave/MwEngine.h"
#include "microweave/MwHost.h"
#include "microweave/MwInternal.h"
#include "microweave/MwRasterRing.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace hl::mw {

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

pd::PdCode StoreForward(uint8_t* dst, int32_t size, const uint8_t* src, int32_t n, int64_t lead,
                        int64_t shift) {
    const int64_t first = lead + shift / 8;
    const int32_t bit = int32_t(shift % 8);
    if (n < 0 || first < 0 || first + n > size) {
        return pd::kPdMwStore;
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
            return pd::kPdMwStore;
        }
        shiftBytes(out, src, n, bit);
        if (end < size) {
            out[n] = last;
            ++end;
        }
    }
    std::memset(dst + end, 0, size_t(size - end));
    return pd::kPdOk;
}

pd::PdCode StoreForwardCounted(uint8_t* dst, int32_t size, const uint8_t* src, int32_t n,
                               int64_t lead, int64_t shift, RasterDirt& dirt, int32_t& left,
                               int32_t& right) {
    const int64_t first = lead + shift / 8;
    const int32_t bit = int32_t(shift % 8);
    if (n < 0 || first < 0 || first + n > size) {
        return pd::kPdMwStore;
    }
    // Only the source's bytes from its first to its last dot are moved; the zero bytes around
    // them are read once, here, and give the blank counts.
    const int32_t i0 = n > 0 ? firstNonZero(src, n) : 0;
    if (i0 == n) {
        left = right = size;
        return pd::kPdOk;
    }
    const int32_t i1 = lastNonZero(src, i0, n);
    const uint8_t carry = bit == 0 ? 0 : uint8_t(src[i1] << (8 - bit));
    const int32_t from = int32_t(first) + i0;
    int32_t to = int32_t(first) + i1 + 1;
    if (carry != 0 && to >= size) {
        return pd::kPdMwStore; // the carry of the last dot would fall off the raster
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
    return pd::kPdOk;
}

} // namespace detail

using detail::finished;
using detail::inBand;
using detail::largestOffset;
using detail::RasterRing;
using detail::residue;
using detail::ringOf;
using detail::spillMode;
using detail::takeEntry;

namespace {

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

// Stores line i of the block as raster r into entry e: kPdOk, kPdMwStore when the line does not
// fit the raster, kPdMwSpill when its spill-file write fails.
pd::PdCode storeLine(UNI_MW_GLOBAL* g, RASTERIDX_REC& e, const INPUT_RASTER_2& blk, int32_t i,
                     int32_t r, bool blank) {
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
            return pd::kPdMwStore;
        }
        int32_t& left = e.left_blank[size_t(c)];
        int32_t& right = e.right_blank[size_t(c)];
        pd::PdCode stored = pd::kPdOk;
        if (g->settings.reverse_store) {
            // Mirrored: the forward store with the tail in front, read from its last dot.
            std::vector<uint8_t>& forward = ring.m_forward;
            forward.resize(size_t(rb));
            stored = detail::StoreForward(forward.data(), rb, src, blk.line_bytes,
                                          int64_t(ini.raster_tail) + blk.lead_bytes, shift);
            for (int32_t k = 0; stored == pd::kPdOk && k < rb; ++k) {
                dst[k] = reverseDots(forward[size_t(rb - 1 - k)], ini.bits_per_dot);
            }
            if (stored == pd::kPdOk) {
                blankCounts(dst, rb, left, right);
                if (inMemory) {
                    ring.dirtOf(e, c) = {0, rb};
                }
            }
        } else if (inMemory) {
            stored = detail::StoreForwardCounted(dst, rb, src, blk.line_bytes, blk.lead_bytes,
                                                 shift, ring.dirtOf(e, c), left, right);
        } else {
            // The spill line is shared by all entries: every byte of it is written.
            detail::RasterDirt whole{0, rb};
            stored = detail::StoreForwardCounted(dst, rb, src, blk.line_bytes, blk.lead_bytes,
                                                 shift, whole, left, right);
            if (stored == pd::kPdOk && left == rb) {
                std::memset(dst, 0, size_t(rb));
            }
        }
        if (stored != pd::kPdOk) {
            return stored;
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
            return pd::kPdMwSpill;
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
    return pd::kPdOk;
}

// Room for raster r: passes are printed until its entry is free (with wait). kPdOk with the
// entry; kPdMwNoRoom without wait; kPdFailure when a pass fails (MwRead has written its reason
// into the status word, as it does for any caller); kPdMwHead when, in spill mode, the planner
// cannot look ahead at the next passes.
pd::PdCode roomFor(UNI_MW_GLOBAL* g, int32_t r, uint8_t wait, RASTERIDX_REC*& entry) {
    for (;;) {
        if ((entry = takeEntry(g, r)) != nullptr) {
            return pd::kPdOk;
        }
        if (!wait) {
            return pd::kPdMwNoRoom;
        }
        if (MwRead(g) == 0) {
            return pd::kPdFailure;
        }
        if (spillMode(*ringOf(g))) {
            const STATUS_REC& st = g->status;
            int32_t feed = 0;
            const pd::PdCode ahead = detail::FirstFailure(
                [&] { return detail::Feed(*g, st.cur_status, st.pass_in_status + 1, feed); },
                [&] {
                    return st.cur_status < g->settings.status_limit
                               ? detail::Feed(*g, st.cur_status + 1, 0, feed)
                               : pd::kPdOk;
                });
            if (ahead != pd::kPdOk) {
                return pd::kPdMwHead;
            }
        }
    }
}

// Lengthens the page by its length until it reaches `end`: kPdOk, or kPdInvalid when it has no
// length to add or would leave 32 bits.
pd::PdCode resetPageLength(UNI_MW_GLOBAL* g, int64_t end) {
    INIT_REC& ini = g->init;
    if (ini.page_rasters_copy <= 0) {
        return pd::kPdInvalid;
    }
    while (end > ini.page_rasters) {
        if (int64_t(ini.page_rasters) + ini.page_rasters_copy >
            std::numeric_limits<int32_t>::max()) {
            return pd::kPdInvalid;
        }
        ini.raster_count += ini.page_rasters_copy;
        ini.page_rasters += ini.page_rasters_copy;
        g->proc[kStatusFooter].start_pos += ini.page_rasters_copy;
        for (MWTPROC_REC& p : g->proc) {
            p.pos_limit += ini.page_rasters_copy;
            p.raster_limit += ini.page_rasters_copy;
        }
    }
    return pd::kPdOk;
}

// Stores the block's lines (a gap before them as blank lines): kPdOk, kPdInvalid for lines that
// do not follow the last one stored (no word of its own), or the reason of roomFor, storeLine or
// resetPageLength.
pd::PdCode storeBlock(UNI_MW_GLOBAL* g, const INPUT_RASTER_2& blk, uint8_t wait, uint8_t blank) {
    STATUS_REC& st = g->status;
    if (blk.line_count < 0 || blk.lead_bytes < 0 ||
        int64_t(blk.first_raster) + blk.line_count > std::numeric_limits<int32_t>::max()) {
        return pd::kPdInvalid;
    }
    // Lines come in page order; a raster sent twice would be buffered twice.
    if (blk.first_raster <= st.last_raster) {
        return pd::kPdInvalid;
    }
    if (blk.first_raster > st.last_raster + 1) {
        INPUT_RASTER_2 gap;
        gap.first_raster = st.last_raster + 1;
        gap.line_count = blk.first_raster - gap.first_raster;
        if (const pd::PdCode code = storeBlock(g, gap, wait, 1); code != pd::kPdOk) {
            return code;
        }
    }
    if (const pd::PdCode code = resetPageLength(g, int64_t(blk.first_raster) + blk.line_count);
        code != pd::kPdOk) {
        return code;
    }
    const INIT_REC& ini = g->init;
    for (int32_t i = 0; i < blk.line_count; ++i) {
        const int32_t r = blk.first_raster + i;
        RASTERIDX_REC* e = nullptr;
        if (const pd::PdCode code = roomFor(g, r, wait, e); code != pd::kPdOk) {
            return code;
        }
        prepareEntry(g, *e, r);
        const bool lineBlank = blank || r < ini.header_shift || r < ini.first_printable;
        if (const pd::PdCode code = storeLine(g, *e, blk, i, r, lineBlank); code != pd::kPdOk) {
            return code;
        }
        st.last_raster = r;
    }
    return pd::kPdOk;
}

} // namespace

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
    return detail::Answer(*g, storeBlock(g, blk, wait, blank));
}

int32_t MwWrite(UNI_MW_GLOBAL* g, const tagInputRaster* block, uint8_t flush, uint8_t wait,
                uint8_t blank) {
    INPUT_RASTER_PARAM p{kInputShort, block};
    return MwWrite2(g, block != nullptr ? &p : nullptr, flush, wait, blank);
}

} // namespace hl::mw
