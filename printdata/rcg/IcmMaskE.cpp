/*
 * Builds the lookup tables and pattern rows that thin a raster, and holds the kernels that apply
 * them. ICM_MASKING_E is the state they share: ICM_Set_MaskingRasterdata fills in its repeat,
 * phases and mask values, which ICM_Alloc_Jumptable needs for sizing, and ICM_Alloc_POLMaskPattern
 * adds the pattern rows. ICM_Make_jumptable then rewrites the tables for each page's left edge,
 * inside the block already allocated. A kernel takes its table, pattern rows, phases and constant
 * from the same struct, so these must be set before it runs. ICM_Free_Masking releases what the
 * two allocating steps obtained.
 */
#include "rcg/IcmMaskE.h"

#include "rcg/IcmMask.h"

#include "common/CpuFeatures.h"
#include "common/VectorIntrinsics.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <numeric>

namespace hl::rcg {

namespace {

// Modulo with a result in 0 to n - 1 for negative a as well, where % alone would keep the sign:
// wrap(-4, 64) is 60. Rotation counts and pattern offsets depend on this; n must be positive.
int32_t wrap(int32_t a, int32_t n) {
    const int32_t r = a % n;
    return r < 0 ? r + n : r;
}

// The one template of the twenty kernels. Group x's high byte goes into output byte x beside
// the low byte of group x - 1, carried in a register (the output is not the input).
uint64_t loadBigEndian(const uint8_t* p) {
    // Byte 0 has to land in the top bits, so that a right shift of the word moves dots from one
    // byte into the next, as along the raster. The memcpy allows p at any alignment.
    uint64_t w;
    std::memcpy(&w, p, sizeof w);
    if constexpr (std::endian::native == std::endian::little) {
        w = __builtin_bswap64(w);
    }
    return w;
}

void storeBigEndian(uint8_t* p, uint64_t w) {
    if constexpr (std::endian::native == std::endian::little) {
        w = __builtin_bswap64(w);
    }
    std::memcpy(p, &w, sizeof w);
}

#if defined(__x86_64__)
// Output bytes x to the last whole step of 32 before `length` of the shift kernel's bit string
// (from x >= 1, so byte x - 1 is read in place): byte x is (in[x] & a) >> s beside
// (in[x - 1] & a) << (8 - s), ANDed with c. Answers the first byte not written.
__attribute__((target("avx2"))) int32_t shiftBytes256(const uint8_t* in, int32_t x, int32_t length,
                                                      uint8_t a, int s, uint8_t c, uint8_t* out) {
    const __m256i keep = _mm256_set1_epi8(static_cast<char>(a));
    // For kinds without a constant the caller passes c as 0xFF, which leaves the bytes as they
    // are.
    const __m256i mask = _mm256_set1_epi8(static_cast<char>(c));
    // Shifted in 16-bit lanes, the bits that crossed from the lane's other byte cleared.
    const __m256i ownBits = _mm256_set1_epi8(static_cast<char>(0xFF >> s));
    // Both end cases work without a branch: at s = 0 this is 0x00 and nothing is carried, at s = 8
    // it is 0xFF while ownBits is 0, so each output byte is the whole input byte before it.
    const __m256i carriedBits = _mm256_set1_epi8(static_cast<char>((0xFF << (8 - s)) & 0xFF));
    const __m128i right = _mm_cvtsi32_si128(s);
    const __m128i left = _mm_cvtsi32_si128(8 - s);
    for (; x + 32 <= length; x += 32) {
        const __m256i v = _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + x)), keep);
        // The same bytes loaded one position earlier, so each lane sees its left neighbour. This
        // is why x must be at least 1.
        const __m256i before =
            _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + x - 1)), keep);
        const __m256i own = _mm256_and_si256(_mm256_srl_epi16(v, right), ownBits);
        const __m256i carried = _mm256_and_si256(_mm256_sll_epi16(before, left), carriedBits);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x),
                            _mm256_and_si256(_mm256_or_si256(own, carried), mask));
    }
    return x;
}
#endif

