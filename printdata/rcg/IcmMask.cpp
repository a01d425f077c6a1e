#include "rcg/IcmMask.h"

#include "common/CpuFeatures.h"
#include "common/VectorIntrinsics.h"

#include <bit>
#include <cstring>

namespace hl::rcg {

namespace {

int32_t wrap(int32_t a, int32_t n) {
    const int32_t r = a % n;
    return r < 0 ? r + n : r;
}

int32_t tableStep(const RSC_ICM_DATA& jt) { return static_cast<int32_t>((jt.jt_table_bytes & ~1u) / 2); }

// The pattern block of the current nozzle; its index wraps inside the row's blocks.
const uint8_t* patternBlock(const uint8_t* set, int32_t size, const ICM_JUMP_STATE& js) {
    const int32_t blocks = size / 64;
    if (set == nullptr || blocks <= 0) {
        return nullptr;
    }
    return set + static_cast<size_t>(js.mask_nozzle) * size + wrap(js.mask_value, blocks) * 64;
}

// The normal routine of repeat 1 over a table that moves no dot into the next byte (every low
// byte 0, as at a left edge on a byte boundary): each output byte is the table's high byte of its
// source byte and the carried byte is 0, so the table reduces to a byte map, or to a copy where it
// keeps every dot. Answers false, writing nothing, for any other table. Looking at the table's
// 256 entries costs little beside a raster of thousands of bytes.
bool maskByByteMap(const uint16_t* table, const uint8_t* src, int32_t count, uint8_t* dst) {
    uint16_t low = 0;
    bool copy = true;
    for (int32_t x = 0; x < 256; ++x) {
        low = static_cast<uint16_t>(low | (table[x] & 0xFF));
        copy = copy && table[x] == (x << 8);
    }
    if (low != 0) {
        return false;
    }
    if (copy) {
        std::memcpy(dst, src, static_cast<size_t>(count));
    } else {
        uint8_t map[256];
        for (int32_t x = 0; x < 256; ++x) {
            map[x] = static_cast<uint8_t>(table[x] >> 8);
        }
        for (int32_t j = 0; j < count; ++j) {
            dst[j] = map[src[j]];
        }
    }
    dst[count] = 0;
    return true;
}

#if defined(__x86_64__)
// Sixteen table bytes in both 128-bit lanes.
__attribute__((target("avx2"))) __m256i bothLanes(const uint8_t* bytes) {
    return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(bytes)));
}

