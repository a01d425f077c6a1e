// Re-sampling of an encoded colour table: the old nodes that some new node's corners read are
// decoded once, each new node is interpolated from its four corners, and encoded through a table
// of every code. The first axis's 64 levels are independent slabs, shared among threads on
// request; the slabs of up to eight channels have a 256-bit vector form.
#include "engine-b/colour/EncodedResample.h"

#include "engine-b/colour/CmInternal.h"
#include "engine-b/kernels/CellBlock.h"
#include "foundation/WorkerPool.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define HL_RESAMPLE_VECTOR 1
#include <immintrin.h>
#endif

namespace hl::genB {

using namespace cm_detail;

namespace {

constexpr uint32_t kTop = 8160;
// encode reads 128 x linear value >> 7 only, and above this index every value is past the
// curve's last step.
constexpr uint32_t kCodes = 65536;
// Threads one re-sampling uses at most.
constexpr int32_t kMaxThreads = 16;

// Followed in the same block by the decoded old nodes (Plan::decoded).
struct Work {
    uint32_t D[256];
    uint32_t E[256];
    uint32_t S[256];
    uint8_t code[kCodes]; // encode by 128 x linear value >> 7
};

// 128 x linear value -> output code. Indexes past the table (gains that lift the top above
// 65,280) use its last entry.
uint8_t encode(const Work& w, uint64_t Q) {
    const uint64_t i = std::min<uint64_t>(Q >> 15, 255);
    const uint64_t f = (Q >> 7) & 255;
    const uint64_t code = w.E[i] + ((f * w.S[i]) >> 8);
    return static_cast<uint8_t>(std::min<uint64_t>((code + 16) >> 5, 255));
}

// What every slab reads: the decoded old nodes (u per axis, ch words each, first axis slowest),
// the codes (Work::code), and on each axis each new level's old cell and step to the next node
// (0 where the fraction is 0), as word offsets, and its fraction.
struct Plan {
    const uint32_t* decoded;
    const uint8_t* code;
    size_t ch;
    size_t at[3][64];
    size_t step[3][64];
    uint32_t fraction[64];
};

// The new nodes (x, y, z) of one x and y: their corners' offset and steps in Plan::decoded, and
// the fractions on the first two axes.
struct NodeRow {
    size_t at, stepX, stepY;
    uint32_t fx, fy;
};

inline NodeRow rowOf(const Plan& p, int32_t x, int32_t y) {
    return {p.at[0][x] + p.at[1][y], p.step[0][x], p.step[1][y], p.fraction[x], p.fraction[y]};
}

// The four corners of a new node (word offsets into Plan::decoded), stepped along the axes by
// falling fraction (equal fractions in axis order), and their weights in 1/128.
struct NodeCorners {
    size_t at[4];
    uint32_t weight[4];
};

inline NodeCorners cornersOf(const Plan& p, const NodeRow& r, int32_t z) {
    const size_t stepZ = p.step[2][z];
    const uint32_t fx = r.fx, fy = r.fy, fz = p.fraction[z];
    // The first step is along the largest fraction, the last along the smallest; of equal
    // fractions the first axis steps first.
    const size_t first = fx >= fy && fx >= fz ? r.stepX : fy >= fz ? r.stepY : stepZ;
    const size_t last = fz <= fx && fz <= fy ? stepZ : fy <= fx ? r.stepY : r.stepX;
    const uint32_t high = std::max({fx, fy, fz}), low = std::min({fx, fy, fz});
    const uint32_t middle = fx + fy + fz - high - low;
    const size_t at = r.at + p.at[2][z], far = at + r.stepX + r.stepY + stepZ;
    return {{at, at + first, far - last, far}, {128 - high, high - middle, middle - low, low}};
}

// Codes 1 become 0 on channels 0, 2 and 5 (of a table with more than five channels).
inline void dropCodeOne(uint8_t* dst) {
    for (size_t o : {0, 2, 5}) {
        if (dst[o] == 1) {
            dst[o] = 0;
        }
    }
}

// The slab of first-axis level x for any processor and channel count. Acc holds 128 x a
// decoded value; Clear: code 1 becomes 0 on channels 0, 2 and 5 (tables of six channels or more).
template <typename Acc, bool Clear>
void resampleSlabBase(const Plan& p, int32_t x, uint8_t* out) {
    const size_t ch = p.ch;
    uint8_t* dst = out + size_t(x) * 64 * 64 * ch;
    for (int32_t y = 0; y < 64; ++y) {
        const NodeRow r = rowOf(p, x, y);
        for (int32_t z = 0; z < 64; ++z, dst += ch) {
            const NodeCorners node = cornersOf(p, r, z);
            const uint32_t* c0 = p.decoded + node.at[0];
            const uint32_t* c1 = p.decoded + node.at[1];
            const uint32_t* c2 = p.decoded + node.at[2];
            const uint32_t* c3 = p.decoded + node.at[3];
            const Acc w0 = node.weight[0], w1 = node.weight[1], w2 = node.weight[2],
                      w3 = node.weight[3];
            for (size_t o = 0; o < ch; ++o) {
                const Acc q = w0 * c0[o] + w1 * c1[o] + w2 * c2[o] + w3 * c3[o];
                dst[o] = p.code[std::min<Acc>(q >> 7, kCodes - 1)];
            }
            if constexpr (Clear) {
                dropCodeOne(dst);
            }
        }
    }
}

// Decodes `count` old codes.
void decodeRun(const uint32_t* D, const uint8_t* src, size_t count, uint32_t* dst) {
    for (size_t i = 0; i < count; ++i) {
        dst[i] = D[src[i]];
    }
}

#ifdef HL_RESAMPLE_VECTOR
#define HL_VECTOR_INLINE __attribute__((target("avx2"), always_inline)) inline

// A corner's Ch words (1 to 8; the lanes past them read nothing and hold 0) times its weight.
template <int Ch>
HL_VECTOR_INLINE __m256i weighed(const uint32_t* c, uint32_t weight) {
    const __m256i words =
        Ch == 8
            ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c))
            : _mm256_maskload_epi32(reinterpret_cast<const int*>(c),
                                    _mm256_cmpgt_epi32(_mm256_set1_epi32(Ch),
                                                       _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)));
    return _mm256_mullo_epi32(words, _mm256_set1_epi32(int(weight)));
}

