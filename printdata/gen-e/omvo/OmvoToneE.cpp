// Generation E's monochrome-photo tone LUT, in double precision throughout (the build keeps
// strict floating point for this file: no fast-math, no contraction into fused operations).
#include "gen-e/omvo/OmvoToneE.h"

#include "gen-e/library/QzvCodes.h"
#include "gen-e/library/QzvColours.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace hl::genE {

namespace {

// Loads a tone LUT from a resource and adapts it to the job's tone record and duty factor.
// QZVOmvoCmmTone allocates the record, QZVOmvoLUTCreate parses the resource into it, and the
// colour and duty adjustments then rewrite the LUT in place. Parsing must come first, since it
// leaves the full scale, target gamma, ink duty and tone control that the colour step reads. That
// step resamples the rows through a tone ramp, scales the inks for the tone position, and finally
// lowers them until every row keeps the ink limit. The first failing step ends the chain with its
// code.
constexpr int32_t kMaxValueInLut[4] = {4080, 4095, 255, 65280};
constexpr int32_t kDutyKind = 20;
// This is 75 squared, so tone_x and tone_y must lie within a circle of radius 75.
constexpr int32_t kToneRadius2 = 5625;
constexpr int32_t kAxisLimit = 75;
// LUT ink codes of the three colour-tone groups: 1 and 4, 2 and 5, 3.
constexpr int32_t kToneCodes[5] = {1, 4, 2, 5, 3};

// A bounded view of the resource.
struct Bytes {
    const uint8_t* p;
    size_t n;
    // Comparing len with n - off avoids the sum off + len, which could wrap round; testing off <=
    // n first keeps the subtraction from going below zero. With n = 10 and off = 8, two bytes fit
    // and three do not.
    bool has(size_t off, size_t len) const { return off <= n && len <= n - off; }
};

// Version 5000 keeps the duty at a fixed place. The other version has a count n, then n kind
// bytes, then n 16-bit values in the same order. With n = 3 and the wanted kind second (i = 1),
// the value is at offset 6 + 3 + 2 = 11 of the block.
int32_t readInkDuty(OMVO_ADJUST_INFO* a, Bytes b, size_t at, int32_t version) {
    if (version == 5000) {
        if (!b.has(at + 26, 2)) {
            return kQzvBadLut;
        }
        a->ink_duty = qzv_read_le_16bit(b.p + at + 26);
        return kQzvOk;
    }
    if (!b.has(at + 5, 1)) {
        return kQzvBadLut;
    }
    const size_t n = b.p[at + 5];
    if (!b.has(at + 6, n)) {
        return kQzvBadLut;
    }
    for (size_t i = 0; i < n; ++i) {
        if (b.p[at + 6 + i] == kDutyKind) {
            if (!b.has(at + 6 + n + 2 * i, 2)) {
                return kQzvBadLut;
            }
            a->ink_duty = qzv_read_le_16bit(b.p + at + 6 + n + 2 * i);
            return kQzvOk;
        }
    }
    return kQzvBadLut;
}

int32_t readLut(OmvoLutInfo* lut, OMVO_ADJUST_INFO* a, Bytes b, size_t at) {
    if (!b.has(at, 15)) {
        return kQzvBadLut;
    }
    const int32_t columns = b.p[at + 5];
    const int32_t rows = qzv_read_le_16bit(b.p + at + 7);
    const int32_t gamma = qzv_read_le_16bit(b.p + at + 9);
    // The column and row limits keep the later writes inside the LUT arrays, and a zero gamma is
    // refused because toneCurve divides by it.
    if (columns > kOmvoLutColumns || rows > kOmvoLutRows || gamma == 0 ||
        set_max_value_in_lut(&a->full_scale, b.p[at + 12]) != kQzvOk) {
        return kQzvBadLut;
    }
    // One byte for each row lies between the ink codes and the values and is skipped: 5 columns
    // and 256 rows put the values at offset 15 + 5 + 256 = 276.
    const size_t values = at + 15 + size_t(columns) + size_t(rows);
    if (!b.has(at + 15, size_t(columns)) || !b.has(values, 2 * size_t(rows) * size_t(columns))) {
        return kQzvBadLut;
    }
    // Dimensions and cells are stored only now, after both size checks have passed.
    lut->columns = columns;
    lut->rows = rows;
    a->target_gamma = gamma;
    for (int32_t c = 0; c < columns; ++c) {
        lut->ink_codes[c] = b.p[at + 15 + size_t(c)];
    }
    for (size_t i = 0; i < size_t(rows) * size_t(columns); ++i) {
        lut->lut[i] = qzv_read_le_16bit(b.p + values + 2 * i);
    }
    return kQzvOk;
}

// Item 3 drives axis 2, item 4 axis 0, item 5 axis 1.
constexpr int32_t axisOfItem(int32_t item) {
    // Holds for items 3 to 5 only; the caller filters out the others first, since the result is
    // used as an array index.
    return item == 3 ? 2 : item - 4;
}

int32_t readToneControl(OMVO_ADJUST_INFO* a, Bytes b, size_t at) {
    if (!b.has(at, 8)) {
        return kQzvBadLut;
    }
    // After the 8 header bytes come n item codes, 12 bytes of ranges, 8 bytes of positions an item
    // and 12 bytes of rates an item, which makes the 12 + 21n tested below. Positions therefore
    // start at offset 20 + n and rates at 20 + 9n.
    const size_t n = b.p[at + 4];
    // Item codes, three ranges, four positions and six rates an item.
    if (n > 10 || b.p[at + 6] != 4 || !b.has(at + 8, 12 + 21 * n)) {
        return kQzvBadLut;
    }
    a->rate_unit = b.p[at + 7];
    for (size_t k = 0; k < 3; ++k) {
        const uint8_t* r = b.p + at + 8 + n + 4 * k;
        a->ranges[k].max = qzv_read_le_signed_16bit(r);
        a->ranges[k].min = qzv_read_le_signed_16bit(r + 2);
        // Only the full range of -75 to 75 is accepted, the same bounds to which
        // omvo_color_tone_axes clamps its results.
        if (a->ranges[k].max != kAxisLimit || a->ranges[k].min != -kAxisLimit) {
            return kQzvBadLut;
        }
    }
    for (size_t k = 0; k < n; ++k) {
        const int32_t item = b.p[at + 8 + k];
        // These items are accepted, but their positions and rates are neither read nor checked.
        if (item == 0 || item == 1 || item == 2 || item == 7 || item == 11 || item == 14 ||
            item == 15) {
            continue;
        }
        if (item < 3 || item > 5) {
            return kQzvBadLut;
        }
        // Ranges are indexed by axis, positions and rates by item - 3. Item 4 uses ranges[0] but
        // positions[1], and colourTone undoes this with kItemOfAxis.
        const RANGE_STRUCT_tag& range = a->ranges[axisOfItem(item)];
        TONE_INDEX_STRUCT_tag& pos = a->positions[item - 3];
        INCLEASE_AND_DECREASE_RATE_tag& rate = a->rates[item - 3];
        for (size_t i = 0; i < 4; ++i) {
            pos.p[i] = qzv_read_le_signed_16bit(b.p + at + 20 + n + 8 * k + 2 * i);
            if (pos.p[i] < range.min || pos.p[i] > range.max) {
                return kQzvBadLut;
            }
        }
        for (size_t i = 0; i < 6; ++i) {
            rate.r[i] = qzv_read_le_signed_16bit(b.p + at + 20 + 9 * n + 12 * k + 2 * i);
        }
        // omvo_sort pairs rate 2 with position 0, so a rate of 0 gives that control point the
        // factor 1.
        if ((a->rate_unit == 1 || a->rate_unit == 2) && rate.r[2] != 0) {
            return kQzvBadLut;
        }
    }
    return kQzvOk;
}

double clamp01(double v) {
    return std::clamp(v, 0.0, 1.0);
}
uint32_t toLutValue(double v) {
    // Clamping must precede the cast, because converting a double outside the range of uint32_t is
    // undefined. The fraction is cut off, not rounded.
    return static_cast<uint32_t>(std::clamp(v, 0.0, 4294967295.0));
}

// The first column of each of the ink codes 1, 4, 2, 5 and 3; false when one is missing.
bool toneColumns(const OmvoLutInfo& lut, int32_t* col) {
    // The result follows the order of kToneCodes: col[0] and col[1] are inks 1 and 4, col[2] and
    // col[3] inks 2 and 5, col[4] ink 3. The factor_of arrays of colourTone and inkLimit depend on
    // this order.
    for (int32_t k = 0; k < 5; ++k) {
        col[k] = -1;
        for (int32_t c = 0; c < lut.columns && col[k] < 0; ++c) {
            if (lut.ink_codes[c] == kToneCodes[k]) {
                col[k] = c;
            }
        }
        if (col[k] < 0) {
            return false;
        }
    }
    return true;
}

bool toneRecordValid(const ORNATE_MONO_VIEW_OUTPUT_PARAMS_STRUCT_tag& t) {
    const auto within = [](int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; };
    // The squares are formed in 64 bits so that large coordinates do not overflow. The circle
    // itself is allowed: (60, 45) gives 3600 + 2025 = 5625 and passes.
    return int64_t(t.tone_x) * t.tone_x + int64_t(t.tone_y) * t.tone_y <= kToneRadius2 &&
           t.gamma >= 1 && within(t.brightness, -25, 25) && within(t.contrast, -25, 25) &&
           within(t.shadow_tonality, -25, 25) && within(t.highlight_tonality, -25, 25) &&
           within(t.max_optical_density, -50, 0) && within(t.highlight_point, 0, 1);
}

// Steps 3 to 9 of the tone curve; true when any ran.
bool toneCurve(double* ramp, const ORNATE_MONO_VIEW_OUTPUT_PARAMS_STRUCT_tag& t,
               int32_t target_gamma) {
    // Each step works on the ramp the previous one left, so their order affects the result. A
    // neutral setting skips its step, and if all are skipped the caller leaves the LUT
    // unresampled.
    bool ran = false;
    if (t.brightness != 0) {
        ran = true;
        const double b = t.brightness;
        for (int32_t i = 0; i < 256; ++i) {
            const double v = ramp[i];
            double f = 0;
            if (b < 0) {
                f = v <= 0.502 ? ((1.5101 * v - 0.3422) * v + 0.0941) * v
                               : ((-1.3267 * v + 3.7487) * v - 1.6008) * v + 0.1787;
                // The setting blends between the old value and the curve: -10 moves v by 10/25 of
                // the way to f. Dividing by -25 makes the weight positive.
                ramp[i] = clamp01(v + (f - v) * b / -25);
            } else {
                f = v <= 0.502 ? ((-1.5101 * v + 0.3422) * v + 1.9059) * v
                               : ((1.3267 * v - 3.7487) * v + 3.6008) * v - 0.1787;
                // The clamp is needed at the top: for v = 1 the cubic gives 1.3267 - 3.7487 +
                // 3.6008 - 0.1787 = 1.0001.
                ramp[i] = clamp01(v + (f - v) * b / 25);
            }
        }
    }
    if (t.contrast != 0) {
        ran = true;
        const double c = t.contrast;
        for (int32_t i = 0; i < 256; ++i) {
            const double v = ramp[i];
            if (c < 0) {
                const double cv = v < 1e-6 ? 0.0 : v > 0.999999 ? 1.0 : 0.5 * v + 0.251;
                double r = v + (cv - v) * c / -25;
                // Both ends are bent back so that the flattened curve still meets 0 and 1. At v =
                // 0.2 or 0.8 u is 0 and r stays as it is; towards the ends u nears 1 and r is
                // pulled to 0 or 1. For v = 0.1, u = 1/3 and r is multiplied by 8/9.
                if (v > 1e-6 && v < 0.2) {
                    const double u = 2 * std::asin(1 - 5 * v) / std::numbers::pi;
                    r = r * (1 - u * u);
                } else if (v > 0.8 && v < 0.999999) {
                    const double u = 2 * std::asin(5 * v - 4) / std::numbers::pi;
                    r = r * (1 - u * u) + u * u;
                }
                ramp[i] = clamp01(r);
            } else {
                double f = 0;
                if (v <= 0.5) {
                    f = ((2.9941 * v + 0.3343) * v + 0.0833) * v;
                } else {
                    // The upper half mirrors the lower one about the middle: f(v) = 1 - f(1 - v),
                    // written out with w = 1 - v.
                    const double w = 1 - v;
                    f = (-2.9941 * w - 0.3343) * w * w + 0.0833 * v + 0.9167;
                }
                ramp[i] = clamp01(v + (f - v) * c / 25);
            }
        }
    }
    if (t.shadow_tonality != 0) {
        ran = true;
        constexpr double kEdge = 60.0 / 255;
        const double s = t.shadow_tonality;
        int32_t m = 0;
        // Counts the leading entries below the edge; only these are changed, and none if entry 0
        // already reaches it.
        while (m < 256 && ramp[m] < kEdge) {
            ++m;
        }
        for (int32_t i = 0; i < m; ++i) {
            const double u = ramp[i] / kEdge;
            const double w = s < 0 ? u + s * (((-0.9551 * u + 1.8544) * u + 0.1006) * u - u) / -25
                                   : u + (((0.9631 * u - 1.8606) * u + 1.8977) * u - u) * s / 25;
            // The curve works on 0 to 1 within the shadow part, so clamping before scaling back
            // keeps the result from passing the edge.
            ramp[i] = clamp01(w) * kEdge;
        }
    }
    if (t.highlight_tonality != 0) {
        ran = true;
        constexpr double kEdge = 192.0 / 255, kSpan = 63.0 / 255;
        const double h = t.highlight_tonality;
        int32_t m = 0;
        while (m < 255 && !(ramp[m] > kEdge)) {
            ++m;
        }
        // The search stops at 255, and m = 255 then starts the loop at 256, so a ramp whose first
        // 255 entries do not pass the edge is left unchanged.
        for (int32_t i = m < 255 ? m : 256; i < 256; ++i) {
            const double u = (ramp[i] - kEdge) / kSpan;
            double g = 0, w = 0;
            if (h < 0) {
                g = u <= 0.6349 ? ((0.9806 * u - 0.8906) * u + 0.8059) * u
                                : ((-6.2314 * u + 16.601) * u - 12.807) * u + 3.4372;
                w = u + h * (g - u) / -25;
            } else {
                g = u <= 0.6349 ? ((-1.0175 * u + 0.9372) * u + 1.1909) * u
                                : ((4.3528 * u - 11.956) * u + 11.02) * u - 2.4163;
                w = u + (g - u) * h / 25;
            }
            ramp[i] = clamp01(w) * kSpan + kEdge;
        }
    }
    // Lifts mainly the low end, in proportion to d. For v = 0 the curve gives 0.7232, so d = -25
    // moves that entry half the way, to 0.3616.
    if (t.max_optical_density < 0) {
        ran = true;
        const double d = t.max_optical_density;
        for (int32_t i = 0; i < 256; ++i) {
            const double v = ramp[i];
            const double f = ((-0.0824 * v + 0.3291) * v + 0.0303) * v + 0.7232;
            ramp[i] = clamp01(v + (f - v) * d / -50);
        }
    }
    // An end value of 1 becomes 0.9608, so the last row then reads close to row 245 (0.9608 *
    // 255).
    if (t.highlight_point == 1) {
        ran = true;
        for (int32_t i = 0; i < 256; ++i) {
            ramp[i] *= 0.9608;
        }
    }
    if (t.gamma != target_gamma) {
        ran = true;
        const double g = double(t.gamma) / double(target_gamma);
        for (int32_t i = 0; i < 256; ++i) {
            // Raises the entry to the power g through logarithms; entries near 0 are skipped
            // because the logarithm of 0 is not finite. A gamma of twice the target turns 0.5 into
            // 0.25.
            if (ramp[i] > 1e-6) {
                ramp[i] = std::min(std::exp(std::log(ramp[i]) * g), 1.0);
            }
        }
    }
    return ran;
}

// Row r receives what the old LUT holds at position ramp[r] * 255, interpolated between two rows.
// Results go to work first, because later rows may still need the old contents of rows already
// done.
void remapRows(OmvoLutInfo* lut, const double* ramp) {
    const int32_t cols = lut->columns;
    for (int32_t r = 0; r < lut->rows; ++r) {
        const double d = ramp[r] * 255;
        const int32_t w = static_cast<int32_t>(d);
        // At w = 255 there is no next row; e then equals w and the value is taken without
        // interpolation, which also avoids a division by zero.
        const int32_t e = std::min(w + 1, 255);
        for (int32_t c = 0; c < cols; ++c) {
            const uint32_t at_w = lut->lut[w * cols + c];
            double v = at_w;
            if (e != w) {
                // The difference is taken signed because an ink may fall from row to row. For d =
                // 127.5 and values 1000 and 1010 the result is 1005.
                const int32_t diff =
                    static_cast<int32_t>(lut->lut[e * cols + c]) - static_cast<int32_t>(at_w);
                v = at_w + diff * (d - w) / (e - w);
            }
            lut->work[r * cols + c] = toLutValue(v);
        }
    }
    std::memcpy(lut->lut, lut->work, sizeof(uint32_t) * size_t(lut->rows) * size_t(cols));
}

// The rate at c on the sorted control points; a zero-width segment takes its first point's
// rate.
double rateAt(const int32_t* pos, const int32_t* rate, double c) {
    // Finds the segment holding c among six points; stopping at j = 4 keeps pos[j + 1] in the
    // array. Between positions 0 and 40 with rates 0 and 20, c = 10 gives 5.
    int32_t j = 0;
    while (j < 4 && c > pos[j + 1]) {
        ++j;
    }
    const int32_t width = pos[j + 1] - pos[j];
    if (width == 0) {
        return rate[j];
    }
    return rate[j] + (rate[j + 1] - rate[j]) * (c - pos[j]) / width;
}

// Turns the tone position into three axis values and each of these into a factor for one ink
// group. All checks come before the first write, so a failure here leaves the LUT as it was.
int32_t colourTone(OmvoLutInfo* lut, const OMVO_ADJUST_INFO* a, int32_t x, int32_t y) {
    double c[3];
    omvo_color_tone_axes(x, y, c);
    double f[3];
    // Axis 0 follows item 4, axis 1 item 5, axis 2 item 3.
    constexpr int32_t kItemOfAxis[3] = {1, 2, 0};
    for (int32_t k = 0; k < 3; ++k) {
        if (c[k] < a->ranges[k].min || c[k] > a->ranges[k].max) {
            return kQzvBadArgument;
        }
        int32_t pos[6], rate[6];
        omvo_sort(pos, rate, a->positions[kItemOfAxis[k]], a->ranges[k], a->rates[kItemOfAxis[k]]);
        const double r = rateAt(pos, rate, c[k]);
        // The unit code selects hundredths or thousandths: a rate of -30 with code 1 gives the
        // factor 1 - 0.3 = 0.7.
        const double unit = a->rate_unit == 1 ? 0.01 : a->rate_unit == 2 ? 0.001 : 0;
        if (unit == 0) {
            return kQzvBadLut;
        }
        f[k] = 1 + r * unit;
        if (f[k] < 0) {
            return kQzvBadArgument;
        }
    }
    int32_t col[5];
    if (!toneColumns(*lut, col)) {
        return kQzvBadLut;
    }
    const double factor_of[5] = {f[0], f[0], f[1], f[1], f[2]};
    for (int32_t r = 0; r < lut->rows; ++r) {
        for (int32_t k = 0; k < 5; ++k) {
            uint32_t& v = lut->lut[r * lut->columns + col[k]];
            v = toLutValue(v * factor_of[k]);
        }
    }
    return kQzvOk;
}

int32_t inkLimit(OmvoLutInfo* lut, const OMVO_ADJUST_INFO* a) {
    // The duty counts in 255ths of full scale and may exceed 255: a duty of 510 on 65280 allows a
    // row sum of 130560.
    const int32_t limit = static_cast<int32_t>(double(a->ink_duty) / 255 * a->full_scale);
    int32_t col[5];
    if (!toneColumns(*lut, col)) {
        return kQzvBadLut;
    }
    const int32_t cols = lut->columns;
    const size_t bytes = sizeof(uint32_t) * size_t(lut->rows) * size_t(cols);
    // Starting from an equal copy means that a pass which finds no row over the limit changes
    // nothing, and the comparison below then ends the loop.
    std::memcpy(lut->work, lut->lut, bytes);
    for (int32_t pass = 0; pass < kOmvoInkLimitPasses; ++pass) {
        // Picks the row with the largest ink sum; on equal sums the first one stays.
        int32_t best = -1, largest = 0;
        for (int32_t r = 0; r < lut->rows; ++r) {
            int32_t sum = 0;
            for (int32_t c = 0; c < cols; ++c) {
                sum += static_cast<int32_t>(lut->lut[r * cols + c]);
            }
            if (sum > largest) {
                largest = sum;
                best = r;
            }
        }
        if (best >= 0 && largest > limit) {
            const double excess = double(largest) - limit;
            const uint32_t* row = lut->lut + best * cols;
            // Spreads the excess as 3/7, 3/7 and 1/7 over inks 4, 5 and 3 and gives the factor
            // that removes such a share from v. With an excess of 700 and v = 3000, ink 4 gets 1 -
            // 300 / 3000 = 0.9. The test for 0 avoids a division by zero.
            const auto factor = [excess](double share, uint32_t v) {
                return v == 0 ? 0.0 : std::max(0.0, 1 - excess * share / v);
            };
            const double f14 = factor(0.42857142857142855, row[col[1]]);
            const double f25 = factor(0.42857142857142855, row[col[3]]);
            const double f3 = factor(0.14285714285714285, row[col[4]]);
            const double factor_of[5] = {f14, f14, f25, f25, f3};
            // The factors found on the worst row apply to the whole table, so each ink keeps its
            // course from row to row.
            for (int32_t r = 0; r < lut->rows; ++r) {
                for (int32_t k = 0; k < 5; ++k) {
                    const size_t at = size_t(r) * size_t(cols) + size_t(col[k]);
                    lut->work[at] = toLutValue(lut->lut[at] * factor_of[k]);
                }
            }
        }
        if (std::memcmp(lut->work, lut->lut, bytes) == 0) {
            return kQzvOk;
        }
        std::memcpy(lut->lut, lut->work, bytes);
    }
    // The passes ran out while the table was still changing, which is reported as a bad LUT.
    return kQzvBadLut;
}

} // namespace