// The normal routine of repeat 2 where both of the group's tables are the OR of a table of the
// byte's low nibble and one of its high nibble (entry x is entry x & 15 ORed with entry x & 0xF0,
// as where every dot field maps on its own): sixteen groups a step, each table byte looked up
// by nibble with byte shuffles. Writes the output bytes of the first `done` groups, a multiple of
// 16, and answers `done` with the byte the last of them pushes out in `carry`; answers 0,
// writing nothing, for any other table or a raster of fewer than 32 bytes.
__attribute__((target("avx2"))) int32_t maskPairsByNibbles256(const uint16_t* table, const uint8_t* src,
                                                              int32_t count, uint8_t* dst, uint8_t& carry) {
    if (count < 32) {
        return 0;
    }
    __m256i differs = _mm256_setzero_si256();
    for (int r = 0; r < 2; ++r) {
        const uint16_t* t = table + r * 256;
        const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t));
        for (int h = 0; h < 16; ++h) {
            const __m256i row = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t + h * 16));
            const __m256i made = _mm256_or_si256(low, _mm256_set1_epi16(static_cast<int16_t>(t[h * 16])));
            differs = _mm256_or_si256(differs, _mm256_xor_si256(row, made));
        }
    }
    if (!_mm256_testz_si256(differs, differs)) {
        return 0;
    }
    // Per table r: the high bytes by low nibble and by high nibble, then the low bytes likewise.
    alignas(16) uint8_t bytes[2][4][16];
    for (int r = 0; r < 2; ++r) {
        const uint16_t* t = table + r * 256;
        for (int i = 0; i < 16; ++i) {
            bytes[r][0][i] = static_cast<uint8_t>(t[i] >> 8);
            bytes[r][1][i] = static_cast<uint8_t>(t[i * 16] >> 8);
            bytes[r][2][i] = static_cast<uint8_t>(t[i]);
            bytes[r][3][i] = static_cast<uint8_t>(t[i * 16]);
        }
    }
    const __m256i hiLow0 = bothLanes(bytes[0][0]), hiHigh0 = bothLanes(bytes[0][1]);
    const __m256i loLow0 = bothLanes(bytes[0][2]), loHigh0 = bothLanes(bytes[0][3]);
    const __m256i hiLow1 = bothLanes(bytes[1][0]), hiHigh1 = bothLanes(bytes[1][1]);
    const __m256i loLow1 = bothLanes(bytes[1][2]), loHigh1 = bothLanes(bytes[1][3]);
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i evenByte = _mm256_set1_epi16(0x00FF);
    __m128i pushed = _mm_cvtsi32_si128(carry);
    int32_t j = 0;
    for (; 2 * j + 32 <= count; j += 16) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 2 * j));
        const __m256i n0 = _mm256_and_si256(v, nibble);
        const __m256i n1 = _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble);
        // Every byte through both tables; the even bytes (r = 0) keep table 0's, the odd ones
        // table 1's, ORed into their group's 16-bit lane.
        const __m256i hi0 = _mm256_or_si256(_mm256_shuffle_epi8(hiLow0, n0), _mm256_shuffle_epi8(hiHigh0, n1));
        const __m256i hi1 = _mm256_or_si256(_mm256_shuffle_epi8(hiLow1, n0), _mm256_shuffle_epi8(hiHigh1, n1));
        const __m256i lo0 = _mm256_or_si256(_mm256_shuffle_epi8(loLow0, n0), _mm256_shuffle_epi8(loHigh0, n1));
        const __m256i lo1 = _mm256_or_si256(_mm256_shuffle_epi8(loLow1, n0), _mm256_shuffle_epi8(loHigh1, n1));
        const __m256i hi = _mm256_or_si256(_mm256_and_si256(hi0, evenByte), _mm256_srli_epi16(hi1, 8));
        const __m256i lo = _mm256_or_si256(_mm256_and_si256(lo0, evenByte), _mm256_srli_epi16(lo1, 8));
        // Lane halves: high bytes of groups 0-7, low bytes 0-7, high 8-15, low 8-15; put in order.
        const __m256i both = _mm256_permute4x64_epi64(_mm256_packus_epi16(hi, lo), 0xD8);
        const __m128i his = _mm256_castsi256_si128(both);
        const __m128i los = _mm256_extracti128_si256(both, 1);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + j),
                         _mm_or_si128(_mm_or_si128(his, _mm_slli_si128(los, 1)), pushed));
        pushed = _mm_srli_si128(los, 15);
    }
    carry = static_cast<uint8_t>(_mm_cvtsi128_si32(pushed));
    return j;
}
#endif