// The repeat-1 kernel of a shift table (see ICM_MASKING_E::shift_tables): the output is the
// raster ANDed with the table's byte a and shifted right by s bits as one bit string, one byte
// longer than the input; the kind's mask then thins output byte x as the table kernel does.
template <MaskKernelKind K>
void shiftKernel(const uint8_t* in, int32_t length, const ICM_MASKING_E& m, uint8_t* out) {
    // Relies on shift_tables: table_shift is then 0 to 8, and m.table may be the normal, an A or a
    // B table, which differ in the byte a alone.
    const int s = m.table_shift;
    // Entry 0xFF is a << (8 - s).
    const auto a = static_cast<uint8_t>(m.table[0xFF] >> (8 - s));
    // The byte a repeated in all eight bytes, to mask a whole word with one AND.
    const uint64_t a8 = 0x0101010101010101ull * a;
    const int32_t q1 = wrap(m.phase1, 64);
    const int32_t q2 = wrap(m.phase2, 64);
    // Output byte x has one mask byte for both its carried and its own dots, so the two can be
    // joined first and masked once. The & 63 repeats the 64-byte row along the raster.
    auto maskByte = [&](int32_t x) -> uint8_t {
        if constexpr (K == MaskKernelKind::PolPol) {
            return m.constant;
        } else if constexpr (K == MaskKernelKind::DisPolPol) {
            return m.pattern1[(q1 + x) & 63];
        } else if constexpr (K == MaskKernelKind::DisPolPolPol) {
            return static_cast<uint8_t>(m.pattern1[(q1 + x) & 63] & m.pattern2[(q2 + x) & 63]);
        } else {
            return 0xFF;
        }
    };
    uint8_t previous = 0; // input byte x - 1, ANDed with a
    int32_t x = 0;
    // The kinds with pattern rows need a different mask byte at each x, so they skip the word
    // steps and use the byte loop below for the whole raster.
    if constexpr (K == MaskKernelKind::Normal || K == MaskKernelKind::PolPol) {
        const uint64_t c8 = K == MaskKernelKind::PolPol ? 0x0101010101010101ull * m.constant : ~0ull;
        auto words = [&](int32_t end) {
            for (; x + 8 <= end; x += 8) {
                const uint64_t w = loadBigEndian(in + x) & a8;
                // A shift by 64 is undefined in C++, so s = 0 is handled apart; nothing crosses a
                // byte boundary then.
                const uint64_t carried = s == 0 ? 0 : uint64_t{previous} << (64 - s);
                storeBigEndian(out + x, ((w >> s) | carried) & c8);
                // The lowest byte of the big-endian word is the last input byte read, whose
                // cut-off bits open the next word.
                previous = static_cast<uint8_t>(w);
            }
        };
        // The first word, then 32 bytes a step where the processor has 256-bit vectors.
        words(std::min(length, 8));
#if defined(__x86_64__)
        // x is still 0 when the raster is shorter than 8 bytes; otherwise the first word has made
        // x = 8, so in[x - 1] exists.
        if (x > 0 && length - x >= 32 && pd::HasVector256()) {
            x = shiftBytes256(in, x, length, a, s, static_cast<uint8_t>(c8), out);
            // The vector steps don't maintain the carry, so it is read again from the input before
            // the word and byte steps go on.
            previous = static_cast<uint8_t>(in[x - 1] & a);
        }
#endif
        words(length);
    }
    for (; x < length; ++x) {
        const auto v = static_cast<uint8_t>(in[x] & a);
        const auto o = static_cast<uint8_t>(((previous << 8) >> s) | (v >> s));
        out[x] = static_cast<uint8_t>(o & maskByte(x));
        previous = v;
    }
    // Here x equals length: the bits shifted out of the last input byte form one extra byte, so
    // out needs length + 1 bytes, even for an empty raster.
    out[x] = static_cast<uint8_t>(((previous << 8) >> s) & maskByte(x));
}