int32_t set_max_value_in_lut(int32_t* out, int32_t index) {
    if (index < 0 || index > 3) {
        return kQzvBadLut;
    }
    *out = kMaxValueInLut[index];
    return kQzvOk;
}

int32_t set_lut_ver5(OmvoLutInfo* lut, OMVO_ADJUST_INFO* adjust, const uint8_t* bytes,
                     size_t length, int32_t version) {
    const Bytes b{bytes, length};
    // This also guarantees at least 24 bytes, so length - 24 below cannot wrap round.
    if (!b.has(16, 8)) {
        return kQzvBadLut;
    }
    const uint32_t blocks = qzv_le_to_uint32(bytes + 20);
    // Dividing the remaining length avoids multiplying an unchecked count: a resource of 40 bytes
    // has room for two entries.
    if (blocks > (length - 24) / 8) {
        return kQzvBadLut;
    }
    bool duty = false;
    for (uint32_t k = 0; k < blocks; ++k) {
        const uint8_t* entry = bytes + 24 + 8 * size_t(k);
        const char* tag = reinterpret_cast<const char*>(entry);
        // Entries are 8 bytes, a four-letter tag and an offset from the start of the resource. The
        // offset is not checked here; each reader does that through has(). Other tags are passed
        // over.
        const size_t at = qzv_le_to_uint32(entry + 4);
        int32_t rc = kQzvOk;
        if (qzv_strncmp(tag, "inkd", 4) == 0) {
            rc = readInkDuty(adjust, b, at, version);
            duty = true;
        } else if (qzv_strncmp(tag, "omvo", 4) == 0) {
            rc = readLut(lut, adjust, b, at);
        } else if (qzv_strncmp(tag, "ctcn", 4) == 0) {
            rc = readToneControl(adjust, b, at);
        }
        if (rc != kQzvOk) {
            return rc;
        }
    }
    // Without an ink duty the ink limit would drive every ink to 0.
    return duty ? kQzvOk : kQzvBadLut;
}