// The one skeleton of the thirty-five routines: R table reads and an OR per output byte, the
// member deciding the set read and the pattern ANDed on the two bytes written.
template <int R, MaskMember K>
void maskRaster(int32_t m, const uint8_t* src, int32_t start, int32_t count,
                const ICM_JUMP_STATE& js, const RSC_ICM_DATA& jt, uint8_t* dst) {
    constexpr bool pol = K == MaskMember::Pol1 || K == MaskMember::Pol2;
    constexpr bool dispol = K == MaskMember::DisPol1 || K == MaskMember::DisPol2;
    constexpr bool mwsw = K == MaskMember::Mwsw1 || K == MaskMember::Mwsw2;
    const int32_t ext = jt.jt_ext_count;
    const int32_t step = tableStep(jt);
    const uint16_t* base = js.jump_table + static_cast<size_t>(m) * R * 256;
    if constexpr (R == 1 && K == MaskMember::Normal) {
        if (count > 0 && maskByByteMap(base, src, count, dst)) {
            return;
        }
    }
    const uint16_t* extSet = K == MaskMember::Pol1 ? js.ext1 : js.ext2;
    const uint8_t* pattern = nullptr;
    int32_t q = 0;
    if constexpr (dispol) {
        pattern = K == MaskMember::DisPol1 ? patternBlock(js.set1, js.set1_size, js)
                                           : patternBlock(js.set1_inv, js.set1_size, js);
        q = wrap(start / R + (K == MaskMember::DisPol1 ? js.read_pos1 : js.read_pos2), 64);
    } else if constexpr (mwsw) {
        pattern = K == MaskMember::Mwsw1 ? patternBlock(js.set2, js.set2_size, js)
                                         : patternBlock(js.set2_inv, js.set2_size, js);
        q = wrap(start / R, 64);
    }
    // Output byte j is the high byte of group j ORed with what group j - 1 pushed out; the
    // pushed-out byte is carried in a register rather than read back from the destination.
    uint8_t carry = 0;
    int32_t ext_j = 0;
    int32_t j = 0;
#if defined(__x86_64__)
    if constexpr (R == 2 && K == MaskMember::Normal) {
        if (pd::HasVector256()) {
            j = maskPairsByNibbles256(base, src, count, dst, carry);
        }
    }
#endif
    for (; j * R < count; ++j) {
        const uint16_t* table = base;
        if constexpr (pol) {
            // Without extension tables a POL nozzle prints with the pass mask alone.
            if (ext > 0) {
                table = extSet + static_cast<size_t>(ext_j) * step + static_cast<size_t>(m) * R * 256;
                ext_j = ext_j + 1 == ext ? 0 : ext_j + 1;
            }
        }
        uint32_t e = 0;
        const uint8_t* s = src + j * R;
        for (int r = 0; r < R; ++r) {
            e |= table[r * 256 + s[r]];
        }
        uint8_t hi = static_cast<uint8_t>(e >> 8);
        uint8_t lo = static_cast<uint8_t>(e);
        if constexpr (dispol || mwsw) {
            if (pattern != nullptr) {
                hi &= pattern[q];
                q = q + 1 == 64 ? 0 : q + 1;
                lo &= pattern[q];
            } else {
                hi = lo = 0;
            }
        }
        dst[j] = static_cast<uint8_t>(carry | hi);
        carry = lo;
    }
    dst[j] = carry;
}

template <int N>
void mergeRaster(const uint8_t* const* sources, int32_t, int32_t count, const ICM_JUMP_STATE& js,
                 const RSC_ICM_DATA&, uint8_t* dst) {
    const uint16_t* table = js.jump_table;
    dst[0] = 0;
    for (int32_t j = 0; j < count; ++j) {
        uint8_t x = sources[0][j];
        for (int k = 1; k < N; ++k) {
            x = static_cast<uint8_t>(x | sources[k][j]);
        }
        const uint16_t e = table[x];
        dst[j] = static_cast<uint8_t>(dst[j] | (e >> 8));
        dst[j + 1] = static_cast<uint8_t>(e);
    }
}

template <int R>
constexpr MaskRoutine kFamily[kMaskMembers] = {
    maskRaster<R, MaskMember::Normal>,  maskRaster<R, MaskMember::Pol1>,
    maskRaster<R, MaskMember::Pol2>,    maskRaster<R, MaskMember::DisPol1>,
    maskRaster<R, MaskMember::DisPol2>, maskRaster<R, MaskMember::Mwsw1>,
    maskRaster<R, MaskMember::Mwsw2>};

uint64_t rotateRight(uint64_t w, int32_t n) { return std::rotr(w, n & 63); }

void writeWord(uint64_t w, uint8_t* pattern, uint8_t* inverted) { StoreMaskWord(w, pattern, inverted); }

RcgCode allocSet(int32_t rows, int32_t size, uint8_t** patterns, uint8_t** inverted, const Host& host) {
    const size_t bytes = static_cast<size_t>(rows) * static_cast<size_t>(size);
    *patterns = host.alloc<uint8_t>(bytes);
    *inverted = host.alloc<uint8_t>(bytes);
    return *patterns != nullptr && *inverted != nullptr ? RcgCode::Ok : RcgCode::NoMemoryPattern;
}

} // namespace

