#include "gen-e/colour/QzvInkDirectKernels.h"

#include "common/CpuFeatures.h"
#include "gen-e/library/QzvInkDirect.h"

#include <array>
#include <cstddef>
#include <utility>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace hl::genE {

namespace {

uint32_t average(uint32_t p, uint32_t q) {
    return (p + q) / 2u;
}

// The planes of a line of N inks: ink i's word of cell x / 2 at plane 0's + i x c1_size (as
// QZVGetInkBuffer). Each cell's N words are made with the inks unrolled at compile time (every
// ink's input byte a constant) and all read before any is stored, as a store may alias the input.
template <int N>
struct DirectLine {
    static constexpr int32_t stride = ink_direct_pixel_bytes(N);
    uint32_t* planes;
    ptrdiff_t c1;

    explicit DirectLine(INK_INFO* ink) : planes(QZVGetInkBuffer(ink, 0)), c1(ink->c1_size) {}
    // Cell x / 2 from ink i's word word(source byte of ink i).
    template <class Word>
    [[gnu::always_inline]] void cell(int32_t x, Word word) const {
        [&]<size_t... I>(std::index_sequence<I...>) __attribute__((always_inline)) {
            const uint32_t words[N] = {word(ink_direct_source(int32_t(I), N))...};
            uint32_t* const at = planes + x / 2;
            ((at[ptrdiff_t(I) * c1] = words[I]), ...);
        }(std::make_index_sequence<size_t(N)>{});
    }
};

template <int N>
void expandLine(INK_INFO* ink, const uint8_t** cursors, const H_CONV_STRUCT_TAG* conv,
                int32_t start, int32_t end) {
    using D = DirectLine<N>;
    const D d(ink);
    QZVSetInkInfoEdge(ink, start, end);
    const uint8_t* l0 = cursors[0];
    const uint8_t* l1 = cursors[1];
    uint32_t read = conv->read_pattern;
    uint32_t step = conv->step_pattern;
    for (int32_t x = start; x < end; x += 2) {
        if ((read & 0xFu) == 1) {
            // One pixel doubled.
            d.cell(x, [&](int32_t s) { return ink_direct_cell(l0[s], l0[s], l1[s], l1[s]); });
        } else {
            d.cell(x, [&](int32_t s) {
                return ink_direct_cell(l0[s], l0[D::stride + s], l1[s], l1[D::stride + s]);
            });
        }
        const int32_t advance = static_cast<int32_t>(step & 0xFu) * D::stride;
        l0 += advance;
        l1 += advance;
        read >>= 4;
        step >>= 4;
        if (read == 0) {
            read = conv->read_pattern;
            step = conv->step_pattern;
        }
    }
    cursors[0] = l0;
    cursors[1] = l1;
}

#if defined(__x86_64__)
// Eight inks by byte shuffles: a cell's eight words at once, from both lines' pixel bytes held
// in both halves of a 256-bit register (each half shuffles within itself; 0x80 gives 0). A
// word's bytes in memory order are line 1's second pixel, line 1's first, line 0's second and
// line 0's first (ink_direct_cell on a little-endian processor).
struct EightInkShuffles {
    // One pixel doubled: line 1's pixel in bytes 0-7, line 0's in bytes 8-15.
    std::array<uint8_t, 32> doubled{};
    // Two pixels: from line 1's 16 bytes and from line 0's, ORed.
    std::array<uint8_t, 32> line1{};
    std::array<uint8_t, 32> line0{};
};

constexpr EightInkShuffles MakeEightInkShuffles() {
    EightInkShuffles m;
    for (int32_t i = 0; i < 8; ++i) {
        const auto s = static_cast<uint8_t>(ink_direct_source(i, 8));
        const auto at = static_cast<size_t>(4 * (i % 4) + 16 * (i / 4));
        m.doubled[at] = m.doubled[at + 1] = s;
        m.doubled[at + 2] = m.doubled[at + 3] = static_cast<uint8_t>(8 + s);
        m.line1[at] = static_cast<uint8_t>(8 + s);
        m.line1[at + 1] = s;
        m.line1[at + 2] = m.line1[at + 3] = 0x80;
        m.line0[at] = m.line0[at + 1] = 0x80;
        m.line0[at + 2] = static_cast<uint8_t>(8 + s);
        m.line0[at + 3] = s;
    }
    return m;
}

constexpr EightInkShuffles kEightInkShuffles = MakeEightInkShuffles();

// expandLine<8>'s cells, with the same patterns and cursor moves. Eight cells at a time: their
// words (a cell's eight inks a register) are transposed into each ink's eight consecutive words
// and stored 32 bytes an ink; the cells before and after whole groups go one at a time, their
// words by streaming stores.
__attribute__((target("avx2"))) void expandEightInks(INK_INFO* ink, const uint8_t** cursors,
                                                     const H_CONV_STRUCT_TAG* conv, int32_t start,
                                                     int32_t end) {
    constexpr int32_t stride = ink_direct_pixel_bytes(8);
    uint32_t* const planes = QZVGetInkBuffer(ink, 0);
    const ptrdiff_t c1 = ink->c1_size;
    QZVSetInkInfoEdge(ink, start, end);
    const __m256i doubled =
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kEightInkShuffles.doubled.data()));
    const __m256i line1 =
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kEightInkShuffles.line1.data()));
    const __m256i line0 =
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kEightInkShuffles.line0.data()));
    const uint8_t* l0 = cursors[0];
    const uint8_t* l1 = cursors[1];
    uint32_t read = conv->read_pattern;
    uint32_t step = conv->step_pattern;
    // The next cell's eight words, the cursors and patterns moved on.
    auto nextCell = [&]() __attribute__((target("avx2"), always_inline)) {
        __m256i w;
        if ((read & 0xFu) == 1) {
            const __m128i both = _mm_unpacklo_epi64(
                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(l1)),
                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(l0)));
            w = _mm256_shuffle_epi8(_mm256_broadcastsi128_si256(both), doubled);
        } else {
            const __m256i a = _mm256_broadcastsi128_si256(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(l0)));
            const __m256i b = _mm256_broadcastsi128_si256(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(l1)));
            w = _mm256_or_si256(_mm256_shuffle_epi8(b, line1), _mm256_shuffle_epi8(a, line0));
        }
        const int32_t advance = static_cast<int32_t>(step & 0xFu) * stride;
        l0 += advance;
        l1 += advance;
        read >>= 4;
        step >>= 4;
        if (read == 0) {
            read = conv->read_pattern;
            step = conv->step_pattern;
        }
        return w;
    };
    auto oneCell = [&](int32_t x) __attribute__((target("avx2"), always_inline)) {
        alignas(32) uint32_t words[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(words), nextCell());
        uint32_t* const at = planes + x / 2;
        for (int32_t i = 0; i < 8; ++i) {
            _mm_stream_si32(reinterpret_cast<int*>(at + ptrdiff_t(i) * c1),
                            static_cast<int>(words[i]));
        }
    };
    int32_t x = start;
    for (; x + 16 <= end; x += 16) {
        // Cells c = 0..7 in w[c], ink i in lane i; out: ink i's cells in r[i].
        __m256i w[8];
        for (__m256i& c : w) {
            c = nextCell();
        }
        // 2 x 2 blocks of words, then of pairs, then the 128-bit halves.
        const __m256i p0 = _mm256_unpacklo_epi32(w[0], w[1]), p1 = _mm256_unpackhi_epi32(w[0], w[1]);
        const __m256i p2 = _mm256_unpacklo_epi32(w[2], w[3]), p3 = _mm256_unpackhi_epi32(w[2], w[3]);
        const __m256i p4 = _mm256_unpacklo_epi32(w[4], w[5]), p5 = _mm256_unpackhi_epi32(w[4], w[5]);
        const __m256i p6 = _mm256_unpacklo_epi32(w[6], w[7]), p7 = _mm256_unpackhi_epi32(w[6], w[7]);
        const __m256i q0 = _mm256_unpacklo_epi64(p0, p2), q1 = _mm256_unpackhi_epi64(p0, p2);
        const __m256i q2 = _mm256_unpacklo_epi64(p1, p3), q3 = _mm256_unpackhi_epi64(p1, p3);
        const __m256i q4 = _mm256_unpacklo_epi64(p4, p6), q5 = _mm256_unpackhi_epi64(p4, p6);
        const __m256i q6 = _mm256_unpacklo_epi64(p5, p7), q7 = _mm256_unpackhi_epi64(p5, p7);
        // q0: inks 0 and 4 of cells 0-3; q4: the same of cells 4-7; q1 inks 1, 5; q2 2, 6; q3 3, 7.
        const __m256i r[8] = {
            _mm256_permute2x128_si256(q0, q4, 0x20), _mm256_permute2x128_si256(q1, q5, 0x20),
            _mm256_permute2x128_si256(q2, q6, 0x20), _mm256_permute2x128_si256(q3, q7, 0x20),
            _mm256_permute2x128_si256(q0, q4, 0x31), _mm256_permute2x128_si256(q1, q5, 0x31),
            _mm256_permute2x128_si256(q2, q6, 0x31), _mm256_permute2x128_si256(q3, q7, 0x31)};
        uint32_t* const at = planes + x / 2;
        for (int32_t i = 0; i < 8; ++i) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(at + ptrdiff_t(i) * c1), r[i]);
        }
    }
    for (; x < end; x += 2) {
        oneCell(x);
    }
    _mm_sfence();
    cursors[0] = l0;
    cursors[1] = l1;
}
#endif