// Writes length / N + 1 bytes; input bytes after the last whole group of N are ignored. Each
// group's 16-bit entry straddles output bytes x and x + 1.
template <int N, MaskKernelKind K>
void maskKernel(const uint8_t* in, int32_t length, const ICM_MASKING_E& m, uint8_t* out) {
    if constexpr (N == 1) {
        if (m.shift_tables) {
            shiftKernel<K>(in, length, m, out);
            return;
        }
    }
    const uint16_t* t = m.table;
    const int32_t q1 = wrap(m.phase1, 64);
    const int32_t q2 = wrap(m.phase2, 64);
    uint8_t carry = 0;
    int32_t x = 0;
    for (int32_t g = 0; g + N <= length; g += N, ++x) {
        uint32_t e = 0;
        for (int k = 0; k < N; ++k) {
            // Each of the N byte positions has its own 256 entries, already shifted to the page's
            // phase, so a plain OR assembles the group.
            e |= t[k * 256 + in[g + k]];
        }
        uint8_t mh = 0xFF;
        uint8_t ml = 0xFF;
        if constexpr (K == MaskKernelKind::PolPol) {
            mh = ml = m.constant;
        } else if constexpr (K == MaskKernelKind::DisPolPol) {
            mh = m.pattern1[(q1 + x) & 63];
            // The low byte of the entry ends up in output byte x + 1, so it takes the pattern byte
            // of x + 1; using that of x would mask the two halves of one output byte differently.
            ml = m.pattern1[(q1 + x + 1) & 63];
        } else if constexpr (K == MaskKernelKind::DisPolPolPol) {
            mh = static_cast<uint8_t>(m.pattern1[(q1 + x) & 63] & m.pattern2[(q2 + x) & 63]);
            ml = static_cast<uint8_t>(m.pattern1[(q1 + x + 1) & 63] & m.pattern2[(q2 + x + 1) & 63]);
        }
        out[x] = static_cast<uint8_t>(carry | ((e >> 8) & mh));
        carry = static_cast<uint8_t>(e & ml);
    }
    out[x] = carry;
}

// The order must follow MaskKernelKind, since ICM_MaskingKernel uses the enumerator's value as the
// index.
template <int N>
constexpr MaskKernelE kKernels[4] = {
    maskKernel<N, MaskKernelKind::Normal>, maskKernel<N, MaskKernelKind::PolPol>,
    maskKernel<N, MaskKernelKind::DisPolPol>, maskKernel<N, MaskKernelKind::DisPolPolPol>};

// The mask entry whose list holds the mask values: the first with flags bit 4 or 5.
const RSC_ICM_MASKENTRY* maskValueEntry(const RSC_ICM_EXTRA& ex) {
    for (int16_t i = 0; ex.mask_entries != nullptr && i < ex.mask_entry_count; ++i) {
        if ((ex.mask_entries[i].flags & 0x30) != 0) {
            return &ex.mask_entries[i];
        }
    }
    return nullptr;
}

