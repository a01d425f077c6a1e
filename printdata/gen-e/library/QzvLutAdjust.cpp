/*
 * Adjusts a 3D LUT by resampling it: each grid point's input colour is moved, and the old LUT
 * sampled at the moved colour becomes the new cell, so the grids stay as they are. QZVCmAdjustLut
 * runs the steps in a fixed order: the optional graph conversion, the conversion through the
 * brightness, contrast, strength and gamma curves, the extended gray table, and last the duty
 * scaling of the stored values. The LUT record is changed in place, and each conversion replaces
 * its data buffer.
 */
#include "gen-e/library/QzvLutAdjust.h"

#include "gen-e/library/QzvCodes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace hl::genE {

namespace {

constexpr int32_t kAdjustLimit = 50;
constexpr int32_t kGammaLow = 50;
constexpr int32_t kGammaHigh = 300;
constexpr int32_t kDefaultGamma = 150;
constexpr int32_t kIntentGraph = 2;
constexpr int32_t kIntentNoExtGray = 4;
constexpr int32_t kDutyNone = -1;
constexpr int32_t kDutyWhole = 1024;
constexpr int32_t kSmallPrimes = 9; // 2 .. 23

int32_t clampLevel(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, 0, 255));
}

bool inRange(int32_t v) {
    return v >= -kAdjustLimit && v <= kAdjustLimit;
}

// Works in place from low to high, so each mean already contains the smoothed value before it: 0,
// 0, 30, 30 starts as 0, 10, 23. Entries 0, 254 and 255 keep their values.
void smooth(int32_t* c) {
    for (int32_t j = 0; j <= 252; ++j) {
        c[j + 1] = (c[j] + c[j + 1] + c[j + 2]) / 3;
    }
}

// The curves of one set of adjustments, smoothed.
void buildCurves(LUT_ADJUST_STRUCT_tag* curves, int32_t* base, const ADJUST_INFO& a,
                 int32_t red, int32_t green, int32_t blue, int32_t gamma, int32_t target) {
    for (int32_t i = 0; i < 256; ++i) {
        base[i] = i;
    }
    adjust_brightness(base, a.brightness);
    adjust_contrast(base, a.contrast);
    std::memcpy(curves->red, base, 256 * sizeof(int32_t));
    std::memcpy(curves->green, base, 256 * sizeof(int32_t));
    std::memcpy(curves->blue, base, 256 * sizeof(int32_t));
    adjust_rgb_strength_gamma(curves, red, green, blue, gamma, target);
    smooth(curves->red);
    smooth(curves->green);
    smooth(curves->blue);
}

bool gridRises(const uint8_t* grid, int32_t n) {
    if (n < 2 || grid[0] != 0 || grid[n - 1] != 255) {
        return false;
    }
    for (int32_t i = 1; i < n; ++i) {
        if (grid[i] <= grid[i - 1]) {
            return false;
        }
    }
    return true;
}

// Returns the upper end of the cell, from 1 to n - 1, so k - 1 is a valid index too. With points
// 0, 16, 32 the level 16 gives 1 and 17 gives 2; level 0 also gives 1.
int32_t cellOf(const uint8_t* grid, int32_t n, int32_t v) {
    int32_t k = 1;
    while (k < n - 1 && grid[k] < v) {
        ++k;
    }
    return k;
}

