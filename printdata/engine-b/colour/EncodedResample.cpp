#include "engine-b/colour/EncodedResample.h"

#include "engine-b/colour/CmInternal.h"

#include <algorithm>
#include <utility>

namespace hl::genB {

using namespace cm_detail;

namespace {

constexpr uint32_t kTop = 8160;

struct Work {
    uint32_t D[256];
    uint32_t E[256];
    uint32_t S[256];
};

// 128 x linear value -> output code. Indexes past the table (gains that lift the top above
// 65,280) use its last entry.
uint8_t encode(const Work& w, uint64_t Q) {
    const uint64_t i = std::min<uint64_t>(Q >> 15, 255);
    const uint64_t f = (Q >> 7) & 255;
    const uint64_t code = w.E[i] + ((f * w.S[i]) >> 8);
    return static_cast<uint8_t>(std::min<uint64_t>((code + 16) >> 5, 255));
}

} // namespace

uint32_t dbg_gamma_decode_core(uint32_t a, uint32_t b, uint32_t c) {
    const uint32_t rest = kTop - c;
    const uint32_t den = (b * kTop) / 100 + (((a - b) * rest) / 100) * rest / kTop;
    return den == 0 ? 0 : c * 65280u / den;
}

int enc_dec_lut_rebuild(uint8_t* out, const LUT_STRUCT* lut, const INP_COLOR_GRID_STRUCT_tag* grid,
                        const int32_t* levels) {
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
    void* h = nullptr;
    Work* w = nullptr;
    int r = allocBlock(&h, &w, sizeof(Work));
    if (r != 0) {
        return r;
    }
    auto done = [&](int code) {
        const int rr = releaseBlock(&h, &w);
        return code != 0 ? code : rr;
    };
    const uint32_t ua = uint32_t(a), ub = uint32_t(b);
    for (uint32_t k = 0; k < 256; ++k) {
        w->D[k] = dbg_gamma_decode_core(ua, ub, 32 * k);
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

    const uint8_t* old = grid->data;
    auto at = [&](int32_t i1, int32_t i2, int32_t i3) {
        i1 = std::min(i1, n - 1), i2 = std::min(i2, n - 1), i3 = std::min(i3, n - 1);
        return old + ((size_t(n) * i1 + i2) * n + i3) * size_t(ch);
    };
    // Old cell and fraction of each new grid level, once per table.
    int32_t cellOf[64], fractionOf[64];
    for (int32_t m = 0; m < 64; ++m) {
        cellOf[m] = grid->cell[levels[m]];
        fractionOf[m] = grid->fraction[levels[m]];
    }
    uint8_t* dst = out;
    for (int32_t x = 0; x < 64; ++x) {
        for (int32_t y = 0; y < 64; ++y) {
            for (int32_t z = 0; z < 64; ++z, dst += ch) {
                const int32_t idx[3] = {cellOf[x], cellOf[y], cellOf[z]};
                const int32_t f[3] = {fractionOf[x], fractionOf[y], fractionOf[z]};
                // Axes by falling fraction, equal fractions in axis order: a stable three-element
                // sorting network (swaps only on strictly larger), with no allocation per node.
                int order[3] = {0, 1, 2};
                const auto sortPair = [&](int a, int b) {
                    if (f[order[b]] > f[order[a]]) {
                        std::swap(order[a], order[b]);
                    }
                };
                sortPair(0, 1);
                sortPair(1, 2);
                sortPair(0, 1);
                const int32_t wts[4] = {128 - f[order[0]], f[order[0]] - f[order[1]],
                                        f[order[1]] - f[order[2]], f[order[2]]};
                const uint8_t* corner[4];
                int32_t cur[3] = {idx[0], idx[1], idx[2]};
                corner[0] = at(cur[0], cur[1], cur[2]);
                for (int s = 0; s < 3; ++s) {
                    ++cur[order[s]];
                    corner[s + 1] = at(cur[0], cur[1], cur[2]);
                }
                for (int32_t o = 0; o < ch; ++o) {
                    uint64_t Q = 0;
                    for (int s = 0; s < 4; ++s) {
                        if (wts[s] != 0) {
                            Q += uint64_t(wts[s]) * w->D[corner[s][o]];
                        }
                    }
                    dst[o] = encode(*w, Q);
                }
                if (ch > 5) {
                    for (int o : {0, 2, 5}) {
                        if (dst[o] == 1) {
                            dst[o] = 0;
                        }
                    }
                }
            }
        }
    }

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