// The normal table of one phase `j`; `s` receives the phase's right shift.
void makePhase(int32_t n, int32_t b, int32_t r, int32_t F, int32_t j, uint16_t* dest, int32_t& s) {
    // With a single phase no dots are picked out: all n byte positions get the same table, and the
    // group's bytes are simply ORed.
    if (F <= 1) {
        s = r > 0 ? b * (r / n) : 0;
        for (int32_t k = 0; k < n; ++k) {
            for (int32_t v = 0; v < 256; ++v) {
                dest[k * 256 + v] = static_cast<uint16_t>(v << (8 - s));
            }
        }
        return;
    }
    // h is the first input dot of the group that belongs to phase j, and s the output bit it lands
    // on. With n = F = 2, b = 1, r = 3, j = 0: h = 1 and s = 1 + 1 = 2. Input dots 1, 3, 5 lie at
    // 4, 6, 8 counted from the alignment boundary, which halved gives output dots 2, 3, 4.
    const int32_t h = r > 0 ? wrap(F + j - r % F, F) : j;
    s = r > 0 ? b * (r / n + (j - r % n < 0 ? 1 : 0)) : 0;
    const uint8_t dot = b == 2 ? 0xC0 : 0x80;
    int32_t o = b * h;  // input bit position inside the group
    int32_t p = 0;      // output bit position
    for (int32_t k = 0; k < n; ++k) {
        uint16_t* row = dest + k * 256;
        // A stride of b x F = 16 bits leaves every other byte without a dot of this phase. Such a
        // byte gets a zero row, and o and p wait for the byte that holds the next dot.
        if (o < 8 * k || o >= 8 * k + 8) {
            for (int32_t v = 0; v < 256; ++v) {
                row[v] = 0;
            }
            continue;
        }
        int32_t oEnd = o;
        int32_t pEnd = p;
        for (int32_t v = 0; v < 256; ++v) {
            uint32_t gathered = 0;
            int32_t oi = o;
            int32_t pi = p;
            for (; oi < 8 * k + 8; oi += b * F, pi += b * F / n) {
                const int32_t bit = oi - 8 * k;
                // Isolates the dot at this bit and moves it to the top of the byte, from where it
                // is shifted to its output position.
                const uint32_t d = static_cast<uint32_t>((v & (dot >> bit)) << bit) & dot;
                gathered |= pi < 8 ? d >> pi : 0;
            }
            row[v] = static_cast<uint16_t>((gathered & 0xFF) << (8 - s));
            // The end positions don't depend on v, so those of the last value serve for continuing
            // in the next byte of the group.
            oEnd = oi;
            pEnd = pi;
        }
        o = oEnd;
        p = pEnd;
    }
}

// The directory stores each 64-bit pattern as two 32-bit words, high half first: number 3 is words
// 6 and 7.
uint64_t patternWord(const RSC_ICM_DATA& icm, int32_t number) {
    if (number < 0 || 2 * number + 1 >= icm.grad_pattern_count) {
        return 0; // a number the directory lacks gives an empty mask
    }
    return (uint64_t{icm.grad_patterns[2 * number]} << 32) | icm.grad_patterns[2 * number + 1];
}

RcgCode passMaskRows(ICM_PASSMASK_PATTERN& pt, const RSC_ICM_MASKENTRY& e, const RSC_ICM_DATA& icm,
                     const Host& host) {
    const bool first = (e.flags & 0x01) != 0;
    const int32_t mul = first ? 1 : 2;
    const uint8_t* seq = first ? icm.shift1_seq : icm.shift2_seq;
    const int32_t seqLen = first ? icm.shift1_len : icm.shift2_len;
    const int32_t count = e.count > 0 ? e.count : 0;
    // Without row phases the entry keeps one row of phase 0.
    const int32_t rows = icm.color_shift_len > 0 ? icm.color_shift_len : 1;
    // Set before the early return, so an entry with an empty list has row_size 0 and no blocks.
    pt.row_size = count * 64;
    pt.rows = rows;
    if (count == 0) {
        return RcgCode::Ok;
    }
    const size_t bytes = static_cast<size_t>(rows) * static_cast<size_t>(pt.row_size);
    pt.a = host.alloc<uint8_t>(bytes);
    pt.b = host.alloc<uint8_t>(bytes);
    if (pt.a == nullptr || pt.b == nullptr) {
        return RcgCode::NoMemoryPattern;
    }
    // The place in the rotation sequence runs on across blocks and rows; it isn't reset per row,
    // so rows can differ even at equal phases.
    int32_t idx = 0;
    uint8_t* a = pt.a;
    uint8_t* b = pt.b;
    for (int32_t y = 0; y < rows; ++y) {
        const int32_t phase = icm.color_shift_len > 0 ? static_cast<int8_t>(icm.color_shift[y]) : 0;
        for (int32_t i = 0; i < count; ++i) {
            uint64_t w = patternWord(icm, e.patterns != nullptr ? e.patterns[i] : -1);
            for (int t = 0; t < 8; ++t) {
                const int32_t step = seqLen > 0 ? static_cast<int8_t>(seq[idx]) : 0;
                idx = seqLen > 0 ? (idx + 1) % seqLen : 0;
                // Rotations add up over the 8 words of a block. Negative steps turn left: step -3
                // with phase 1 and mul 2 gives -4, wrapped to 60, which is 4 to the left.
                w = std::rotr(w, wrap((step + phase) * mul, 64));
                StoreMaskWord(w, a, b);
                a += 8;
                b += 8;
            }
        }
    }
    return RcgCode::Ok;
}