// Kind 2: the graph adjustments of the resource, in CMY.
void graphPoint(const GRAPH_STRUCT& g, int32_t* rgb) {
    int32_t cmy[3] = {255 - rgb[0], 255 - rgb[1], 255 - rgb[2]};
    const int32_t mn = std::min({cmy[0], cmy[1], cmy[2]});
    // A first entry of 255 turns the table off. Otherwise each channel moves towards its table
    // value by the share mn / x: x = 100, mn = 50 and a table value of 80 give 90. x = 0 is left
    // out, as it would divide by zero.
    if (g.gamma_table[0] != 255) {
        const int32_t before[3] = {cmy[0], cmy[1], cmy[2]};
        for (int32_t c = 0; c < 3; ++c) {
            const int32_t x = before[c];
            if (x != 0) {
                cmy[c] = (x * (x - mn) + g.gamma_table[x] * mn + x / 2) / x;
            }
        }
    }
    // Only a channel strictly above both others changes, by density percent of its lead: 200 over
    // 120 with density 50 becomes 160.
    for (int32_t c = 0; c < 3; ++c) {
        const int32_t o1 = cmy[(c + 1) % 3];
        const int32_t o2 = cmy[(c + 2) % 3];
        if (cmy[c] > o1 && cmy[c] > o2) {
            cmy[c] = std::max(0, cmy[c] - (cmy[c] - std::max(o1, o2)) * g.density[c] / 100);
            break;
        }
    }
    for (int32_t c = 0; c < 3; ++c) {
        const int32_t o1 = cmy[(c + 1) % 3];
        const int32_t o2 = cmy[(c + 2) % 3];
        if (cmy[c] < o1 && cmy[c] < o2) {
            // The smallest channel decides which hue entry applies, and one of the other two is
            // lowered: s has the sign of h, so both branches subtract. CMY 20, 100, 140 with h =
            // 30 gives s = 24 and turns 100 into 76; h = -30 turns 140 into 116.
            const int32_t h = g.hue[c];
            const int32_t d = std::min(o1, o2) - cmy[c];
            const int32_t s = h >= 0 ? (d * h + 50) / 100 : (d * h - 50) / 100;
            // C shifts M (or Y), M shifts Y (or C), Y shifts C (or M).
            if (h >= 0) {
                cmy[(c + 1) % 3] -= s;
            } else {
                cmy[(c + 2) % 3] += s;
            }
            break;
        }
    }
    for (int32_t c = 0; c < 3; ++c) {
        rgb[c] = 255 - clampLevel(cmy[c]);
    }
}

// Kind 1: saturation about the smallest channel, then the curves.
void adjustmentPoint(int32_t saturation, const LUT_ADJUST_STRUCT_tag& curves, int32_t* rgb) {
    int32_t r = rgb[0];
    int32_t g = rgb[1];
    int32_t b = rgb[2];
    if (saturation != 0 && !(r == g && g == b)) {
        // The smallest channel is the fixed point and the others move away from it or towards it.
        // When blue is smallest only 80 percent of the setting counts: saturation 50 gives w =
        // 140, so R = 100 over B = 50 becomes 120.
        const int32_t u = 100 + saturation;
        const int32_t w = 100 + 80 * saturation / 100;
        const int32_t R = r;
        const int32_t G = g;
        const int32_t B = b;
        if (B < R && B < G) {
            r = B + (R - B) * w / 100;
            g = B + (G - B) * w / 100;
        } else if (G < R) {
            r = G + (R - G) * u / 100;
            b = G + (B - G) * u / 100;
        } else {
            g = R + (G - R) * u / 100;
            b = R + (B - R) * u / 100;
        }
        r = clampLevel(r);
        g = clampLevel(g);
        b = clampLevel(b);
    }
    rgb[0] = curves.red[r];
    rgb[1] = curves.green[g];
    rgb[2] = curves.blue[b];
}

} // namespace

// Each entry is 5000 times the natural logarithm of a prime, rounded, in rising order of the
// primes; the entry for 2 is 3466. The static is filled once, at the first call.
const std::array<int32_t, kLogPrimes>& LogTable() {
    static const std::array<int32_t, kLogPrimes> table = [] {
        std::array<int32_t, kLogPrimes> t{};
        int32_t found = 0;
        for (int32_t p = 2; found < kLogPrimes; ++p) {
            bool prime = true;
            for (int32_t d = 2; d * d <= p; ++d) {
                if (p % d == 0) {
                    prime = false;
                    break;
                }
            }
            if (prime) {
                t[found++] = static_cast<int32_t>(std::lround(5000.0 * std::log(double(p))));
            }
        }
        return t;
    }();
    return table;
}

namespace {

// The logarithm of a product is the sum over its prime factors, so 12 gives 2 * 3466 + 5493 =
// 12425. Numbers below 1 give 0.
int32_t logByFactors(int32_t n) {
    static constexpr int32_t kSmall[kSmallPrimes] = {2, 3, 5, 7, 11, 13, 17, 19, 23};
    const auto& table = LogTable();
    if (n < 1) {
        return 0;
    }
    int32_t sum = 0;
    for (int32_t i = 0; i < kSmallPrimes; ++i) {
        while (n % kSmall[i] == 0) {
            sum += table[i];
            n /= kSmall[i];
        }
        if (n == 1) {
            return sum;
        }
    }
    // No factor up to 23 is left, so an odd remainder below 529 is prime.
    int32_t index = kSmallPrimes;
    for (int32_t odd = 29; odd <= 509; odd += 2) {
        bool prime = true;
        for (int32_t i = 1; i < kSmallPrimes; ++i) {
            if (odd % kSmall[i] == 0) {
                prime = false;
                break;
            }
        }
        if (!prime) {
            continue;
        }
        if (odd == n) {
            return sum + table[index];
        }
        ++index;
    }
    return sum;
}

// The gamma curve looks up every odd number below 512 for each level: those come from a table.
constexpr int32_t kLogCached = 512;

} // namespace