MaskRoutine ICM_MaskingRoutine(int32_t repeat, MaskMember member) {
    const int k = static_cast<int>(member);
    switch (repeat) {
    case 2: return kFamily<2>[k];
    case 4: return kFamily<4>[k];
    case 8: return kFamily<8>[k];
    case 16: return kFamily<16>[k];
    default: return kFamily<1>[k];
    }
}

MergeRoutine ICM_MergeRoutine(int32_t sources) {
    switch (sources) {
    case 2: return mergeRaster<2>;
    case 3: return mergeRaster<3>;
    default: return mergeRaster<1>;
    }
}

void ICM_Set_Mask_info(ICM_JUMP_STATE& js, MaskRoutine slots[7], const RSC_ICM_DATA& icm) {
    js.repeat = static_cast<int16_t>(icm.h_resolution / icm.jt_mask_resolution);
    for (int i = 0; i < 7; ++i) {
        slots[i] = nullptr;
    }
    slots[0] = ICM_MaskingRoutine(js.repeat, MaskMember::Normal);
    slots[1] = ICM_MaskingRoutine(js.repeat, MaskMember::Pol1);
    slots[2] = ICM_MaskingRoutine(js.repeat, MaskMember::Pol2);
    if (icm.mask_kind != 0) {
        slots[3] = ICM_MaskingRoutine(js.repeat, MaskMember::DisPol1);
        slots[4] = ICM_MaskingRoutine(js.repeat, MaskMember::DisPol2);
    }
    if (icm.mwsw != 0) {
        slots[5] = ICM_MaskingRoutine(js.repeat, MaskMember::Mwsw1);
        slots[6] = ICM_MaskingRoutine(js.repeat, MaskMember::Mwsw2);
    }
}

RcgCode ICM_Alloc_Jumptable(ICM_JUMP_STATE& js, const RSC_ICM_DATA& icm, const Host& host) {
    const size_t bytes = (2 * static_cast<size_t>(icm.jt_ext_count) + 1) * icm.jt_table_bytes;
    js.jump_table = host.alloc<uint16_t>((bytes + 1) / 2);
    return js.jump_table != nullptr ? RcgCode::Ok : RcgCode::NoMemoryJumpTable;
}

void ICM_Make_jumptable(const RSC_ICM_DATA& jt, int32_t bits_per_dot, uint16_t k, int32_t p,
                        const ICM_JUMP_STATE& js, uint16_t* dest) {
    const int32_t R = js.repeat;
    for (int32_t i = 0; i < jt.jt_phases; ++i) {
        int32_t f = i;
        int32_t s = 0;
        if (p != 0) {
            f = (i + p) % jt.jt_phases;
            s = bits_per_dot * (p / R + (i < p % R ? 1 : 0));
        }
        for (int32_t r = 0; r < R; ++r) {
            const uint16_t* from = reinterpret_cast<const uint16_t*>(jt.jt_table) + (f * R + r) * 256;
            uint16_t* to = dest + (i * R + r) * 256;
            for (int32_t x = 0; x < 256; ++x) {
                to[x] = static_cast<uint16_t>((from[x] & k) >> s);
            }
        }
    }
}

void ICM_Make_jumptable_area(const RSC_ICM_DATA& jt, int32_t phase, int32_t bits_per_dot,
                             ICM_JUMP_STATE& js) {
    const int32_t step = tableStep(jt);
    ICM_Make_jumptable(jt, bits_per_dot, 0xFFFF, phase, js, js.jump_table);
    js.ext1 = js.jump_table + step;
    js.ext2 = js.ext1 + static_cast<size_t>(jt.jt_ext_count) * step;
    for (int32_t j = 0; j < jt.jt_ext_count; ++j) {
        const uint8_t low = static_cast<uint8_t>(jt.jt_ext_table[j]);
        ICM_Make_jumptable(jt, bits_per_dot, static_cast<uint16_t>(low << 8), phase, js,
                           js.ext1 + static_cast<size_t>(j) * step);
        ICM_Make_jumptable(jt, bits_per_dot, static_cast<uint16_t>((~low & 0xFF) << 8), phase, js,
                           js.ext2 + static_cast<size_t>(j) * step);
    }
}