template <int N>
void reduceLine(INK_INFO* ink, const uint8_t** cursors, int32_t start, int32_t end) {
    using D = DirectLine<N>;
    constexpr int32_t st = D::stride;
    const D d(ink);
    // The words hold four separate values, so the cells are marked as per-pixel cells.
    QZVSetInkInfoEdge(ink, start, end);
    const uint8_t* l0 = cursors[0];
    const uint8_t* l1 = cursors[1];
    for (int32_t x = start; x < end; x += 2) {
        d.cell(x, [&](int32_t s) {
            return ink_direct_cell(
                average(l0[s], l0[st + s]), average(l0[2 * st + s], l0[3 * st + s]),
                average(l1[s], l1[st + s]), average(l1[2 * st + s], l1[3 * st + s]));
        });
        l0 += 4 * st;
        l1 += 4 * st;
    }
    cursors[0] = l0;
    cursors[1] = l1;
}

using ExpandLine = void (*)(INK_INFO*, const uint8_t**, const H_CONV_STRUCT_TAG*, int32_t,
                            int32_t);
using ReduceLine = void (*)(INK_INFO*, const uint8_t**, int32_t, int32_t);
// Index: the ink count (1 to kMaxInks).
constexpr ExpandLine kExpand[kMaxInks + 1] = {
    nullptr,        expandLine<1>, expandLine<2>, expandLine<3>, expandLine<4>, expandLine<5>,
    expandLine<6>,  expandLine<7>, expandLine<8>, expandLine<9>, expandLine<10>};