int32_t log_int(int32_t n) {
    static const std::array<int32_t, kLogCached> cached = [] {
        std::array<int32_t, kLogCached> t{};
        for (int32_t i = 1; i < kLogCached; ++i) {
            t[i] = logByFactors(i);
        }
        return t;
    }();
    return n >= 1 && n < kLogCached ? cached[n] : logByFactors(n);
}

// Two pieces meet near level f: for a > 0 a line of slope b percent and then a cubic that levels
// off at 256, for a < 0 a cubic and then a line. With a = 50, b is 200 and f is 64, where the line
// gives 128 and the cubic 129. a must lie between -100 and 100, both excluded, or b divides by
// zero.
void adjust_brightness(int32_t* curve, int32_t a) {
    if (a == 0) {
        return;
    }
    for (int32_t i = 0; i < 256; ++i) {
        const int64_t v = curve[i];
        int64_t out;
        if (a > 0) {
            const int64_t b = 10000 / (100 - a);
            const int64_t f = 256 * (300 - b) / (2 * b);
            const int64_t g = 65536 * b / ((3 * f - 768) * (f - 256));
            out = i < f ? b * v / 100 : g * (v - 256) * (v - 256) * (v - 256) / 6553600 + 256;
        } else {
            const int64_t b = 10000 / (100 + a);
            const int64_t f = (768 * b - 76800) / (2 * b);
            const int64_t g = 65536 * b / (3 * f * f);
            out = i < f ? g * v * v * v / 6553600 : (b * v + 256 * (100 - b)) / 100;
        }
        curve[i] = clampLevel(out);
    }
}

// Positive values make an S of three pieces around 128: a cubic up to f1, a line of slope b
// percent, and a cubic from f2. With a = 50 these are 96 and 160, and the line sends them to 64
// and 192. Negative values squeeze the range linearly towards 128, so a = -50 maps 0 to 64 and 255
// to 191.
void adjust_contrast(int32_t* curve, int32_t a) {
    if (a == 0) {
        return;
    }
    for (int32_t i = 0; i < 256; ++i) {
        const int64_t v = curve[i];
        int64_t out;
        if (a > 0) {
            const int64_t b = 10000 / (100 - a);
            const int64_t f1 = (384 * b - 38400) / (2 * b);
            const int64_t g1 = 65536 * b / (3 * f1 * f1);
            const int64_t f2 = (128 * b + 38400) / (2 * b);
            const int64_t g2 = 65536 * b / ((3 * f2 - 768) * (f2 - 256));
            if (i < f1) {
                out = g1 * v * v * v / 6553600;
            } else if (i < f2) {
                out = (b * v + 128 * (100 - b)) / 100;
            } else {
                out = g2 * (v - 256) * (v - 256) * (v - 256) / 6553600 + 256;
            }
        } else {
            out = ((100 + a) * v - 128 * a) / 100;
        }
        curve[i] = clampLevel(out);
    }
}

// Applies the power d / e without floating point: the power becomes a product with the logarithm.
// Levels 0 and 255 stay where they are, and e = 0 returns the level before the division.
int32_t gamma_level(int32_t i, int32_t d, int32_t e) {
    if (i <= 0) {
        return 0;
    }
    if (i >= 255 || d == e || e == 0) {
        return i >= 255 ? 255 : i;
    }
    const int64_t exponent = int64_t{d} * 100 / e;
    const int64_t g = exponent * 2048 / 100;
    const int64_t k = g * 27706 - 63855256;
    const int64_t x = g * log_int(i);
    if (x < k) {
        return 0;
    }
    // Odd m are the half steps between levels on a doubled scale, so m / 2 at the first m whose
    // logarithm is high enough is the rounded level. For d = 150, e = 100 and i = 128, g is 3072,
    // the search stops at m = 183 and the result is 91.
    int32_t m = 3;
    while (m / 2 < 255 && !(x < 2048 * int64_t{log_int(m)} + k)) {
        m += 2;
    }
    return std::min(m / 2, 255);
}