RcgCode halfPassRows(ICM_PASSMASK_PATTERN& pt, const RSC_ICM_MASKENTRY& e, const RSC_ICM_DATA& icm,
                     const Host& host) {
    const bool first = (e.flags & 0x04) != 0;
    const int32_t mul = first ? 1 : 2;
    const uint8_t* seq = first ? icm.shift1_seq : icm.shift2_seq;
    const int32_t seqLen = first ? icm.shift1_len : icm.shift2_len;
    const uint32_t* words = first ? icm.dispol1_pattern : icm.dispol2_pattern;
    const int32_t wordCount = first ? icm.dispol1_count : icm.dispol2_count;
    // At least one row, so that a kernel always finds its pattern row.
    const int32_t H = std::max(1, ICM_Get_DisPOLMaskPatternHeight(mul, e.count, seqLen, seq));
    pt.row_size = 64;
    pt.rows = H;
    pt.a = host.alloc<uint8_t>(static_cast<size_t>(H) * 64);
    pt.b = host.alloc<uint8_t>(static_cast<size_t>(H) * 64);
    if (pt.a == nullptr || pt.b == nullptr) {
        return RcgCode::NoMemoryHalfPassPattern;
    }
    uint64_t w = wordCount >= 2 ? (uint64_t{words[0]} << 32) | words[1] : 0;
    // Each 8-byte column repeats the rotation 180 steps after the column before it.
    constexpr int32_t kColumnLag = 180;
    // Row y takes column c from step y + 180 x c, so row 0 needs steps 0, 180 and so on up to
    // 1260. Every step must be run in order, including those that store nothing when H is below
    // 180, because w accumulates the rotations.
    for (int32_t l = 0; l < H + 7 * kColumnLag; ++l) {
        const int32_t step = seqLen > 0 ? static_cast<int8_t>(seq[l % seqLen]) : 0;
        w = std::rotr(w, wrap(step * mul, 64));
        for (int32_t c = 0; c < 8; ++c) {
            const int32_t y = l - kColumnLag * c;
            if (y >= 0 && y < H) {
                StoreMaskWord(w, pt.a + y * 64 + 8 * c, pt.b + y * 64 + 8 * c);
            }
        }
    }
    return RcgCode::Ok;
}

} // namespace

MaskKernelE ICM_MaskingKernel(int32_t repeat, MaskKernelKind kind) {
    const int k = static_cast<int>(kind);
    switch (repeat) {
    case 1: return kKernels<1>[k];
    case 2: return kKernels<2>[k];
    case 4: return kKernels<4>[k];
    case 8: return kKernels<8>[k];
    case 16: return kKernels<16>[k];
    default: return nullptr;
    }
}

