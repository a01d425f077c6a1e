// The generation-B colour tops and their split forms, over the kernel top (KernelTop.h) with
// generation B's policy: set-up, row slot, error-row upkeep, start cell, conversion and the
// planes, parameterised by bits per dot, ink count and error-diffusion family.
#include "engine-b/kernels/ColorKernels.h"

#include "common/CacheLines.h"
#include "engine-b/kernels/BandJobs.h"
#include "engine-b/kernels/ErrorDiffusion.h"
#include "engine-b/kernels/KernelParts.h"
#include "engine-b/kernels/KernelTop.h"

#include <bit>
#include <cstring>
#include <vector>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

namespace hl::genB {
namespace kern {
namespace {

// The random slices an error diffusion takes from a word w: ceil(bit width / 4), one of a zero word
// (its 4-bit shifts leave nothing after that many).
inline int64_t slicesOf(uint32_t w) {
    return (std::bit_width(w | 1u) + 3) / 4;
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// Eight state words tempered as mt_temper (Mt19937.h) does.
__attribute__((target("avx2"), always_inline)) inline __m256i temperEight(const uint32_t* state) {
    __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(state));
    y = _mm256_xor_si256(y, _mm256_srli_epi32(y, 11));
    y = _mm256_xor_si256(
        y, _mm256_and_si256(_mm256_slli_epi32(y, 7), _mm256_set1_epi32(int32_t(0x9d2c5680u))));
    y = _mm256_xor_si256(
        y, _mm256_and_si256(_mm256_slli_epi32(y, 15), _mm256_set1_epi32(int32_t(0xefc60000u))));
    return _mm256_xor_si256(y, _mm256_srli_epi32(y, 18));
}

__attribute__((target("avx2"), always_inline)) inline int64_t sumEight(__m256i v) {
    __m128i sum = _mm_add_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    sum = _mm_add_epi32(sum, _mm_srli_si128(sum, 8));
    sum = _mm_add_epi32(sum, _mm_srli_si128(sum, 4));
    return _mm_cvtsi128_si32(sum);
}

// With a per-lane leading-zero count: slicesOf of each lane, (35 - lzcnt(w | 1)) / 4.
__attribute__((target("avx2,avx512vl,avx512cd"))) int64_t slicesOfEightCounted(
    const uint32_t* state) {
    const __m256i lz = _mm256_lzcnt_epi32(_mm256_or_si256(temperEight(state), _mm256_set1_epi32(1)));
    return sumEight(_mm256_srli_epi32(_mm256_sub_epi32(_mm256_set1_epi32(35), lz), 2));
}

// The slices of eight words at once, summed: 8 less one for each 4-bit shift that leaves 0.
__attribute__((target("avx2"))) int64_t slicesOfEight(const uint32_t* state) {
    static const bool counted = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512vl") != 0 && __builtin_cpu_supports("avx512cd") != 0;
    }();
    if (counted) {
        return slicesOfEightCounted(state);
    }
    const __m256i y = temperEight(state);
    const __m256i zero = _mm256_setzero_si256();
    __m256i spent = zero; // -1 a lane for each shift that leaves 0
    for (int32_t shift = 4; shift < 32; shift += 4) {
        spent = _mm256_add_epi32(
            spent, _mm256_cmpeq_epi32(_mm256_srl_epi32(y, _mm_cvtsi32_si128(shift)), zero));
    }
    return 64 + sumEight(spent);
}

bool hasEightWords() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0 && __builtin_cpu_supports("popcnt") != 0;
    }();
    return has;
}
#else
int64_t slicesOfEight(const uint32_t* state) {
    int64_t sum = 0;
    for (int32_t i = 0; i < 8; ++i) {
        sum += slicesOf(mt_temper(state[i]));
    }
    return sum;
}
bool hasEightWords() {
    return false;
}
#endif

// The cells a job's walk takes: one per two columns of each area.
inline int64_t jobCells(const PlaneJob& job) {
    int64_t total = 0;
    for (int32_t a = 0; a < 5; ++a) {
        const int64_t columns = job.areas[a].end - job.areas[a].start;
        total += columns > 0 ? (columns + 1) / 2 : 0;
    }
    return total;
}