int32_t QZVOmvoLUTCreate(OmvoLutInfo* lut, OMVO_ADJUST_INFO* adjust, int32_t number,
                         ResManageInfo* resources) {
    if (lut == nullptr || adjust == nullptr || resources == nullptr) {
        return kQzvBadArgument;
    }
    int32_t error = kQzvOk;
    size_t length = 0;
    const uint8_t* bytes = QZVGetResource(resources, number, &error, &length);
    if (bytes == nullptr) {
        return error;
    }
    // The version is read as four characters at offset 16; a resource too short to hold them gets
    // -1 and is refused as a bad LUT.
    const int32_t version =
        length >= 20 ? qzv_a2i(reinterpret_cast<const char*>(bytes + 16), 4) : -1;
    const int32_t rc = version == 5000 || version == 5100
                           ? set_lut_ver5(lut, adjust, bytes, length, version)
                           : kQzvBadLut;
    if (rc != kQzvOk) {
        return rc;
    }
    // Everything needed has been copied into lut and adjust by now, so the resource can go; the
    // code of this call becomes the result.
    return QZVFreeResource(resources);
}

// Joins the four positions with the two range ends and sorts all six, moving each rate with its
// position. Both output arrays need six entries.
void omvo_sort(int32_t* positions, int32_t* rates, const TONE_INDEX_STRUCT_tag& tone,
               const RANGE_STRUCT_tag& range, const INCLEASE_AND_DECREASE_RATE_tag& rate) {
    const int32_t p[6] = {tone.p[2], tone.p[0], tone.p[3], tone.p[1], range.min, range.max};
    const int32_t r[6] = {rate.r[4], rate.r[2], rate.r[5], rate.r[3], rate.r[1], rate.r[0]};
    std::memcpy(positions, p, sizeof p);
    std::memcpy(rates, r, sizeof r);
    for (int32_t i = 0; i < 5; ++i) {
        for (int32_t j = 0; j < 5 - i; ++j) {
            // The strict comparison keeps equal positions in the order listed above, which decides
            // the rate that rateAt returns for a zero-width segment.
            if (positions[j] > positions[j + 1]) {
                std::swap(positions[j], positions[j + 1]);
                std::swap(rates[j], rates[j + 1]);
            }
        }
    }
}