// The slab of Ch channels (1 to 8): the four corners' words weighed and summed eight lanes at a
// time (128 x the largest decoded value fits 32 bits), then the codes looked up one by one and
// stored together; Clear as resampleSlabBase's.
template <int Ch, bool Clear>
__attribute__((target("avx2"))) void resampleSlabVector(const Plan& p, int32_t x, uint8_t* out) {
    const __m256i last = _mm256_set1_epi32(kCodes - 1);
    const uint8_t* const code = p.code;
    alignas(32) uint32_t at[8];
    uint8_t* dst = out + size_t(x) * 64 * 64 * Ch;
    for (int32_t y = 0; y < 64; ++y) {
        const NodeRow r = rowOf(p, x, y);
        for (int32_t z = 0; z < 64; ++z, dst += Ch) {
            const NodeCorners node = cornersOf(p, r, z);
            const __m256i q = _mm256_add_epi32(
                _mm256_add_epi32(weighed<Ch>(p.decoded + node.at[0], node.weight[0]),
                                 weighed<Ch>(p.decoded + node.at[1], node.weight[1])),
                _mm256_add_epi32(weighed<Ch>(p.decoded + node.at[2], node.weight[2]),
                                 weighed<Ch>(p.decoded + node.at[3], node.weight[3])));
            _mm256_store_si256(reinterpret_cast<__m256i*>(at),
                               _mm256_min_epu32(_mm256_srli_epi32(q, 7), last));
            uint64_t codes = 0;
#pragma GCC unroll 8
            for (size_t o = 0; o < size_t(Ch); ++o) {
                uint64_t c = code[at[o]];
                c = Clear && Ch > 5 && (o == 0 || o == 2 || o == 5) && c == 1 ? 0 : c;
                codes |= c << (8 * o);
            }
            std::memcpy(dst, &codes, Ch); // little-endian: channel 0 first
        }
    }
}

#undef HL_VECTOR_INLINE
#endif

using SlabFn = void (*)(const Plan& p, int32_t x, uint8_t* out);

} // namespace

uint32_t dbg_gamma_decode_core(uint32_t a, uint32_t b, uint32_t c) {
    const uint32_t rest = kTop - c;
    const uint32_t den = (b * kTop) / 100 + (((a - b) * rest) / 100) * rest / kTop;
    return den == 0 ? 0 : c * 65280u / den;
}

