// Source profile (an RGB-to-RGB ICC subset) and the fold of it into the main LUT.
#include "engine-b/colour/CmInternal.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <vector>

namespace hl::genB {

using namespace cm_detail;

namespace {

// Reads an RGB source profile into cm->src and merges it into the main LUT, so that one lookup
// does the work of both. cmSetSourceProfile has to come first and fills the profile's grid, axis
// positions and gray flags. rebuild_dual_lut then sends every LUT node through the profile grid
// and on through a saved copy of the old LUT, interpolating in decoded values.
// dlp_grid_to_rebuild_grid_position leaves the LUT data alone and derives just the 32 rebuilt
// positions, which rebuild_dual_lut also does as its last step. Both reduce the profile's
// positions from 16 to 8 bits, so a further run needs a newly read profile.
constexpr uint32_t kTop = 8160; // 255 x 32

// `dec` turns an 8-bit code into its linear value. `first` and `slope` go the other way:
// `first[k]` is the lowest code, in 1/32 steps, that decodes to at least k * 256, and `slope[k]`
// is the distance to the next entry. On the straight line dec[v] is 256 * v, first[k] is 32 * k
// and the slope is 32.
struct EncDec {
    uint32_t dec[256];
    uint32_t first[256];
    uint32_t slope[256];
};

// Decode and encode tables of the main LUT's value encoding. Tables that carry no encoding
// (encoding information a other than 1) use the straight line of gains 100 and 100.
int buildEncDec(const LUT_STRUCT* lut, EncDec& t) {
    uint32_t a = 100, b = 100;
    if (lut->encode_info[0] == 1) {
        // b >= 1 keeps the divisor positive; a - b <= 6000 keeps it within 32 bits.
        if (lut->gamma_b < 1 || lut->gamma_a < lut->gamma_b || lut->gamma_a - lut->gamma_b > 6000) {
            return kStatusBadResource;
        }
        a = uint32_t(lut->gamma_a);
        b = uint32_t(lut->gamma_b);
    }
    for (uint32_t v = 0; v < 256; ++v) {
        t.dec[v] = cmm_dbg_gamma_decode_core(a, b, 32 * v);
    }
    const uint32_t top = cmm_dbg_gamma_decode_core(a, b, kTop);
    uint32_t i = 0;
    for (uint32_t k = 0; k < 256; ++k) {
        // A gain b above 100 brings `top` below 65280. Without the cap, the search would have no
        // code that reaches the higher targets.
        const uint32_t target = std::min(k * 256, top);
        // i is not reset between targets. Decoded values never fall as the code rises, so one
        // upward pass serves all 256 entries.
        while (cmm_dbg_gamma_decode_core(a, b, i) < target) {
            if (++i > kTop) {
                return kStatusBadArgument;
            }
        }
        t.first[k] = i;
    }
    for (int k = 0; k < 255; ++k) {
        t.slope[k] = t.first[k + 1] - t.first[k];
    }
    // The last entry has no successor. A zero slope makes encodeJ ignore the fraction there, which
    // also covers an index it has cut to 255.
    t.slope[255] = 0;
    return 0;
}

// J is a linear value times 8, so J / 2048 is the table index and the next eight bits are the
// fraction. Adding 16 before the division by 32 rounds. On the straight line, J = 263168 gives
// index 128, fraction 128 and code 4128, which encodes to 129.
uint8_t encodeJ(const EncDec& t, uint64_t J) {
    uint64_t idx = J / 2048;
    if (idx > 255) {
        idx = 255;
    }
    const uint64_t frac = (J >> 3) % 256;
    const uint64_t code = (frac * t.slope[idx]) / 256 + t.first[idx] + 16;
    const uint64_t v = code / 32;
    return static_cast<uint8_t>(v > 255 ? 255 : v);
}

// Profile grid node (i, j, k), channel c.
inline uint32_t node(const SOURCE_PROFILE_INFO& s, int32_t i, int32_t j, int32_t k, int c) {
    // points_r serves as the size of all three axes, so the grid has to be a cube. Blue runs
    // fastest and red slowest.
    const size_t n = size_t(s.points_r);
    return s.grid[((size_t(i) * n + size_t(j)) * n + size_t(k)) * 3 + size_t(c)];
}

// Trilinear interpolation of the profile grid at 16-bit positions, exact and rounded.
void trilinear(const SOURCE_PROFILE_INFO& s, const uint32_t pos[3], uint16_t out[3]) {
    const int32_t* tables[3] = {s.pos_r, s.pos_g, s.pos_b};
    const int32_t counts[3] = {s.points_r, s.points_g, s.points_b};
    int32_t cell[3];
    uint32_t off[3], wid[3];
    for (int ax = 0; ax < 3; ++ax) {
        // cellOf gives the index of the cell's upper position, so the lower one is at cell - 1.
        cell[ax] = cellOf(tables[ax], counts[ax], int32_t(pos[ax]));
        off[ax] = pos[ax] - uint32_t(tables[ax][cell[ax] - 1]);
        wid[ax] = uint32_t(tables[ax][cell[ax]] - tables[ax][cell[ax] - 1]);
        reduce(&off[ax], &wid[ax]);
        // `reduce` leaves its arguments alone when the offset is 0. A width of 1 then gives the
        // lower node weight 1 and the upper node weight 0, and keeps the denominator small.
        if (off[ax] == 0) {
            wid[ax] = 1;
        }
    }
    const unsigned __int128 den = (unsigned __int128)wid[0] * wid[1] * wid[2];
    for (int c = 0; c < 3; ++c) {
        unsigned __int128 sum = 0;
        for (int corner = 0; corner < 8; ++corner) {
            unsigned __int128 w = 1;
            int32_t idx[3];
            for (int ax = 0; ax < 3; ++ax) {
                // Bit 2 of `corner` selects the upper red node, bit 1 the upper green and bit 0
                // the upper blue.
                const bool hi = (corner >> (2 - ax)) & 1;
                w *= hi ? off[ax] : wid[ax] - off[ax];
                idx[ax] = cell[ax] - 1 + (hi ? 1 : 0);
            }
            if (w != 0) {
                sum += w * node(s, idx[0], idx[1], idx[2], c);
            }
        }
        const unsigned __int128 v = (sum + den / 2) / den;
        out[c] = static_cast<uint16_t>(v > 65535 ? 65535 : v);
    }
}

// The A2B table at `t` ("mft1", or "mft2" with `mft2`): a 3-in, 3-out grid of n points per
// axis, its values as 16-bit levels and its points evenly spaced.
int read_3dlut_tag(const ByteView& b, size_t t, SOURCE_PROFILE_INFO& s, bool mft2) {
    if (!b.has(t, 52)) {
        return kStatusBadResource;
    }
    if (b.u8(t + 8) != 3 || b.u8(t + 9) != 3) {
        return kStatusBadResource;
    }
    const int32_t n = b.u8(t + 10);
    if (n < 2 || n > 64) {
        return kStatusBadResource;
    }
    const size_t values = size_t(n) * n * n * 3;
    size_t grid;
    if (mft2) {
        // The grid starts after a 52-byte header and three input tables of 16-bit entries, whose
        // length is stored at byte 48. The tables are stepped over, not applied. In the "mft1"
        // form the header has 48 bytes and the tables have 256 one-byte entries.
        grid = t + 52 + 3 * size_t(b.be16(t + 48)) * 2;
        if (!b.has(grid, values * 2)) {
            return kStatusBadResource;
        }
    } else {
        grid = t + 48 + 256 * 3;
        if (!b.has(grid, values)) {
            return kStatusBadResource;
        }
    }
    int r = allocBlock(&s.grid_handle, &s.grid, values * 2);
    if (r != 0) {
        return r;
    }
    for (size_t i = 0; i < values; ++i) {
        // Multiplying by 257 spreads bytes over the full 16-bit range: 255 becomes 65535.
        s.grid[i] = mft2 ? b.be16(grid + 2 * i) : uint16_t(b.u8(grid + i) * 257);
    }
    s.points_r = s.points_g = s.points_b = n;
    s.channels = 3;
    for (int32_t l = 0; l < n; ++l) {
        // The last point is set to 65535 because the formula would give 65536. With 17 points the
        // step is 4096.
        const int32_t p = l == n - 1 ? 65535 : l * 65536 / (n - 1);
        s.pos_r[l] = s.pos_g[l] = s.pos_b[l] = p;
    }
    return 0;
}

// The "grdi" tag at `t`: the grid positions of all three axes (16-bit, or 8-bit times 257),
// as many as the A2B table's points when one was read; without a table the profile is of kind 3.
int read_grid_tag(const ByteView& b, size_t t, SOURCE_PROFILE_INFO& s) {
    if (!b.has(t, 14)) {
        return kStatusBadResource;
    }
    const uint32_t version = b.be16(t + 8);
    const uint32_t scale = b.be16(t + 10);
    const int32_t n = b.be16(t + 12);
    if (version > 1 || (scale != 0xFFFF && scale != 0x00FF)) {
        return kStatusBadResource;
    }
    // The positions must fit the grid that was read, so the A2B table has to be handled before
    // this tag.
    if (s.grid != nullptr && n != s.points_r) {
        return kStatusBadResource;
    }
    if (n < 2 || n > 64 || !b.has(t + 14, size_t(n) * 2)) {
        return kStatusBadResource;
    }
    // Positions are collected here and checked before `s` is touched, so a refused tag leaves the
    // profile's axes as they were.
    int32_t pos[64];
    for (int32_t i = 0; i < n; ++i) {
        const uint32_t v = b.be16(t + 14 + 2 * size_t(i));
        pos[i] = int32_t(scale == 0x00FF ? v * 257 : v);
    }
    if (!axisUsable(pos, n, 65535)) {
        return kStatusBadResource;
    }
    s.grdi_version = int32_t(version);
    s.grdi_scale = int32_t(scale);
    s.points_r = s.points_g = s.points_b = n;
    for (int32_t i = 0; i < n; ++i) {
        s.pos_r[i] = s.pos_g[i] = s.pos_b[i] = pos[i];
    }
    if (s.grid == nullptr) {
        s.kind = 3;
    }
    return 0;
}

// Brings the grid positions of the three axes from 16 to 8 bits, the last one to 255.
void positionsToLevels(SOURCE_PROFILE_INFO& s) {
    int32_t* tables[3] = {s.pos_r, s.pos_g, s.pos_b};
    const int32_t counts[3] = {s.points_r, s.points_g, s.points_b};
    for (int ax = 0; ax < 3; ++ax) {
        for (int32_t i = 0; i < counts[ax]; ++i) {
            // This expects 16-bit positions: 4096 becomes 16. Applied twice, it would bring all
            // but the last position to 0.
            tables[ax][i] >>= 8;
        }
        tables[ax][counts[ax] - 1] = 255;
    }
}

} // namespace

uint32_t cmm_dbg_gamma_decode_core(uint32_t a, uint32_t b, uint32_t c) {
    // c must not exceed kTop and a must not be below b, or the unsigned subtractions wrap. With a
    // = b = 100 the divisor is 8160 and the result is 8 * c, so c = 4096 gives 32768. A larger a
    // lowers the values between the two ends.
    const uint32_t rest = kTop - c;
    const uint32_t den = (b * kTop) / 100 + (rest * (((a - b) * rest) / 100)) / kTop;
    return den == 0 ? 0 : c * 65280u / den;
}

uint32_t reduce(uint32_t* a, uint32_t* b) {
    if (*a == 0 || *b == 0) {
        return 0;
    }
    const uint32_t g = std::gcd(*a, *b);
    *a /= g;
    *b /= g;
    return g;
}

int LinearInterporate_source_16bit(const SOURCE_PROFILE_INFO* src, uint32_t a, uint16_t* rgb) {
    if (src == nullptr || src->grid == nullptr || src->kind != 2) {
        return kStatusBadResource;
    }
    // One cell index is used for all three axes, because the input is a gray with R = G = B and
    // moves along the grid's diagonal.
    const int32_t l = cellOf(src->pos_r, src->points_r, int32_t(a));
    const uint64_t P0 = uint32_t(src->pos_r[l - 1]), P1 = uint32_t(src->pos_r[l]);
    // Both weights are truncated, so their sum can be 65535 instead of 65536: a third of the way
    // into a cell gives 21845 and 43690. `trilinear` is exact by comparison.
    const uint64_t w1 = ((a - P0) * 65536) / (P1 - P0);
    const uint64_t w0 = ((P1 - a) * 65536) / (P1 - P0);
    for (int c = 0; c < 3; ++c) {
        rgb[c] = static_cast<uint16_t>(
            (w1 * node(*src, l, l, l, c) + w0 * node(*src, l - 1, l - 1, l - 1, c)) >> 16);
    }
    return 0;
}

int cmSetSourceProfile(CM_STRUCT* cm, const uint8_t* prof, size_t len) {
    // 132 bytes cover the 128-byte header and the tag count, which the direct reads below depend
    // on.
    if (cm == nullptr || prof == nullptr || len < 132) {
        return kStatusBadResource;
    }
    const ByteView whole(prof, len);
    const uint32_t declared = whole.be32(0);
    if (declared <= 131) {
        return kStatusBadResource;
    }
    // From here on the limit is the smaller of the buffer and the size the profile declares for
    // itself.
    const ByteView b(prof, std::min<size_t>(len, declared));
    if (std::memcmp(prof + 16, "RGB ", 4) != 0 || std::memcmp(prof + 36, "acsp", 4) != 0) {
        return kStatusBadResource;
    }
    SOURCE_PROFILE_INFO& s = cm->src;
    int32_t kind;
    if (std::memcmp(prof + 20, "RGB ", 4) == 0) {
        kind = 2;
    } else if (std::memcmp(prof + 20, "Lab ", 4) == 0) {
        // A Lab profile is accepted here, but rebuild_dual_lut refuses kind 1.
        kind = 1;
    } else {
        return kStatusBadResource;
    }
    if (!b.has(64, 4) || !b.has(128, 4)) {
        return kStatusBadResource;
    }
    const uint32_t intent = b.be32(64);
    const uint32_t count = b.be32(128);
    // The bound on `count` keeps the whole tag table, 12 bytes per entry, inside the view, so the
    // loop may read signatures directly from `prof`. The intent becomes one digit of the tag name,
    // hence at most 9: intent 1 looks for "A2B1".
    if (intent > 9 || count < 1 || count > 0x7FFFFFFFu || count > (b.size() - 132) / 12) {
        return kStatusBadResource;
    }
    const char a2b[5] = {'A', '2', 'B', char('0' + intent), 0};
    size_t a2b_off = 0, iptg_off = 0, grdi_off = 0;
    bool has_a2b = false, has_iptg = false, has_grdi = false;
    // If a signature occurs more than once, the last entry wins.
    for (uint32_t i = 0; i < count; ++i) {
        const size_t e = 132 + size_t(i) * 12;
        const size_t off = b.be32(e + 4);
        if (std::memcmp(prof + e, a2b, 4) == 0) {
            a2b_off = off, has_a2b = true;
        } else if (std::memcmp(prof + e, "iptg", 4) == 0) {
            iptg_off = off, has_iptg = true;
        } else if (std::memcmp(prof + e, "grdi", 4) == 0) {
            grdi_off = off, has_grdi = true;
        }
    }
    if (!has_a2b && !has_grdi) {
        return kStatusBadResource;
    }
    // The profile in `cm` changes from this point on, so an error return below can leave it partly
    // replaced.
    s.kind = kind;
    int r = 0;
    if (has_a2b) {
        if (!b.has(a2b_off, 4)) {
            return kStatusBadResource;
        }
        const bool mft1 = std::memcmp(prof + a2b_off, "mft1", 4) == 0;
        const bool mft2 = std::memcmp(prof + a2b_off, "mft2", 4) == 0;
        if (!mft1 && !mft2) {
            return kStatusBadResource;
        }
        // The grid of an earlier profile is released before the new one is allocated into the same
        // fields.
        if ((r = releaseBlock(&s.grid_handle, &s.grid)) != 0 ||
            (r = read_3dlut_tag(b, a2b_off, s, mft2)) != 0) {
            return r;
        }
    }
    if (has_iptg) {
        if (!b.has(iptg_off, 14)) {
            return kStatusBadResource;
        }
        s.iptg_first = b.be16(iptg_off + 8);
        s.gray_axis = b.be16(iptg_off + 10);
        s.gray_enable = b.be16(iptg_off + 12);
    }
    // This comes last because the positions replace the even spacing that read_3dlut_tag has set.
    if (has_grdi) {
        return read_grid_tag(b, grdi_off, s);
    }
    return 0;
}

int make_grid_value_smartis(CM_STRUCT* cm, int32_t N) {
    SOURCE_PROFILE_INFO& s = cm->src;
    if (N > 64) {
        return kStatusBadArgument;
    }
    // The last position must be at most 255, so 16-bit positions are refused; positionsToLevels
    // has to run first. Four is the least N that leaves one computed entry before the three fixed
    // ones.
    if (N < 4 || s.points_r <= 0 || s.points_r > 64 || s.pos_r[s.points_r - 1] > 255) {
        return kStatusBadResource;
    }
    const int64_t count = s.points_r;
    const int64_t searched =
        cm->rules.rebuild_anchors_within_new_points ? std::min<int64_t>(N, count) : count;
    auto firstAbove = [&](int32_t limit) {
        for (int32_t i = 0; i < searched; ++i) {
            if (s.pos_r[i] > limit) {
                return i;
            }
        }
        return -1;
    };
    const int32_t l = firstAbove(84), m = firstAbove(209);
    if (l < 0 || m < 0) {
        return kStatusBadResource;
    }
    const int64_t b = s.pos_r[l], d = s.pos_r[m];
    // The two anchor indices are rescaled from the old number of points to N.
    const int64_t xb = l * N / count, xd = m * N / count;
    if (b == 0 || xb <= 2 || d == 0 || xd <= 2) {
        return kStatusBadResource;
    }
    // Six anchors, x as the new index and y as the level. Take 17 even points and N = 32: the
    // first levels above 84 and 209 are 96 at index 6 and 224 at index 14, so xb = 11 and xd = 26.
    // That gives x = 0, 5, 11, 18, 28, 29 and y = 0, 50, 96, 149, 240, 247.
    const int64_t x[6] = {0,    xb / 2, xb, xb + (xd - xb) / 2, xd + ((N - xd) * 95 - 285) / 100,
                          N - 3};
    int64_t y[6] = {0, b * 53 / 100, b, b + (d - b) * 42 / 100, d + (247 - d) * 72 / 100, 247};
    for (auto& v : y) {
        // Levels are held with 16 fraction bits so that the integer divisions below lose less; the
        // final shift removes them.
        v *= 65536;
    }
    int64_t h[5];
    for (int j = 0; j < 5; ++j) {
        h[j] = x[j + 1] - x[j];
        // Segment widths are divisors below, so zero is refused. A negative width can occur when
        // x[4] lies beyond N - 3, and is accepted only if the rules allow it.
        if (h[j] == 0 || (h[j] < 0 && !cm->rules.rebuild_allows_falling_tail)) {
            return kStatusBadResource;
        }
    }
    int32_t out[64] = {};
    for (int64_t i = 0; i <= N - 4; ++i) {
        int64_t diag[5] = {}, rhs[5] = {}, mu[5] = {}, z[5] = {}, c[6] = {};
        for (int j = 1; j <= 4; ++j) {
            diag[j] = 2 * (h[j - 1] + h[j]);
            if (diag[j] == 0) {
                return kStatusBadResource;
            }
            rhs[j] = 3 * ((y[j + 1] - y[j]) / h[j] - (y[j] - y[j - 1]) / h[j - 1]);
        }
        mu[1] = h[1] / diag[1];
        for (int j = 2; j <= 3; ++j) {
            const int64_t dv = diag[j] - h[j - 1] * mu[j - 1];
            if (dv == 0) {
                return kStatusBadResource;
            }
            mu[j] = h[j] / dv;
        }
        z[1] = rhs[1] / diag[1];
        for (int j = 2; j <= 4; ++j) {
            const int64_t dv = diag[j] - h[j - 1] * mu[j - 1];
            if (dv == 0) {
                return kStatusBadResource;
            }
            z[j] = (rhs[j] - h[j - 1] * z[j - 1]) / dv;
        }
        int s_idx = 4;
        for (int t = 1; t <= 4; ++t) {
            // Finds the segment that holds i; from x[4] upwards it is the last one.
            if (i < x[t]) {
                s_idx = t - 1;
                break;
            }
        }
        // Zero coefficients at both ends make this a natural spline, without curvature at the
        // outer anchors. The others are computed from the top down, as far as this segment needs
        // them.
        c[0] = c[5] = 0;
        c[4] = z[4];
        for (int j = 3; j >= std::max(1, s_idx); --j) {
            c[j] = z[j] - mu[j] * c[j + 1];
        }
        const int64_t u = i - x[s_idx];
        const int64_t hs = h[s_idx];
        const int64_t B = (y[s_idx + 1] - y[s_idx]) / hs - (c[s_idx + 1] + 2 * c[s_idx]) * hs / 3;
        const int64_t Dd = (c[s_idx + 1] - c[s_idx]) / (3 * hs);
        out[i] = static_cast<int32_t>((y[s_idx] + ((B + (c[s_idx] + Dd * u) * u) * u)) >> 16);
    }
    out[N - 3] = 247;
    out[N - 2] = 251;
    out[N - 1] = 255;
    for (int32_t i = 0; i < 64; ++i) {
        // All 64 entries are written, so none from an earlier, longer axis remain beyond N.
        const int32_t v = i < N ? out[i] : 0;
        s.pos_r[i] = s.pos_g[i] = s.pos_b[i] = v;
        cm->lut->rebuilt_grid[i] = v;
    }
    s.points_r = s.points_g = s.points_b = N;
    return 0;
}

int dlp_grid_to_rebuild_grid_position(CM_STRUCT* cm) {
    SOURCE_PROFILE_INFO& s = cm->src;
    if (s.points_r < 2) {
        return kStatusBadResource;
    }
    // Positions alone are enough here, so a profile with just a "grdi" tag (kind 3) can be used,
    // which rebuild_dual_lut refuses for its missing grid.
    positionsToLevels(s);
    if (make_grid_value_smartis(cm, 32) != 0) {
        return kStatusBadResource;
    }
    cm->lut->rebuilt_grid_count = 32;
    cm->lut->rebuilt = 1;
    return 0;
}

// One node through the main LUT with 16-bit inputs on decoded (linear) values.
static void TranslateColor_in16bit_out8bit_encdec(const LUT_STRUCT* lut, const uint8_t* grid,
                                                  const EncDec& t, const uint16_t rgb[3],
                                                  uint8_t* out) {
    uint32_t ar[64], ag[64], ab[64];
    for (int i = 0; i < lut->grid_r; ++i) {
        ar[i] = lut->axis_r[i] * 257u;
    }
    for (int i = 0; i < lut->grid_g; ++i) {
        ag[i] = lut->axis_g[i] * 257u;
    }
    for (int i = 0; i < lut->grid_b; ++i) {
        ab[i] = lut->axis_b[i] * 257u;
    }
    const int32_t m = cellOf(ar, lut->grid_r, rgb[0]);
    const int32_t n = cellOf(ag, lut->grid_g, rgb[1]);
    const int32_t p = cellOf(ab, lut->grid_b, rgb[2]);
    const uint32_t D = ar[m] - ar[m - 1];
    const uint32_t fr = rgb[0] - ar[m - 1];
    // The green and blue offsets are scaled to the width of the red cell, so that the three
    // fractions share the denominator D. In a green cell twice as wide as D, an offset of D / 2
    // becomes D / 4.
    const uint32_t fg = uint32_t(uint64_t(D) * (rgb[1] - ag[n - 1]) / (ag[n] - ag[n - 1]));
    const uint32_t fb = uint32_t(uint64_t(D) * (rgb[2] - ab[p - 1]) / (ab[p] - ab[p - 1]));
    int corner[4];
    uint32_t w[4];
    tetraWeights(D, fr, fg, fb, corner, w);
    for (int o = 0; o < lut->outputs; ++o) {
        uint64_t sum = 0;
        for (int k = 0; k < 4; ++k) {
            const int32_t i = m - 1 + ((corner[k] >> 2) & 1);
            const int32_t j = n - 1 + ((corner[k] >> 1) & 1);
            const int32_t q = p - 1 + (corner[k] & 1);
            const uint8_t v =
                grid[((size_t(i) * lut->grid_g + j) * lut->grid_b + q) * lut->outputs + o];
            // Decoded values are mixed, not the stored codes. The factor 8 brings the sum to the
            // scale encodeJ expects.
            sum += uint64_t(w[k]) * t.dec[v] * 8;
        }
        out[o] = encodeJ(t, sum / D);
    }
}

int rebuild_dual_lut(CM_STRUCT* cm) {
    SOURCE_PROFILE_INFO& s = cm->src;
    LUT_STRUCT* lut = cm->lut;
    if (s.kind == 1) {
        return kStatusBadResource;
    }
    if (s.grid == nullptr || s.lut_copy == nullptr || lut->grid_k != 1 ||
        lut->grid_g != lut->grid_r || lut->grid_b != lut->grid_r) {
        return kStatusBadResource;
    }
    const int32_t n = lut->grid_r;
    uint32_t P[64];
    // With version 1 the LUT moves to the profile's own positions, so the number of points must
    // match. Otherwise the nodes stay on the LUT's present axes.
    if (s.grdi_version == 1) {
        if (s.points_r != n) {
            return kStatusBadResource;
        }
        for (int32_t i = 0; i < n; ++i) {
            P[i] = uint32_t(s.pos_r[i]);
        }
    } else {
        for (int32_t i = 0; i < n; ++i) {
            P[i] = lut->axis_r[i] * 257u;
        }
    }
    void* th = nullptr;
    EncDec* t = nullptr;
    int r = allocBlock(&th, &t, sizeof(EncDec));
    if (r != 0) {
        return r;
    }
    // Every exit after the allocation goes through here so that the tables are released. An
    // earlier error takes precedence over one from the release.
    auto done = [&](int code) {
        const int rr = releaseBlock(&th, &t);
        return code != 0 ? code : rr;
    };
    if ((r = buildEncDec(lut, *t)) != 0) {
        return done(r);
    }
    // The nodes are overwritten one by one while the interpolation still needs their old
    // neighbours, so it reads from this copy.
    std::memcpy(s.lut_copy, lut->data, gridBytes(lut));
    const size_t outputs = size_t(lut->outputs);
    for (int32_t i = 0; i < n; ++i) {
        for (int32_t j = 0; j < n; ++j) {
            for (int32_t k = 0; k < n; ++k) {
                const uint32_t pos[3] = {P[i], P[j], P[k]};
                uint16_t rgb[3];
                trilinear(s, pos, rgb);
                TranslateColor_in16bit_out8bit_encdec(
                    lut, s.lut_copy, *t, rgb, lut->data + ((size_t(i) * n + j) * n + k) * outputs);
            }
        }
    }
    // The gray diagonal is computed again from the profile's diagonal alone and replaces what the
    // loop above stored there. It still reads the old LUT from the copy.
    if (s.gray_axis == 1) {
        for (int32_t m = 0; m < n; ++m) {
            uint16_t rgb[3];
            if (LinearInterporate_source_16bit(&s, P[m], rgb) != 0) {
                return done(kStatusBadResource);
            }
            TranslateColor_in16bit_out8bit_encdec(
                lut, s.lut_copy, *t, rgb, lut->data + ((size_t(m) * n + m) * n + m) * outputs);
        }
    }
    if (GRAY16_REC* g = lut->gray16; g != nullptr && g->table != nullptr) {
        const int32_t ch = g->channels, pts = g->points;
        // The gray table is also rewritten in place and needs its old values until the end.
        std::vector<uint16_t> old(g->table, g->table + size_t(pts) * ch);
        for (int32_t p = 0; p < pts; ++p) {
            uint16_t rgb[3];
            if (LinearInterporate_source_16bit(&s, g->axis[p] * 257u, rgb) != 0) {
                return done(kStatusBadResource);
            }
            // Other kinds keep their table, but the profile lookup above has already run and can
            // still fail the call for them.
            if (g->kind != 8 || g->enc_flag != 1) {
                continue;
            }
            // The gray position is taken from the red result; green and blue are not used.
            const uint32_t R = rgb[0];
            uint32_t A[256];
            for (int32_t q = 0; q < pts; ++q) {
                A[q] = g->axis[q] * 257u;
            }
            const int32_t q = cellOf(A, pts, int32_t(R));
            const uint64_t width = A[q] - A[q - 1];
            const uint64_t w_hi = ((R - A[q - 1]) * uint64_t(65536)) / width;
            const uint64_t w_lo = ((A[q] - R) * uint64_t(65536)) / width;
            for (int32_t c = 0; c < ch; ++c) {
                // The weights add 16 fraction bits to the decoded value, so the index starts at
                // bit 24 and the fraction at bit 16. The encoding then follows encodeJ.
                const uint64_t tv = w_lo * t->dec[old[size_t(q - 1) * ch + c] & 255] +
                                    w_hi * t->dec[old[size_t(q) * ch + c] & 255];
                uint64_t idx = tv >> 24;
                if (idx > 255) {
                    idx = 255;
                }
                const uint64_t frac = (tv >> 16) & 255;
                const uint64_t code = (frac * t->slope[idx]) / 256 + t->first[idx] + 16;
                g->table[size_t(p) * ch + c] = static_cast<uint16_t>((code / 32) & 255);
            }
        }
    }
    if (s.grdi_version == 1) {
        // The axes change only now, because the lookups above had to use the old ones. P / 257
        // returns to 8 bits: 4112 becomes 16.
        for (int32_t i = 0; i < n; ++i) {
            lut->axis_r[i] = lut->axis_g[i] = lut->axis_b[i] = uint8_t(P[i] / 257);
        }
        lut->axis_r[n - 1] = lut->axis_g[n - 1] = lut->axis_b[n - 1] = 255;
        cmBuildAxisCells(lut);
    }
    // P already holds the 16-bit positions, so they can be reduced now. If the next step fails,
    // the LUT data has already been rewritten.
    positionsToLevels(s);
    if (make_grid_value_smartis(cm, 32) != 0) {
        return done(kStatusBadResource);
    }
    lut->rebuilt_grid_count = 32;
    lut->rebuilt = 1;
    return done(0);
}

} // namespace hl::genB