// Measures the tone position along three directions; the centre gives 0 on each axis. The point
// (0, 75) gives -37.5, -37.5 and 75.
void omvo_color_tone_axes(int32_t x, int32_t y, double* c) {
    const double h = x * 1.7320508075688772;
    c[0] = std::fabs(h + y - 150) * 0.5 - 75;
    c[1] = std::fabs(h - y + 150) * 0.5 - 75;
    c[2] = std::fabs(double(y) + 75) - 75;
    // Rounding could carry a value just past 75, which colourTone would then refuse, hence the
    // clamp.
    for (int32_t k = 0; k < 3; ++k) {
        c[k] = std::clamp(c[k], -75.0, 75.0);
    }
}

int32_t QZVOmvoCmAdjustColor(OmvoLutInfo* lut, OMVO_ADJUST_INFO* adjust) {
    if (lut == nullptr || adjust == nullptr || adjust->tone == nullptr) {
        return kQzvBadArgument;
    }
    const ORNATE_MONO_VIEW_OUTPUT_PARAMS_STRUCT_tag& t = *adjust->tone;
    if (!toneRecordValid(t)) {
        return kQzvBadParameter;
    }
    // Starts from the identity ramp, under which each row would read itself.
    for (int32_t i = 0; i < 256; ++i) {
        adjust->ramp[i] = i / 255.0;
    }
    if (toneCurve(adjust->ramp, t, adjust->target_gamma)) {
        remapRows(lut, adjust->ramp);
    }
    if (t.tone_x != 0 || t.tone_y != 0) {
        const int32_t rc = colourTone(lut, adjust, t.tone_x, t.tone_y);
        if (rc != kQzvOk) {
            return rc;
        }
    }
    // The limit comes last because the steps before it can raise a row's ink sum.
    return inkLimit(lut, adjust);
}