// Of 32 cells from `cells` (words, or the bytes they repeat) with edge word `edges`, those that
// draw: a level not 0 or an edge.
template <class Cell>
inline uint32_t drawingOf32(const Cell* cells, uint32_t edges) {
    uint32_t drawing = 0;
    for (int32_t i = 0; i < 32; ++i) {
        drawing += uint32_t(cells[i] != 0) | ((edges >> i) & 1);
    }
    return drawing;
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// The same for `blocks` runs of 32 cells, eight cells a compare.
__attribute__((target("avx2,popcnt"))) int64_t drawingBlocksVector(const uint32_t* cells,
                                                                   const uint32_t* edges,
                                                                   int64_t blocks) {
    const __m256i zero = _mm256_setzero_si256();
    int64_t count = 0;
    for (int64_t b = 0; b < blocks; ++b, cells += 32) {
        uint32_t blank = 0; // a bit per cell of level 0
        for (int32_t q = 0; q < 4; ++q) {
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(cells + 8 * q));
            const __m256 z = _mm256_castsi256_ps(_mm256_cmpeq_epi32(v, zero));
            blank |= uint32_t(_mm256_movemask_ps(z)) << (8 * q);
        }
        count += __builtin_popcount(~blank | edges[b]);
    }
    return count;
}

// The same for cells kept as bytes, 32 cells a compare.
__attribute__((target("avx2,popcnt"))) int64_t drawingByteBlocksVector(const uint8_t* cells,
                                                                       const uint32_t* edges,
                                                                       int64_t blocks) {
    const __m256i zero = _mm256_setzero_si256();
    int64_t count = 0;
    for (int64_t b = 0; b < blocks; ++b, cells += 32) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(cells));
        const auto blank = uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, zero)));
        count += __builtin_popcount(~blank | edges[b]);
    }
    return count;
}
#endif

// The cells of a job that are not a smooth cell of level 0: those its error diffusion draws
// random words for. The walk takes the cells in order, one per two columns of each area, so they
// are the first cells of the job, counted 32 at a time against their edge word. `cells` are the
// job's, or the bytes they repeat.
template <class Cell>
int64_t drawingCells(const PlaneJob& job, const Cell* cells) {
    const int64_t total = jobCells(job);
    const int64_t blocks = total / 32;
    int64_t count = 0;
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    if (hasEightWords()) {
        if constexpr (sizeof(Cell) == 1) {
            count = drawingByteBlocksVector(cells, job.edge_words, blocks);
        } else {
            count = drawingBlocksVector(cells, job.edge_words, blocks);
        }
    } else
#endif
    {
        for (int64_t b = 0; b < blocks; ++b) {
            count += drawingOf32(cells + 32 * b, job.edge_words[b]);
        }
    }
    for (int64_t k = 32 * blocks; k < total; ++k) {
        const bool edge = ((job.edge_words[k >> 5] >> (k & 31)) & 1) != 0;
        count += int64_t(edge || cells[k] != 0);
    }
    return count;
}

// Advances the generator past the words an error diffusion draws for `uses` random slices: a
// word drawn at the start when the rules say so, then one whenever the slices of the last word
// run out; so, past the first word's slices but one, words until their slices reach the uses.
// The words ready in the state are taken here, eight at a time while all eight are needed.
template <bool DrawAtStart>
void skipDraws(MT_STRUCT_tag* mt, int64_t uses) {
    int64_t left = uses;
    if constexpr (DrawAtStart) {
        left -= slicesOf(RAND(mt)) - 1;
    }
    const bool eight = hasEightWords();
    while (left > 0) {
        const int32_t ready = mt_ready(mt);
        const uint32_t* word = mt->next;
        int32_t taken = 0;
        if (eight) {
            for (int64_t s = 0; taken + 8 <= ready && left > (s = slicesOfEight(word + taken));
                 taken += 8) {
                left -= s;
            }
        }
        for (; taken < ready && left > 0; ++taken) {
            left -= slicesOf(mt_temper(word[taken]));
        }
        mt->next += taken;
        mt->left -= taken;
        if (left > 0) {
            left -= slicesOf(RAND(mt)); // the state regenerates
        }
    }
}

// A copy of a generator that continues its sequence.
void copyGenerator(const MT_STRUCT_tag& from, MT_STRUCT_tag& to) {
    to = from;
    to.next = from.next != nullptr ? to.state + (from.next - from.state) : nullptr;
}