int enc_dec_lut_rebuild(uint8_t* out, const LUT_STRUCT* lut, const INP_COLOR_GRID_STRUCT_tag* grid,
                        const int32_t* levels, int32_t threads, ResampleForm form,
                        WorkerPool& pool, CodeOneRule codeOne) {
    if (out == nullptr || lut == nullptr || grid == nullptr || levels == nullptr ||
        grid->data == nullptr) {
        return kStatusBadResource;
    }
    const int32_t a = lut->gamma_a, b = lut->gamma_b;
    // b >= 1 keeps the divisor positive; a - b <= 6000 keeps the curve within 32 bits.
    if (a < b || b < 1 || a - b > 6000 || lut->outputs != grid->channels) {
        return kStatusBadResource;
    }
    const int32_t n = grid->points, ch = grid->channels;
    if (n < 1 || n > 256 || ch < 1 || ch > 16) {
        return kStatusBadResource;
    }
    for (int32_t m = 0; m < 64; ++m) {
        if (levels[m] < 0 || levels[m] > 255) {
            return kStatusBadResource;
        }
    }
    for (int32_t L = 0; L < 256; ++L) {
        const int32_t c = grid->cell[L], f = grid->fraction[L];
        if (c < 0 || f < 0 || f > 128 || c + (f > 0 ? 1 : 0) > n - 1) {
            return kStatusBadResource;
        }
    }
    const GRAY16_REC* g = lut->gray16;
    if (g != nullptr && (g->kind != 8 || g->table == nullptr)) {
        return kStatusBadResource;
    }
    // Each level's old cell and fraction. Only the old nodes some corner reads are decoded: a
    // zero fraction gives every corner past its step the weight 0, so that step may stay put.
    int32_t cellOf[64], fractionOf[64];
    bool used[256] = {};
    for (int32_t m = 0; m < 64; ++m) {
        cellOf[m] = grid->cell[levels[m]];
        fractionOf[m] = grid->fraction[levels[m]];
        used[cellOf[m]] = true;
        used[cellOf[m] + (fractionOf[m] > 0 ? 1 : 0)] = true;
    }
    int32_t nodeAt[256], rankOf[256];
    size_t u = 0;
    for (int32_t i = 0; i < n; ++i) {
        rankOf[i] = int32_t(u);
        if (used[i]) {
            nodeAt[u++] = i;
        }
    }

    void* h = nullptr;
    Work* w = nullptr;
    const size_t decodedWords = u * u * u * size_t(ch);
    int r = allocBlock(&h, &w, sizeof(Work) + decodedWords * sizeof(uint32_t), false);
    if (r != 0) {
        return r;
    }
    auto done = [&](int code) {
        const int rr = releaseBlock(&h, &w);
        return code != 0 ? code : rr;
    };
    const uint32_t ua = uint32_t(a), ub = uint32_t(b);
    uint32_t largest = 0;
    for (uint32_t k = 0; k < 256; ++k) {
        w->D[k] = dbg_gamma_decode_core(ua, ub, 32 * k);
        largest = std::max(largest, w->D[k]);
    }
    const uint32_t top = dbg_gamma_decode_core(ua, ub, kTop);
    uint32_t c = 0;
    for (uint32_t v = 0; v < 256; ++v) {
        const uint32_t target = std::min(256 * v, top);
        uint32_t steps = 0;
        while ((c == 0 ? 0 : dbg_gamma_decode_core(ua, ub, c)) < target) {
            ++c;
            if (++steps > kTop || c > kTop) {
                return done(kStatusBadResource);
            }
        }
        w->E[v] = c;
    }
    for (int v = 0; v < 255; ++v) {
        w->S[v] = w->E[v + 1] - w->E[v];
    }
    w->S[255] = 0;
    // encode of every index (no code exceeds 255 as E stays within kTop).
    for (uint32_t i = 0; i < 256; ++i) {
        for (uint32_t f = 0; f < 256; ++f) {
            w->code[i * 256 + f] = uint8_t((w->E[i] + 16 + ((f * w->S[i]) >> 8)) >> 5);
        }
    }

    Plan plan;
    plan.decoded = reinterpret_cast<const uint32_t*>(w + 1);
    plan.code = w->code;
    plan.ch = size_t(ch);
    for (int32_t m = 0; m < 64; ++m) {
        const size_t stride[3] = {u * u * size_t(ch), u * size_t(ch), size_t(ch)};
        for (int axis = 0; axis < 3; ++axis) {
            plan.at[axis][m] = size_t(rankOf[cellOf[m]]) * stride[axis];
            plan.step[axis][m] = fractionOf[m] > 0 ? stride[axis] : 0;
        }
        plan.fraction[m] = uint32_t(fractionOf[m]);
    }
    // 128 x the largest decoded value fits 32 bits unless the gains are far out of range.
    const bool narrow = largest <= UINT32_MAX / 128;
    const bool clear = codeOne == CodeOneRule::WideTables && ch > 5;
    static constexpr SlabFn kBase[2][2] = {
        {resampleSlabBase<uint64_t, false>, resampleSlabBase<uint64_t, true>},
        {resampleSlabBase<uint32_t, false>, resampleSlabBase<uint32_t, true>}};
    SlabFn slab = kBase[narrow][clear];
#ifdef HL_RESAMPLE_VECTOR
    if (form == ResampleForm::Vector && kern::hasVector256()) {
        static constexpr SlabFn kVector[2][8] = {
            {resampleSlabVector<1, false>, resampleSlabVector<2, false>,
             resampleSlabVector<3, false>, resampleSlabVector<4, false>,
             resampleSlabVector<5, false>, resampleSlabVector<6, false>,
             resampleSlabVector<7, false>, resampleSlabVector<8, false>},
            {resampleSlabVector<1, true>, resampleSlabVector<2, true>, resampleSlabVector<3, true>,
             resampleSlabVector<4, true>, resampleSlabVector<5, true>, resampleSlabVector<6, true>,
             resampleSlabVector<7, true>, resampleSlabVector<8, true>}};
        slab = narrow && ch <= 8 ? kVector[clear][ch - 1] : slab;
    }
#endif
    // Plane i1 of the decoded nodes; a row of nodes that are all used is one run of codes.
    uint32_t* const decoded = reinterpret_cast<uint32_t*>(w + 1);
    const int32_t shared = std::min(threads, kMaxThreads);
    pool.forEach(int32_t(u), shared, [&](int32_t i1) {
        uint32_t* dst = decoded + size_t(i1) * u * u * size_t(ch);
        for (size_t i2 = 0; i2 < u; ++i2) {
            const uint8_t* row =
                grid->data + (size_t(nodeAt[i1]) * n + size_t(nodeAt[i2])) * size_t(n) * size_t(ch);
            if (u == size_t(n)) {
                decodeRun(w->D, row, u * size_t(ch), dst);
                dst += u * size_t(ch);
                continue;
            }
            for (size_t i3 = 0; i3 < u; ++i3, dst += ch) {
                decodeRun(w->D, row + size_t(nodeAt[i3]) * size_t(ch), size_t(ch), dst);
            }
        }
    });
    pool.forEach(64, shared, [&](int32_t x) { slab(plan, x, out); });

    if (g != nullptr) {
        const int32_t gch = std::min(g->channels, ch);
        for (int32_t m = 0; m < 64; ++m) {
            const int32_t Lv = levels[m];
            int32_t e1 = -1;
            for (int32_t p = 0; p < g->points; ++p) {
                if (g->axis[p] >= Lv) {
                    e1 = p;
                    break;
                }
            }
            // A level above the list, or below its first entry, keeps the interpolated value.
            if (e1 < 0 || (g->axis[e1] != Lv && e1 == 0)) {
                continue;
            }
            uint8_t* point = out + ((size_t(m) * 64 + m) * 64 + m) * size_t(ch);
            const uint16_t* row1 = g->table + size_t(e1) * g->channels;
            if (g->axis[e1] == Lv) {
                for (int32_t o = 0; o < gch; ++o) {
                    point[o] = uint8_t(row1[o] & 0xFF);
                }
                continue;
            }
            const uint16_t* row0 = row1 - g->channels;
            const uint32_t l1 = g->axis[e1], l0 = g->axis[e1 - 1];
            for (int32_t o = 0; o < gch; ++o) {
                const uint64_t value = (uint64_t(w->D[row0[o] & 0xFF]) * (l1 - uint32_t(Lv)) +
                                        uint64_t(w->D[row1[o] & 0xFF]) * (uint32_t(Lv) - l0)) /
                                       (l1 - l0);
                point[o] = encode(*w, value * 128);
            }
        }
    }
    return done(0);
}

} // namespace hl::genB