void ICM_Set_MaskingRasterdata(ICM_MASKING_E& m, MaskKernelE slots[6], const RSC_ICM_DATA& icm,
                               const RSC_ICM_EXTRA& extra) {
    // Integer division, so 2400 over 600 gives 4. A divisor of 0 or less gives repeat 0, for which
    // all six slots become null; buildJob tests slot 0 and refuses the job before any table is
    // sized.
    m.repeat = static_cast<int16_t>(icm.jt_mask_resolution > 0 ? icm.h_resolution / icm.jt_mask_resolution : 0);
    m.phases = icm.jt_phases;
    constexpr MaskKernelKind order[6] = {MaskKernelKind::Normal,    MaskKernelKind::Normal,
                                         MaskKernelKind::DisPolPol, MaskKernelKind::PolPol,
                                         MaskKernelKind::DisPolPol, MaskKernelKind::DisPolPolPol};
    for (int i = 0; i < 6; ++i) {
        slots[i] = ICM_MaskingKernel(m.repeat, order[i]);
    }
    const RSC_ICM_MASKENTRY* e = maskValueEntry(extra);
    m.mask_count = e != nullptr && e->patterns != nullptr ? e->count : 0;
    // Points into the resource, which therefore has to outlive this state.
    m.mask_values = m.mask_count > 0 ? e->patterns : nullptr;
}

RcgCode ICM_Alloc_Jumptable(ICM_MASKING_E& m, const RSC_ICM_DATA& icm, const Host& host) {
    m.table_entries = m.repeat * (icm.jt_phases > 0 ? icm.jt_phases : 1) * 256;
    // With repeat 2, 2 phases and 3 mask values a table has 1024 entries and the block 7 tables:
    // normal at 0, A from 1024, B from 4096.
    const size_t tables = 2 * static_cast<size_t>(m.mask_count) + 1;
    m.normal = host.alloc<uint16_t>(tables * static_cast<size_t>(m.table_entries));
    if (m.normal == nullptr) {
        return RcgCode::NoMemoryJumpTable;
    }
    m.table_a = m.normal + m.table_entries;
    m.table_b = m.table_a + static_cast<size_t>(m.mask_count) * m.table_entries;
    m.table = m.normal;
    if (m.mask_count > 0) {
        m.mask_complements = host.alloc<int16_t>(static_cast<size_t>(m.mask_count));
        if (m.mask_complements == nullptr) {
            return RcgCode::NoMemoryMaskComplements;
        }
        for (int16_t i = 0; i < m.mask_count; ++i) {
            m.mask_complements[i] = static_cast<int16_t>(~m.mask_values[i]);
        }
    }
    return RcgCode::Ok;
}

// n must be the repeat the block was allocated for, since phase j is written at j x n x 256.
// Earlier contents are overwritten, so this can run again for every page.
void ICM_Make_jumptable(int32_t n, int32_t b, int32_t r, ICM_MASKING_E& m) {
    const int32_t F = m.phases > 0 ? m.phases : 1;
    for (int32_t j = 0; j < F; ++j) {
        const size_t at = static_cast<size_t>(j) * n * 256;
        int32_t s = 0;
        makePhase(n, b, r, F, j, m.normal + at, s);
        for (int16_t i = 0; i < m.mask_count; ++i) {
            const uint32_t low = static_cast<uint8_t>(m.mask_values[i]);
            // The mask value is shifted just as the dots are, so it stays fixed to the raster and
            // not to the page's bytes. For value 0xF0 and s = 3, keepA is 0x1E00 and keepB 0x01E0;
            // together they cover 0x1FE0, the entry's full width, so each dot goes to exactly one
            // of the two tables.
            const uint16_t keepA = static_cast<uint16_t>((low << 8) >> s);
            const uint16_t keepB = static_cast<uint16_t>(((~low & 0xFF) << 8) >> s);
            uint16_t* a = m.table_a + static_cast<size_t>(i) * m.table_entries + at;
            uint16_t* bt = m.table_b + static_cast<size_t>(i) * m.table_entries + at;
            for (int32_t x = 0; x < n * 256; ++x) {
                a[x] = static_cast<uint16_t>(m.normal[at + x] & keepA);
                bt[x] = static_cast<uint16_t>(m.normal[at + x] & keepB);
            }
        }
    }
    m.not_aligned = r != 0;
    const int32_t s = r > 0 ? b * (r / n) : 0;
    // Under these conditions makePhase took its single-phase branch with this same s, which is
    // what lets shiftKernel recover a from entry 0xFF: 0x1E00 >> 5 is 0xF0.
    m.shift_tables = F <= 1 && n == 1 && s >= 0 && s <= 8;
    m.table_shift = static_cast<int8_t>(m.shift_tables ? s : 0);
}