void adjust_rgb_strength_gamma(LUT_ADJUST_STRUCT_tag* curves, int32_t red, int32_t green,
                               int32_t blue, int32_t gamma, int32_t target) {
    for (int32_t i = 0; i < 256; ++i) {
        // Gamma enters as an offset from the plain level and is added to the curve value: where
        // 128 goes to 91 it is -37, so a curve value of 140 with red = 10 becomes 113.
        const int32_t offset = gamma == target ? 0 : gamma_level(i, gamma, target) - i;
        curves->red[i] = clampLevel(int64_t{curves->red[i]} + red + offset);
        curves->green[i] = clampLevel(int64_t{curves->green[i]} + green + offset);
        curves->blue[i] = clampLevel(int64_t{curves->blue[i]} + blue + offset);
    }
}

void sample_lut3d(uint8_t* values, const uint8_t* lut, const uint8_t* const grids[3],
                  const int32_t counts[3], int32_t channels, int32_t x, int32_t y, int32_t z) {
    const int32_t at[3] = {x, y, z};
    int32_t k[3];
    for (int32_t a = 0; a < 3; ++a) {
        k[a] = cellOf(grids[a], counts[a], at[a]);
    }
    // Fractions of the other axes are rescaled to the first axis' cell width d, so the three can
    // be compared and the weights add up to d. A step of 8 in a cell 32 wide counts as 4 when d is
    // 16.
    const int32_t d = grids[0][k[0]] - grids[0][k[0] - 1];
    int32_t f[3];
    f[0] = x - grids[0][k[0] - 1];
    for (int32_t a = 1; a < 3; ++a) {
        f[a] = (at[a] - grids[a][k[a] - 1]) * d / (grids[a][k[a]] - grids[a][k[a] - 1]);
    }
    int32_t order[3] = {0, 1, 2};
    std::stable_sort(order, order + 3, [&](int32_t p, int32_t q) { return f[p] > f[q]; });
    const size_t stride[3] = {static_cast<size_t>(counts[1]) * counts[2] * channels,
                              static_cast<size_t>(counts[2]) * channels,
                              static_cast<size_t>(channels)};
    const uint8_t* v000 = lut + (k[0] - 1) * stride[0] + (k[1] - 1) * stride[1] + (k[2] - 1) * stride[2];
    const uint8_t* vp = v000 + stride[order[0]];
    const uint8_t* vpq = vp + stride[order[1]];
    const uint8_t* v111 = vpq + stride[order[2]];
    const uint32_t w0 = static_cast<uint32_t>(d - f[order[0]]);
    const uint32_t w1 = static_cast<uint32_t>(f[order[0]] - f[order[1]]);
    const uint32_t w2 = static_cast<uint32_t>(f[order[1]] - f[order[2]]);
    const uint32_t w3 = static_cast<uint32_t>(f[order[2]]);
    for (int32_t c = 0; c < channels; ++c) {
        // Bytes are mixed as stored, without decoding, and the division truncates. On a grid point
        // one weight is d and the others are 0, so the stored cell comes back unchanged.
        values[c] = static_cast<uint8_t>(
            (w0 * v000[c] + w1 * vp[c] + w2 * vpq[c] + w3 * v111[c]) / static_cast<uint32_t>(d));
    }
}

// out and old must not overlap, because a moved point can read cells of old that the loop has
// already passed.
void convert_lut_color3d(uint8_t* out, const uint8_t* old, const CONVERT_INFO_tag& conversion,
                         const uint8_t* grid1, const uint8_t* grid2, const uint8_t* grid3,
                         int32_t n1, int32_t n2, int32_t n3, int32_t channels) {
    const uint8_t* const grids[3] = {grid1, grid2, grid3};
    const int32_t counts[3] = {n1, n2, n3};
    uint8_t* cell = out;
    for (int32_t i = 0; i < n1; ++i) {
        for (int32_t j = 0; j < n2; ++j) {
            for (int32_t k = 0; k < n3; ++k, cell += channels) {
                int32_t p[3] = {grid1[i], grid2[j], grid3[k]};
                if (conversion.kind == ConvertKind::Adjustment) {
                    // The first and last corner are looked up unmoved, so their old values
                    // survive; red = 10 would otherwise move the first corner off 0.
                    const bool corner = (i == 0 && j == 0 && k == 0) ||
                                        (i == n1 - 1 && j == n2 - 1 && k == n3 - 1);
                    if (!corner) {
                        adjustmentPoint(conversion.parameter,
                                        *static_cast<const LUT_ADJUST_STRUCT_tag*>(conversion.table), p);
                    }
                } else if (conversion.parameter == 0) {
                    graphPoint(*static_cast<const GRAPH_STRUCT*>(conversion.table), p);
                }
                sample_lut3d(cell, old, grids, counts, channels, p[0], p[1], p[2]);
            }
        }
    }
}