RcgCode ICM_Alloc_GradDisPOLMaskPattern(int32_t rows, int32_t count, const int16_t* values,
                                        int32_t* size, uint8_t** patterns, uint8_t** inverted,
                                        const RSC_ICM_DATA& icm, const Host& host) {
    *size = count * 64;
    if (rows <= 0 || count <= 0) {
        return RcgCode::Ok;
    }
    if (RcgCode c = allocSet(rows, *size, patterns, inverted, host); c != RcgCode::Ok) {
        return c;
    }
    const int32_t M = icm.mask_kind == 1 ? 1 : 2;
    const uint8_t* seq = icm.mask_kind == 1 ? icm.shift1_seq : icm.shift2_seq;
    const int32_t seqLen = icm.mask_kind == 1 ? icm.shift1_len : icm.shift2_len;
    for (int32_t y = 0; y < rows; ++y) {
        const int32_t c = static_cast<int8_t>(icm.color_shift[y]);
        int32_t h = 0;
        uint8_t* out = *patterns + static_cast<size_t>(y) * *size;
        uint8_t* inv = *inverted + static_cast<size_t>(y) * *size;
        for (int32_t v = 0; v < count; ++v) {
            const int32_t word = values[v];
            // A value naming a pattern the resource lacks gives an empty mask.
            uint64_t w = 0;
            if (word >= 0 && 2 * word + 1 < icm.grad_pattern_count) {
                w = (uint64_t{icm.grad_patterns[2 * word]} << 32) | icm.grad_patterns[2 * word + 1];
            }
            for (int b = 0; b < 8; ++b) {
                if (h >= seqLen) {
                    h = 0;
                }
                const int32_t shift = seqLen > 0 ? static_cast<int8_t>(seq[h]) : 0;
                w = rotateRight(w, wrap((shift + c) * M, 64));
                writeWord(w, out, inv);
                out += 8;
                inv += 8;
                ++h;
            }
            ++h;
        }
    }
    return RcgCode::Ok;
}

RcgCode ICM_Alloc_DisPOLMaskPattern(int32_t count, int32_t* size, uint8_t** patterns,
                                    uint8_t** inverted, const RSC_ICM_DATA& icm, const Host& host) {
    *size = count * 64;
    if (count <= 0) {
        return RcgCode::Ok;
    }
    if (RcgCode c = allocSet(1, *size, patterns, inverted, host); c != RcgCode::Ok) {
        return c;
    }
    const bool one = icm.bits_per_dot == 1;
    const uint32_t* words = one ? icm.dispol1_pattern : icm.dispol2_pattern;
    const int32_t wordCount = one ? icm.dispol1_count : icm.dispol2_count;
    const uint8_t* seq = one ? icm.shift1_seq : icm.shift2_seq;
    const int32_t seqLen = one ? icm.shift1_len : icm.shift2_len;
    uint64_t w = wordCount >= 2 ? (uint64_t{words[0]} << 32) | words[1] : 0;
    int32_t h = 0;
    uint8_t* out = *patterns;
    uint8_t* inv = *inverted;
    for (int32_t block = 0; block < count * 8; ++block) {
        if (h >= seqLen) {
            h = 0;
        }
        const int32_t shift = seqLen > 0 ? static_cast<int8_t>(seq[h]) : 0;
        w = rotateRight(w, wrap(icm.bits_per_dot * shift, 64));
        writeWord(w, out, inv);
        out += 8;
        inv += 8;
        ++h;
    }
    return RcgCode::Ok;
}

int16_t ICM_Get_DisPOLMask_ReadPosition(const RSC_ICM_DATA& icm, int32_t rank, int32_t t) {
    if (icm.mask_option == 0 || icm.dispol_read_start_len <= 0 || icm.dispol_read_seq_len <= 0) {
        return 0;
    }
    const int32_t k = rank < icm.dispol_read_start_len - 1 ? rank : icm.dispol_read_start_len - 1;
    const int32_t i = wrap(static_cast<int8_t>(icm.dispol_read_start[k < 0 ? 0 : k]) + t,
                           icm.dispol_read_seq_len);
    return static_cast<int16_t>((static_cast<int8_t>(icm.dispol_read_seq[i]) % 16) * 4);
}

} // namespace hl::rcg