constexpr ReduceLine kReduce[kMaxInks + 1] = {
    nullptr,        reduceLine<1>, reduceLine<2>, reduceLine<3>, reduceLine<4>, reduceLine<5>,
    reduceLine<6>,  reduceLine<7>, reduceLine<8>, reduceLine<9>, reduceLine<10>};

bool knownInkCount(int32_t inks) {
    return inks >= 1 && inks <= kMaxInks;
}

} // namespace

void qzv_ink_direct_cmyk_expand(INK_INFO* ink, uint32_t*, const uint8_t** cursors,
                                const H_CONV_STRUCT_TAG* conv, const HT_LUT_STRUCT_TAG*,
                                int32_t start, int32_t end) {
    const int32_t inks = QZVGetInkNum(ink);
#if defined(__x86_64__)
    if (inks == 8 && pd::HasVector256()) {
        expandEightInks(ink, cursors, conv, start, end);
        return;
    }
#endif
    if (knownInkCount(inks)) {
        kExpand[inks](ink, cursors, conv, start, end);
    }
}

void qzv_ink_direct_cmyk_reduce(INK_INFO* ink, uint32_t*, const uint8_t** cursors,
                                const H_CONV_STRUCT_TAG*, const HT_LUT_STRUCT_TAG*, int32_t start,
                                int32_t end) {
    const int32_t inks = QZVGetInkNum(ink);
    if (knownInkCount(inks)) {
        kReduce[inks](ink, cursors, start, end);
    }
}

int32_t qzv_ink_direct_cmyk_1pix(uint32_t* out, const uint8_t* const* cursors, int32_t mode,
                                 int32_t ink_count, const HT_LUT_STRUCT_TAG*, uint32_t) {
    const uint8_t* const lines[2] = {cursors[0], cursors[1]};
    return get_direct_cmyk(out, lines, ink_count, mode);
}

const QzvInkDirectStages kQzvInkDirectStages{qzv_ink_direct_cmyk_1pix, qzv_ink_direct_cmyk_expand,
                                             qzv_ink_direct_cmyk_reduce};

} // namespace hl::genE