int32_t QZVOmvoCmAdjustDuty(OmvoLutInfo* lut, int32_t factor) {
    if (lut == nullptr) {
        return kQzvBadArgument;
    }
    // The factor counts in 1024ths, so 1024 changes nothing, and -1 is treated the same way.
    if (factor == -1 || factor == 1024) {
        return kQzvOk;
    }
    const uint32_t f = static_cast<uint32_t>(factor);
    for (int32_t i = 0; i < lut->rows * lut->columns; ++i) {
        // Adding 512 rounds to nearest: factor 768 turns 1001 into 769280 >> 10 = 751. The cap is
        // the top amount that the dot-size steps cover.
        lut->lut[i] = std::min((f * lut->lut[i] + 512) >> 10, 65280u);
    }
    return kQzvOk;
}

OMVO_ADJUST_INFO* QZVOmvoCmmTone(MemManageBlock* memory, ResManageInfo* resources,
                                 int32_t lut_number, const pd::CMM_INFO* cmm, int32_t* error) {
    if (error == nullptr) {
        return nullptr;
    }
    if (memory == nullptr || resources == nullptr || cmm == nullptr) {
        *error = kQzvBadArgument;
        return nullptr;
    }
    if (cmm->word[0] != 0 || cmm->word[pd::kCmmNotColour] != 0 || cmm->tone_params == nullptr) {
        *error = kQzvBadParameter;
        return nullptr;
    }
    auto* adjust = static_cast<OMVO_ADJUST_INFO*>(
        QZVMemAlloc(memory, sizeof(OMVO_ADJUST_INFO), 1, error));
    if (adjust == nullptr) {
        return nullptr;
    }
    // Only the pointer is kept, so the caller's tone record must stay alive for as long as the
    // colour adjustment can run.
    adjust->tone = cmm->tone_params;
    qzv_init_duty_factor(&adjust->duty_factor, cmm->options);
    qzv_init_smb_correct_data(&adjust->smb_correct, cmm->options);
    *error = QZVOmvoLUTCreate(&adjust->lut, adjust, lut_number, resources);
    // The duty factor acts on the LUT after the ink limit has been applied, so the limit is worked
    // out without it.
    if (*error == kQzvOk) {
        *error = QZVOmvoCmAdjustColor(&adjust->lut, adjust);
    }
    if (*error == kQzvOk) {
        *error = QZVOmvoCmAdjustDuty(&adjust->lut, adjust->duty_factor);
    }
    return *error == kQzvOk ? adjust : nullptr;
}

} // namespace hl::genE