RcgCode ICM_Alloc_POLMaskPattern(ICM_MASKING_E& m, const RSC_ICM_DATA& icm,
                                 const RSC_ICM_EXTRA& extra, const Host& host) {
    int32_t count = 0;
    // Stops at the first entry without these bits, so patterns[i] always belongs to
    // mask_entries[i].
    while (extra.mask_entries != nullptr && count < extra.mask_entry_count &&
           (extra.mask_entries[count].flags & 0x0F) != 0) {
        ++count;
    }
    if (count == 0) {
        return RcgCode::Ok;
    }
    m.patterns = host.alloc<ICM_PASSMASK_PATTERN>(static_cast<size_t>(count));
    if (m.patterns == nullptr) {
        return RcgCode::NoMemoryPatternTable;
    }
    // Set before the rows are built, so that after a failure part-way ICM_Free_Masking still
    // reaches the blocks already obtained.
    m.pattern_count = count;
    for (int32_t i = 0; i < count; ++i) {
        const RSC_ICM_MASKENTRY& e = extra.mask_entries[i];
        // Bits 0 and 1 take precedence: an entry that also has bit 2 or 3 gets pass-mask rows.
        const RcgCode c = (e.flags & 0x03) != 0 ? passMaskRows(m.patterns[i], e, icm, host)
                                                : halfPassRows(m.patterns[i], e, icm, host);
        if (c != RcgCode::Ok) {
            return c;
        }
    }
    return RcgCode::Ok;
}

int32_t ICM_Get_DisPOLMaskPatternHeight(int32_t m, int32_t k, int32_t L, const uint8_t* sequence) {
    // A rotation by sum x m repeats modulo 64 just as sum repeats modulo 64 / m. For m = 2, L = 4
    // and sum 6: span 32, gcd 2, period 16, so the pattern recurs after 64 rows, or is cut at k if
    // that is smaller.
    const int32_t span = 64 / (m > 0 ? m : 1);
    int32_t sum = 0;
    for (int32_t i = 0; i < L; ++i) {
        sum += static_cast<int8_t>(sequence[i]);
    }
    const int32_t s = wrap(sum, span);
    const int32_t period = s == 0 ? 1 : span / std::gcd(span, s);
    return std::min(k, L * period);
}

int32_t ICM_Get_DisPOLMaskReadPositionE(const RSC_ICM_DATA& icm, int32_t i, int32_t q) {
    if (icm.dispol_read_start_len <= 0 || icm.dispol_read_seq_len <= 0 || q < 0) {
        return 0;
    }
    // A row index outside the list uses its nearest end. With start 3, q = 5 and a sequence of 6,
    // at is 2; a value of 18 there gives (18 % 16) x 4 = 8.
    const int32_t k = std::clamp(i, 0, icm.dispol_read_start_len - 1);
    const int32_t at = (q + icm.dispol_read_start[k]) % icm.dispol_read_seq_len;
    return (icm.dispol_read_seq[at] % 16) * 4;
}

void ICM_Free_Masking(ICM_MASKING_E& m, const Host& host) {
    // Frees the A and B tables too, as they lie in the same block; table_a and table_b are just
    // cleared below.
    host.release(m.normal);
    host.release(m.mask_complements);
    // The row blocks go before the array that holds their pointers. Jobs of the first format reach
    // this as well, through destroy, without having built any patterns.
    if (m.patterns != nullptr) {
        for (int32_t i = 0; i < m.pattern_count; ++i) {
            host.release(m.patterns[i].a);
            host.release(m.patterns[i].b);
        }
    }
    host.release(m.patterns);
    m.table_a = m.table_b = nullptr;
    m.table = nullptr;
    m.pattern_count = 0;
}

} // namespace hl::rcg