// The split form of a top: the ordered step into the band's own cells, then each error-diffused
// job gets a copy of the generator where its draws begin, and the state's generator moves past
// them, as if the jobs had run.
template <int Bits, int Inks, EdFamily Fam>
int32_t splitKernel(COLOR_HT_STRUCT_tag* st, BandJobs& band) {
    uint32_t* cells[8];
    splitBandCells(st, band, cells);
    const int32_t rc = prepareBand<Bits, Inks, Fam>(st, band, cells, band.edges.data(), true);
    if (rc != kStatusOk) {
        return rc;
    }
    for (WaveProgress& walked : band.walked) {
        walked.Reset(); // no walk yet
    }
    if constexpr (diffuses<Bits, Fam>()) {
        using Rules = EdRules<Fam, Bits, Inks>;
        for (int32_t i = 0; i < band.error_jobs; ++i) {
            copyGenerator(st->mt, band.generators[i]);
            band.jobs[i].mt = &band.generators[i];
            const int64_t cells = band.convert != nullptr ? band.draws[i]
                                  : band.byte_cells
                                      ? drawingCells(band.jobs[i], cellBytes(band, band.ink[i]))
                                      : drawingCells(band.jobs[i], band.jobs[i].cells);
            skipDraws<Rules::kDrawAtStart>(&st->mt, cells * Bits);
        }
    }
    return kStatusOk;
}

} // namespace

const uint32_t* widenedCells(const BandJobs& band, int32_t k) {
    // A plane's line, kept for the thread: it widens one plane of one band at a time, and the
    // line stays in its cache for the next.
    thread_local std::vector<uint32_t> line;
    if (line.size() < band.cell_words) {
        line.resize(band.cell_words);
    }
    if (band.edge_cell_words) {
        widenLevelBytes(cellBytes(band, k), band.cells.get() + size_t(k) * band.cell_words,
                        band.edges.data(), line.data(), band.cell_words);
    } else {
        widen_cell_bytes(cellBytes(band, k), line.data(), band.cell_words);
    }
    // The ordered step fills these bytes again for a later band: they go back to memory now, so
    // that its stores (the page's pace) find no copy here to wait for.
    hl::pd::ReleaseCacheLines(cellBytes(band, k), band.cell_words);
    return line.data();
}

} // namespace kern

#define HL_COLOR_KERNEL(name, bits, inks, family)                                                  \
    int32_t name(COLOR_HT_STRUCT_tag* state) {                                                     \
        return kern::colorKernel<bits, inks, kern::EdFamily::family>(state);                       \
    }                                                                                              \
    int32_t name##_split(COLOR_HT_STRUCT_tag* state, kern::BandJobs& band) {                       \
        return kern::splitKernel<bits, inks, kern::EdFamily::family>(state, band);                 \
    }

HL_COLOR_KERNEL(ked2i6d_D_MODE1x1_COLOR_4, 1, 4, Mode1x1)
HL_COLOR_KERNEL(ked2i6d_D_MODE1x1_COLOR_8, 1, 8, Mode1x1)
HL_COLOR_KERNEL(ked2i6d_D_MODE2x1_COLOR_4, 1, 4, Mode2x1)
HL_COLOR_KERNEL(ked2i6d_D_MODE2x1_COLOR_8, 1, 8, Mode2x1)
HL_COLOR_KERNEL(ked4i6d_D_MODE1x1_COLOR_4, 2, 4, Mode1x1)
HL_COLOR_KERNEL(ked4i6d_D_MODE1x1_COLOR_8, 2, 8, Mode1x1)
HL_COLOR_KERNEL(ked4i6d_D_MODE1x2_COLOR_4, 2, 4, Mode1x2)
HL_COLOR_KERNEL(ked4i6d_D_MODE1x2_COLOR_8, 2, 8, Mode1x2)
HL_COLOR_KERNEL(ked4i6d_D_MODE2x1_COLOR_4, 2, 4, Mode2x1)
HL_COLOR_KERNEL(ked4i6d_D_MODE2x1_COLOR_8, 2, 8, Mode2x1)
HL_COLOR_KERNEL(ked4i6d_D_MODE4x1_COLOR_4, 2, 4, Mode4x1)
HL_COLOR_KERNEL(ked4i6d_D_MODE4x1_COLOR_8, 2, 8, Mode4x1)

#undef HL_COLOR_KERNEL

} // namespace hl::genB