int32_t QZVCheckLutGrid(const LutInfo* lut) {
    if (lut == nullptr || lut->data == nullptr || lut->channels < 1 ||
        lut->channels > kLutMaxChannels) {
        return kQzvBadLut;
    }
    for (int32_t a = 0; a < 3; ++a) {
        // The count is tested first since gridRises reads that many entries. Strictly rising grids
        // keep the cell widths in sample_lut3d from being 0.
        if (lut->grid_count[a] > kLutMaxGrid || !gridRises(lut->grid[a], lut->grid_count[a])) {
            return kQzvBadLut;
        }
    }
    return kQzvOk;
}

int32_t QZVCmAdjustLut(LutInfo* lut, const ADJUST_INFO* adjust, int32_t duty_factor,
                       int32_t clear_ink, MemManageBlock* manager) {
    if (lut == nullptr || adjust == nullptr || manager == nullptr) {
        return kQzvBadArgument;
    }
    // A 4D LUT only has the two settings recorded; its data is not touched here.
    if (lut->kind == kLutKind4d) {
        lut->duty_factor_4d = duty_factor;
        lut->clear_ink = clear_ink;
        return kQzvOk;
    }
    if (lut->kind != kLutKind3d) {
        return kQzvBadLut;
    }
    if (const int32_t rc = QZVCheckLutGrid(lut); rc != kQzvOk) {
        return rc;
    }
    const int32_t n1 = lut->grid_count[0];
    const int32_t n2 = lut->grid_count[1];
    const int32_t n3 = lut->grid_count[2];
    const uint32_t bytes = static_cast<uint32_t>(n1 * n2 * n3 * lut->channels);
    // A new LUT buffer from a conversion of the old one; the old one is released.
    auto convert = [&](const CONVERT_INFO_tag& conversion) -> int32_t {
        int32_t error;
        auto* fresh = static_cast<uint8_t*>(QZVMemAlloc(manager, bytes, 1, &error));
        if (fresh == nullptr) {
            return error;
        }
        convert_lut_color3d(fresh, lut->data, conversion, lut->grid[0], lut->grid[1], lut->grid[2],
                            n1, n2, n3, lut->channels);
        // The fresh buffer moves in even when the release reports an error, so lut->data does not
        // go on pointing to the old one.
        const int32_t rc = QZVMemFree(manager, lut->data);
        lut->data = fresh;
        return rc;
    };

    ADJUST_INFO a = *adjust;
    if (a.colour_intent == kIntentGraph) {
        if (a.graph == nullptr) {
            return kQzvBadArgument;
        }
        if (const int32_t rc = convert({ConvertKind::Graph, a.graph_switch, a.graph}); rc != kQzvOk) {
            return rc;
        }
        if (a.graph->colour == 1 && a.graph->gray_table != nullptr) {
            // The rows go onto the cells with equal indices, as many as the shortest axis has; on
            // 17 points per axis row 2 lands in cell (2 * 17 + 2) * 17 + 2 = 614. The curve
            // conversion below then samples them like the rest.
            const int32_t diagonal = std::min({n1, n2, n3});
            for (int32_t i = 0; i < diagonal; ++i) {
                std::memcpy(lut->data + ((size_t(i) * n2 + i) * n3 + i) * lut->channels,
                            a.graph->gray_table + size_t(i) * lut->channels, lut->channels);
            }
        }
        if (a.graph_switch == 0) {
            // Only the top is limited: 40 plus a chroma of 20 gives 50, while a sum below -50
            // fails the range check that follows.
            a.saturation = std::min(a.saturation + a.graph->chroma, kAdjustLimit);
        }
    }
    const int32_t gamma = a.gamma == -1 ? kDefaultGamma : a.gamma;
    if (!inRange(a.brightness) || !inRange(a.contrast) || !inRange(a.saturation) ||
        !inRange(a.red) || !inRange(a.green) || !inRange(a.blue) || gamma < kGammaLow ||
        gamma > kGammaHigh) {
        return kQzvBadParameter;
    }
    int32_t error;
    // The first 256 words are the scratch curve; the remaining 768 must hold the three channel
    // curves.
    auto* work = static_cast<int32_t*>(QZVMemAlloc(manager, 1024 * sizeof(int32_t), 0, &error));
    if (work == nullptr) {
        return error;
    }
    auto* curves = reinterpret_cast<LUT_ADJUST_STRUCT_tag*>(work + 256);
    buildCurves(curves, work, a, a.red, a.green, a.blue, gamma, lut->target_gamma);
    if (const int32_t rc = convert({ConvertKind::Adjustment, a.saturation, curves}); rc != kQzvOk) {
        return rc;
    }

    if (ExtGrayTable* gray = lut->ext_gray; gray != nullptr) {
        if (a.colour_intent == kIntentNoExtGray || a.red != 0 || a.green != 0 || a.blue != 0) {
            const int32_t values = QZVMemFree(manager, gray->values);
            const int32_t table = QZVMemFree(manager, gray);
            // Cleared before the codes are looked at, so neither error return leaves the record
            // pointing to the released table.
            lut->ext_gray = nullptr;
            if (values != kQzvOk || table != kQzvOk) {
                return values != kQzvOk ? values : table;
            }
        } else {
            const int32_t n = gray->grid_count;
            if (gray->values == nullptr || gray->channels < 1 || n > 256 ||
                !gridRises(gray->grid, n)) {
                return kQzvBadLut;
            }
            // The LUT conversion is finished, so the same buffer is refilled for gray, with the
            // table's own target gamma. Without strengths the three curves are equal and red
            // stands for them all.
            buildCurves(curves, work, a, 0, 0, 0, gamma, gray->target_gamma);
            // Rows are read from a copy because a row may need a neighbour that the loop has
            // already overwritten.
            std::vector<uint32_t> rows(gray->values, gray->values + size_t(n) * gray->channels);
            for (int32_t i = 0; i < n; ++i) {
                const int32_t x = i == 0 || i == n - 1 ? gray->grid[i] : curves->red[gray->grid[i]];
                const int32_t k = cellOf(gray->grid, n, x);
                const uint32_t low = gray->grid[k - 1];
                const uint32_t high = gray->grid[k];
                for (int32_t c = 0; c < gray->channels; ++c) {
                    const uint32_t below = rows[size_t(k - 1) * gray->channels + c];
                    const uint32_t above = rows[size_t(k) * gray->channels + c];
                    gray->values[size_t(i) * gray->channels + c] =
                        ((high - uint32_t(x)) * below + (uint32_t(x) - low) * above) / (high - low);
                }
            }
        }
    }
    if (const int32_t rc = QZVMemFree(manager, work); rc != kQzvOk) {
        return rc;
    }

    if (duty_factor != kDutyNone && duty_factor != kDutyWhole) {
        if (lut->encoding != 0 && lut->encoding != 1) {
            return kQzvBadLut;
        }
        // Rounds to the nearest: 201 at a factor of 512 gives (102912 + 512) / 1024 = 101. Factors
        // above 1024 can pass top and are clamped.
        auto scaled = [&](uint32_t v, int64_t top) {
            return static_cast<uint32_t>(
                std::clamp<int64_t>((int64_t{v} * duty_factor + 512) / 1024, 0, top));
        };
        for (uint32_t i = 0; i < bytes; ++i) {
            lut->data[i] = static_cast<uint8_t>(scaled(lut->data[i], 255));
        }
        if (ExtGrayTable* gray = lut->ext_gray; gray != nullptr) {
            if (gray->value_encoding != 0 && gray->value_encoding != 1) {
                return kQzvBadLut;
            }
            const int64_t top = gray->value_encoding == 0 ? 4079 : 255;
            for (size_t i = 0; i < size_t(gray->grid_count) * gray->channels; ++i) {
                gray->values[i] = scaled(gray->values[i], top);
            }
        }
    }
    lut->clear_ink = clear_ink;
    return kQzvOk;
}

} // namespace hl::genE
