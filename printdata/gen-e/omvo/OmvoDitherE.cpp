// Generation E's monochrome-photo dither kernels: one frame for gray and ink-direct input at 1
// and 2 bits per dot.
#include "gen-e/omvo/OmvoDitherE.h"

namespace hl::genE {

namespace {

// The % operator takes the dividend's sign, so -3 % 8 is -3 and becomes 5 here; m must be
// positive.
int32_t nonNegativeMod(int32_t a, int32_t m) {
    const int32_t r = a % m;
    return r < 0 ? r + m : r;
}

// The four levels of pair k in cell order: line 0 first pixel, line 0 second, line 1 first,
// line 1 second.
template <bool Direct>
[[gnu::always_inline]] inline void pairLevels(const uint32_t* input, int32_t k, const int32_t* e,
                                              int32_t* l) {
    if constexpr (Direct) {
        const uint32_t top = input[2 * k], bottom = input[2 * k + 1];
        // Two amounts share a word, and both go through the correction table e, which the gray
        // branch leaves unread.
        l[0] = omvo_direct_level(e, top >> 16);
        l[1] = omvo_direct_level(e, top & 0xFFFF);
        l[2] = omvo_direct_level(e, bottom >> 16);
        l[3] = omvo_direct_level(e, bottom & 0xFFFF);
    } else {
        const uint32_t w = input[k];
        l[0] = static_cast<int32_t>(w >> 24);
        l[1] = static_cast<int32_t>((w >> 16) & 0xFF);
        l[2] = static_cast<int32_t>((w >> 8) & 0xFF);
        l[3] = static_cast<int32_t>(w & 0xFF);
    }
}

// The code of a pixel whose matrix value is m.
// The code of a pixel whose matrix value is m: with the cumulative rows of 2 bits per dot
// (value 0 >= value 1 >= value 2) the number of values above m is the largest code whose value
// lies above it.
template <int Bits>
[[gnu::always_inline]] inline uint32_t codeOf(uint32_t m, const OmvoLevelRow& t) {
    // With t = {3000, 1500, 500} and m = 1000 the sum is 0 + 1 + 1 = 2. The comparison is strict
    // and unsigned, so a rate of 0 gives no dot whatever the matrix value.
    if constexpr (Bits == 2) {
        return uint32_t(m < t[2]) + uint32_t(m < t[1]) + uint32_t(m < t[0]);
    } else {
        return m < t[0] ? 1u : 0u;
    }
}

// Pixels held by one 32-bit accumulator word. Both values are even, so a pair at an even position
// does not straddle two words.
template <int Bits>
constexpr int32_t kPerWord = Bits == 2 ? 16 : 32;

// Places the pair at positions p, p + 1 (p even) dithered at matrix index s into the
// accumulators.
template <int Bits, bool Direct>
[[gnu::always_inline]] inline void ditherPair(uint32_t* acc, int32_t p, int32_t s,
                                              const OmvoLevelRow* table, const uint32_t* input,
                                              const uint32_t* m, const int32_t* e) {
    int32_t l[4];
    pairLevels<Direct>(input, p / 2, e, l);
    const int32_t at = p % kPerWord<Bits>;
    // For 2 bits and p = 6, shift0 is 18 and shift1 is 16: the third and fourth pixels of the
    // word's second byte. The last pair, at = 14, ends at shift 0.
    const int32_t shift0 = 32 - Bits * (at + 1), shift1 = shift0 - Bits;
    acc[0] |= codeOf<Bits>(m[s], table[l[0]]) << shift0 | codeOf<Bits>(m[s + 2], table[l[1]])
                                                               << shift1;
    acc[1] |= codeOf<Bits>(m[s + 1], table[l[2]]) << shift0 |
              codeOf<Bits>(m[s + 3], table[l[3]]) << shift1;
}

// Bytes of the accumulators, most significant first, line 1 before line 0 (with one line both
// pointers are the same and line 0's bytes remain).
inline void storeLines(uint8_t* const* out, size_t at, const uint32_t* acc, int32_t bytes) {
    for (int32_t r = 1; r >= 0; --r) {
        for (int32_t i = 0; i < bytes; ++i) {
            // Shifting the bytes out keeps the pixel order independent of the host's byte order,
            // and a short tail takes just the leading bytes.
            out[r][at + size_t(i)] = static_cast<uint8_t>(acc[r] >> (24 - 8 * i));
        }
    }
}

template <int Bits, bool Direct>
void ditherKernel(uint8_t* const* out, const OmvoLevelRow* table, const uint32_t* input,
                  const DITHER_MATRIX_INFO_STRUCT_TAG* matrix, int32_t count, int32_t phase,
                  int32_t start, const int32_t* correction) {
    const DITHER_MATRIX_INFO_STRUCT_TAG& mx = *matrix;
    const int32_t w = mx.width, cells = mx.width * mx.height, vs = mx.shift_v;
    uint32_t acc[2];
    // This has to come before the loop: it zeroes the accumulators, merges the pixels ahead of the
    // phase and returns the matrix index that matches the first full pair.
    int32_t s = omvo_first_byte<Bits, Direct>(acc, out, table, input, mx, phase, start, correction);
    const int32_t end = phase + count;
    size_t j = 0;
    // Phase 3 starts at 4, since the pair (2, 3) is already in the accumulators; phase 2 starts at
    // 2.
    for (int32_t p = (phase + 1) & ~1; p < end; p += 2) {
        ditherPair<Bits, Direct>(acc, p, s, table, input, mx.thresholds, correction);
        s = omvo_dither_next(s, w, cells, vs);
        // A full word goes out here unless its last position lies past the run. With 1 bit and end
        // = 31 the pair (30, 31) stays in the accumulators, so that the tail can clear position 31
        // before storing.
        if ((p + 1) % kPerWord<Bits> == kPerWord<Bits> - 1 && p + 1 < end) {
            storeLines(out, j, acc, 4);
            j += 4;
            acc[0] = acc[1] = 0;
        }
    }
    const int32_t r = end % kPerWord<Bits>;
    if ((end & 1) != 0) {
        // An odd end leaves one surplus pixel from the last pair. For 1 bit and r = 5 the mask is
        // 0xF8000000, which keeps the five pixels of the run. An odd r is at most 31 (15 with 2
        // bits), so the shift stays below 32.
        const uint32_t keep = ~(0xFFFFFFFFu >> (Bits * r));
        acc[0] &= keep;
        acc[1] &= keep;
    }
    // When r is 0 the loop has already stored the last word. Otherwise the byte count rounds up: 2
    // bits with r = 5 gives 17 / 8 = 2 bytes.
    if (r != 0) {
        storeLines(out, j, acc, (Bits * r + 7) / 8);
    }
}

} // namespace

// A row pair is stored interleaved, two words a column, hence col * 2; clearing the low bit of the
// row makes both lines of a pair give the same index. With an 8 x 8 matrix, shift_v 2 and shift_h
// 0, x = 10, y = 3 gives row 5, cleared to 4, and column 2: 4 * 8 + 2 * 2 = 36.
int32_t omvo_dither_start_index(const DITHER_MATRIX_INFO_STRUCT_TAG& m, int32_t x, int32_t y) {
    const int32_t row = nonNegativeMod(y + (x / m.width) * m.shift_v, m.height) & ~1;
    const int32_t col = nonNegativeMod(x + (y / m.height) * m.shift_h, m.width);
    return row * m.width + col * 2;
}

// The phase must lie within the first byte, because just one byte of each line is read back and
// merged.
template <int Bits, bool Direct>
int32_t omvo_first_byte(uint32_t* acc, uint8_t* const* out, const OmvoLevelRow* table,
                        const uint32_t* input, const DITHER_MATRIX_INFO_STRUCT_TAG& matrix,
                        int32_t phase, int32_t start, const int32_t* correction) {
    acc[0] = acc[1] = 0;
    int32_t s = start;
    // The start index belongs to the pair holding the phase, so an odd phase dithers from phase -
    // 1 and uses up that cell; the surplus left pixel is overwritten by the merge below.
    if ((phase & 1) != 0) {
        ditherPair<Bits, Direct>(acc, phase - 1, s, table, input, matrix.thresholds, correction);
        s = omvo_dither_next(s, matrix.width, matrix.width * matrix.height, matrix.shift_v);
    }
    if (phase > 0) {
        // Selects the positions before the phase: phase 3 gives 0xE0 with 1 bit and 0xFC with 2
        // bits.
        const uint32_t mask = (0xFF00u >> (Bits * phase)) & 0xFF;
        for (int32_t r = 0; r < 2; ++r) {
            // Both lines are read before the kernel stores anything, so the kept pixels are those
            // the caller handed in.
            const uint32_t byte = (out[r][0] & mask) | ((acc[r] >> 24) & ~mask & 0xFF);
            acc[r] = byte << 24;
        }
    }
    return s;
}

// The header only declares the template, so the error diffusion kernels in OmvoEdE.cpp link
// against these instantiations.
template int32_t omvo_first_byte<1, false>(uint32_t*, uint8_t* const*, const OmvoLevelRow*,
                                           const uint32_t*, const DITHER_MATRIX_INFO_STRUCT_TAG&,
                                           int32_t, int32_t, const int32_t*);
template int32_t omvo_first_byte<2, false>(uint32_t*, uint8_t* const*, const OmvoLevelRow*,
                                           const uint32_t*, const DITHER_MATRIX_INFO_STRUCT_TAG&,
                                           int32_t, int32_t, const int32_t*);
template int32_t omvo_first_byte<1, true>(uint32_t*, uint8_t* const*, const OmvoLevelRow*,
                                          const uint32_t*, const DITHER_MATRIX_INFO_STRUCT_TAG&,
                                          int32_t, int32_t, const int32_t*);
template int32_t omvo_first_byte<2, true>(uint32_t*, uint8_t* const*, const OmvoLevelRow*,
                                          const uint32_t*, const DITHER_MATRIX_INFO_STRUCT_TAG&,
                                          int32_t, int32_t, const int32_t*);

// Wraps the template in the OmvoKernelFn signature, so dither and error diffusion kernels fit the
// same per-plane table. A dither dot depends on its level and matrix cell alone, so the left
// position, random state, error record and plane index go unused.
#define HL_OMVO_DITHER_KERNEL(name, Bits, Direct)                                                 \
    void name(uint8_t* const* out, const OmvoLevelRow* table, const uint32_t* input,              \
              const DITHER_MATRIX_INFO_STRUCT_TAG* matrix, int32_t /*left*/, int32_t count,       \
              int32_t phase, int32_t start, MPS_RAND_STRUCT* /*rand*/,                            \
              OMVO_ERROR_DIFFUSION_STRUCT* /*ed*/, const int32_t* correction,                     \
              int32_t /*plane*/) {                                                                \
        ditherKernel<Bits, Direct>(out, table, input, matrix, count, phase, start, correction);   \
    }
HL_OMVO_DITHER_KERNEL(omvo_halftone_dt_1bit, 1, false)
HL_OMVO_DITHER_KERNEL(omvo_halftone_dt_2bit, 2, false)
HL_OMVO_DITHER_KERNEL(omvo_drt_halftone_dt_1bit, 1, true)
HL_OMVO_DITHER_KERNEL(omvo_drt_halftone_dt_2bit, 2, true)
#undef HL_OMVO_DITHER_KERNEL

} // namespace hl::genE
