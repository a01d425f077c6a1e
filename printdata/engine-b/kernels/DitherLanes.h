// The compare step of the eight-cell ordered dither (256-bit integer vectors), shared by the
// colour engine's blocks (DitherBlock.cpp) and the monochrome-photo planes
// (omvo/OmvoOrderedDither.cpp): a block's 32 mask values against its pixels' rates held as
// 16-bit lanes, and its two row words from the compares. Include only where the x86-64 vector
// intrinsics exist; the functions compile for AVX2 and are called from AVX2 code only.
#pragma once

#include <cstdint>
#include <immintrin.h>

namespace hl::genB::kern {

// A block's rates spread to its pixels' lanes as 16-bit values: x holds cells 0, 1, 4, 5 and y
// cells 2, 3, 6, 7, four lanes a cell in the mask's order (UL, LL, UR, LR); big, medium and small.
struct LaneRates {
    __m256i bx, by, mx, my, sx, sy;
};

// The block's row words (pixel i of the block at pixel_shift[i], from position 0) from its 32
// mask values (four a cell, as they lie in the mask) and its lanes' rates.
template <int Bits>
__attribute__((target("avx2"), always_inline)) inline void
blockWords(const int16_t* m, const LaneRates& r, uint32_t& r0, uint32_t& r1) {
    const __m256i m0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(m));
    const __m256i m1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(m + 16));
    const __m256i x = _mm256_permute2x128_si256(m0, m1, 0x20);
    const __m256i y = _mm256_permute2x128_si256(m0, m1, 0x31);
    const __m256i lbx = _mm256_cmpgt_epi16(r.bx, x);
    const __m256i lby = _mm256_cmpgt_epi16(r.by, y);
    if constexpr (Bits == 1) {
        // Bytes per half: cells 0 to 3 (4 to 7), each UL, LL, UR, LR; then row 0's pixels
        // of the four cells from the last up, row 1's likewise.
        const __m256i rows = _mm256_setr_epi8(14, 12, 10, 8, 6, 4, 2, 0, 15, 13, 11, 9, 7, 5, 3, 1,
                                              14, 12, 10, 8, 6, 4, 2, 0, 15, 13, 11, 9, 7, 5, 3, 1);
        const auto bits =
            uint32_t(_mm256_movemask_epi8(_mm256_shuffle_epi8(_mm256_packs_epi16(lbx, lby), rows)));
        r0 = (bits & 0xFF) | ((bits >> 8) & 0xFF00);
        r1 = ((bits >> 8) & 0xFF) | ((bits >> 16) & 0xFF00);
    } else {
        const __m256i lmx = _mm256_cmpgt_epi16(r.mx, x);
        const __m256i lmy = _mm256_cmpgt_epi16(r.my, y);
        const __m256i lsx = _mm256_cmpgt_epi16(r.sx, x);
        const __m256i lsy = _mm256_cmpgt_epi16(r.sy, y);
        // Code bit 1 below the big or the medium rate; bit 0 below the big rate, or below the
        // small one but not the medium one (as ditherCodes).
        const __m256i hix = _mm256_or_si256(lbx, lmx), hiy = _mm256_or_si256(lby, lmy);
        const __m256i lox = _mm256_or_si256(lbx, _mm256_andnot_si256(lmx, lsx));
        const __m256i loy = _mm256_or_si256(lby, _mm256_andnot_si256(lmy, lsy));
        // Bytes per half: bit 0 of two cells' pixels, then bit 1; then row 0's byte of the two
        // cells (the second cell's UR, UL, the first's, each bit 0 then 1), row 1's likewise.
        const __m256i rows = _mm256_setr_epi8(6, 14, 4, 12, 2, 10, 0, 8, 7, 15, 5, 13, 3, 11, 1, 9,
                                              6, 14, 4, 12, 2, 10, 0, 8, 7, 15, 5, 13, 3, 11, 1, 9);
        const __m256i px = _mm256_shuffle_epi8(_mm256_packs_epi16(lox, hix), rows);
        const __m256i py = _mm256_shuffle_epi8(_mm256_packs_epi16(loy, hiy), rows);
        r0 = uint32_t(_mm256_movemask_epi8(_mm256_unpacklo_epi64(px, py)));
        r1 = uint32_t(_mm256_movemask_epi8(_mm256_unpackhi_epi64(px, py)));
    }
}

} // namespace hl::genB::kern
