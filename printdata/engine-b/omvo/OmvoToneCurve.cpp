// The monochrome-photo tone curve: the operator's tone parameters bend a 256-point ramp that
// resamples the tone table, the colour-tone point scales five inks, and the ink-duty limit
// trims the heaviest rows.
#include "engine-b/omvo/OmvoEngine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace hl::genB {

namespace {

// Keeps ramp values in 0 to 1, which lets `resample` turn them into row numbers without going
// below row 0 or past row 255.
double clamp01(double v) {
    return v > 1.0 ? 1.0 : v < 0.0 ? 0.0 : v;
}

// Applies `f` (ramp value to target) with strength p / limit to every entry.
template <typename F>
void blend(double* ramp, int32_t p, double limit, F f) {
    for (int32_t i = 0; i < 256; ++i) {
        const double v = ramp[i];
        // A negative `p` is paired with a negative limit, so within the checked ranges the
        // quotient is a strength from 0 to 1. At half the limit, an entry of 0.4 whose target is
        // 0.6 becomes 0.5.
        ramp[i] = clamp01((f(v) - v) * p / limit + v);
    }
}

} // namespace

int32_t omvo_check_omvo_param(const OmvoToneParams& p) {
    const auto within = [](int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; };
    // The squares are summed in 64 bits so that large coordinates cannot overflow before the test.
    // The tone point has to lie in or on the circle of radius OMVO_RADIUS.
    const int64_t r2 = static_cast<int64_t>(p.tone_x) * p.tone_x +
                       static_cast<int64_t>(p.tone_y) * p.tone_y;
    const bool ok = p.gamma >= 1 && r2 <= OMVO_RADIUS * OMVO_RADIUS &&
                    (p.highlight_point == 0 || p.highlight_point == 1) &&
                    within(p.max_optical_density, OMVO_MAX_OPTICAL_DENSITY_MIN,
                           OMVO_MAX_OPTICAL_DENSITY_MAX) &&
                    within(p.highlight_tonality, OMVO_HIGHLIGHT_TONALITY_MIN,
                           OMVO_HIGHLIGHT_TONALITY_MAX) &&
                    within(p.shadow_tonality, OMVO_SHADOW_TONALITY_MIN,
                           OMVO_SHADOW_TONALITY_MAX) &&
                    within(p.brightness, OMVO_BRIGHTNESS_MIN, OMVO_BRIGHTNESS_MAX) &&
                    within(p.contrast, OMVO_CONTRAST_MIN, OMVO_CONTRAST_MAX);
    return ok ? kStatusOk : kStatusBadArgument;
}

// Resets the ramp to the identity, entry 0 at 0.0 and entry 255 at exactly 1.0. The conversions
// below each rework what the one before left and return 0 when their setting is neutral, 1 when
// they may have changed the ramp.
int32_t omvo_init_converion(double* ramp) {
    for (int32_t i = 0; i < 256; ++i) {
        ramp[i] = i / 255.0;
    }
    return 1;
}

// Two cubics that meet near 0.502 and keep the ends 0 and 1 in place. The curve for positive `p`
// is 2v minus the one for negative `p`, so 0.502 goes to about 0.152 at one extreme and 0.852 at
// the other. Coefficients have to change in both to keep that mirror.
int32_t omvo_mono_brightness_conversion(int32_t p, double* ramp) {
    if (p == 0) {
        return 0;
    }
    if (p < 0) {
        blend(ramp, p, OMVO_BRIGHTNESS_MIN, [](double v) {
            return v > 0.502 ? ((-1.3267 * v + 3.7487) * v - 1.6008) * v + 0.1787
                             : ((1.5101 * v - 0.3422) * v + 0.0941) * v;
        });
    } else {
        blend(ramp, p, OMVO_BRIGHTNESS_MAX, [](double v) {
            return v > 0.502 ? ((1.3267 * v - 3.7487) * v + 3.6008) * v - 0.1787
                             : ((-1.5101 * v + 0.3422) * v + 1.9059) * v;
        });
    }
    return 1;
}

int32_t omvo_mono_contrast_conversion(int32_t p, double* ramp) {
    if (p == 0) {
        return 0;
    }
    if (p > 0) {
        blend(ramp, p, OMVO_CONTRAST_MAX, [](double v) {
            // The upper half is the lower cubic turned about the middle, one minus its value at 1
            // - v. Both pieces give about 0.5 at 0.5, so the S-curve has no visible step there.
            if (v > 0.5) {
                const double w = 1.0 - v;
                return (-2.9941 * w - 0.3343) * w * w + 0.0833 * v + 0.9167;
            }
            return ((2.9941 * v + 0.3343) * v + 0.0833) * v;
        });
        return 1;
    }
    for (int32_t i = 0; i < 256; ++i) {
        const double v = ramp[i];
        // Lowering contrast pulls entries towards a line of half the slope. That line runs from
        // about 0.25 to 0.75, so the two end values are pinned here to keep 0 and 1 fixed.
        const double g = v < 0.000001 ? 0.0 : v > 0.999999 ? 1.0 : 0.5 * v + 0.251;
        double out = (g - v) * p / OMVO_CONTRAST_MIN + v;
        // Near the ends the flattened line is eased back to 0 and 1. The weight is chosen by the
        // entry's old value `v`, not by `out`: at v = 0.1 the arcsine gives t = 1/3 and `out` is
        // multiplied by 8/9. At 0.2 the factor is 1, so the easing joins the middle smoothly.
        if (v > 0.000001 && v < 0.2) {
            const double t = 2.0 * std::asin(1.0 - 5.0 * v) / std::numbers::pi;
            out = out * (1.0 - t * t);
        } else if (v > 0.8 && v < 0.999999) {
            // The mirror of the low end: at v = 0.9, s is 1/3 and t is 1/9, so `out` moves a ninth
            // of the way to 1.
            const double s = 2.0 * std::asin(5.0 * v - 4.0) / std::numbers::pi;
            const double t = s * s;
            out = out * (1.0 - t) + t;
        }
        ramp[i] = clamp01(out);
    }
    return 1;
}

int32_t omvo_shadow_tonality_conversion(int32_t p, double* ramp) {
    if (p == 0) {
        return 0;
    }
    constexpr double kEdge = 60.0 / 255.0;
    int32_t n = 256;
    for (int32_t i = 0; i < 256; ++i) {
        // The range is found by value, not by index, because earlier conversions may have moved
        // the entries. On an untouched ramp `n` is 60. The search counts on a ramp that does not
        // fall, as only the entries before `n` are reshaped.
        if (ramp[i] >= kEdge) {
            n = i;
            break;
        }
    }
    for (int32_t i = 0; i < n; ++i) {
        // The shadow segment is stretched to 0 to 1, bent, and scaled back. Both cubics take 1 to
        // about 1, so the segment still meets the untouched entries at kEdge.
        const double x = ramp[i] / kEdge;
        const double f = p < 0 ? ((-0.9551 * x + 1.8544) * x + 0.1006) * x
                               : ((0.9631 * x - 1.8606) * x + 1.8977) * x;
        const double lim = p < 0 ? OMVO_SHADOW_TONALITY_MIN : OMVO_SHADOW_TONALITY_MAX;
        ramp[i] = clamp01((f - x) * p / lim + x) * kEdge;
    }
    return 1;
}

int32_t omvo_highlight_tonality_conversion(int32_t p, double* ramp) {
    if (p == 0) {
        return 0;
    }
    constexpr double kStart = 192.0 / 255.0;
    constexpr double kSpan = 63.0 / 255.0;
    int32_t n = 256;
    for (int32_t i = 0; i < 255; ++i) {
        if (ramp[i] > kStart) {
            n = i;
            break;
        }
    }
    for (int32_t i = n; i < 256; ++i) {
        // The same stretch for the part above kStart: x is 0 at 192/255 and 1 at the top. Each
        // pair of cubics meets near 0.6349 and ends at about 1; the clamp removes the small
        // overshoot before the value is scaled back.
        const double x = (ramp[i] - kStart) / kSpan;
        double f = 0;
        if (p < 0) {
            f = x > 0.6349 ? ((-6.2314 * x + 16.601) * x - 12.807) * x + 3.4372
                           : ((0.9806 * x - 0.8906) * x + 0.8059) * x;
        } else {
            f = x > 0.6349 ? ((4.3528 * x - 11.956) * x + 11.02) * x - 2.4163
                           : ((-1.0175 * x + 0.9372) * x + 1.1909) * x;
        }
        const double lim = p < 0 ? OMVO_HIGHLIGHT_TONALITY_MIN : OMVO_HIGHLIGHT_TONALITY_MAX;
        ramp[i] = clamp01((f - x) * p / lim + x) * kSpan + kStart;
    }
    return 1;
}

int32_t omvo_max_od_conversion(int32_t p, double* ramp) {
    if (p == 0) {
        return 0;
    }
    // The target curve starts at 0.7232 and ends at about 1, so full strength lifts the low end of
    // the ramp strongly and leaves the top where it is.
    blend(ramp, p, OMVO_MAX_OPTICAL_DENSITY_MIN,
          [](double v) { return ((-0.0824 * v + 0.3291) * v + 0.0303) * v + 0.7232; });
    return 1;
}

int32_t omvo_highlight_point_conversion(int32_t p, double* ramp) {
    if (p != 1) {
        return 0;
    }
    for (int32_t i = 0; i < 256; ++i) {
        // The top entry falls to 0.9608, so `resample` reads the last row at about row 245 instead
        // of 255.
        ramp[i] *= 0.9608;
    }
    return 1;
}

int32_t omvo_mono_gamma_conversion(int32_t p, int32_t base, double* ramp) {
    if (p == base) {
        return 0;
    }
    for (int32_t i = 0; i < 256; ++i) {
        // Raises the entry to the power p / base through the logarithm: with `p` twice `base`, 0.5
        // becomes 0.25. Entries at or near zero are left alone, since the logarithm has no finite
        // value at 0.
        if (ramp[i] > 0.000001) {
            ramp[i] = clamp01(std::exp(std::log(ramp[i]) * p / base));
        }
    }
    return 1;
}

double omvo_tone_rate(const int32_t pos[4], const int32_t rate[6], OMVO_RANGE_STRUCT_tag range,
                      double value) {
    // Four table positions and the two range ends become six points, each paired with its rate.
    // The two arrays list their slots in different orders, so an index changed in one needs its
    // partner changed in the other: rate[1] belongs to range.min and rate[0] to range.max.
    int32_t p[6] = {pos[2], pos[0], pos[3], pos[1], range.min, range.max};
    int32_t r[6] = {rate[4], rate[2], rate[5], rate[3], rate[1], rate[0]};
    for (int32_t pass = 0; pass < 5; ++pass) {
        for (int32_t i = 0; i + 1 < 6 - pass; ++i) {
            // The positions need not arrive in order. Rates are swapped along with them so that
            // each point keeps its own.
            if (p[i] > p[i + 1]) {
                std::swap(p[i], p[i + 1]);
                std::swap(r[i], r[i + 1]);
            }
        }
    }
    int32_t k = 0;
    // Stopping at k = 4 keeps k + 1 inside the six points. The value is then interpolated
    // linearly: between position 0 at rate 10 and position 50 at rate 20, a value of 25 gives 15.
    while (k < 4 && p[k + 1] < value) {
        ++k;
    }
    // Coincident positions bracket the value with no span: the lower point's rate holds.
    if (p[k + 1] == p[k]) {
        return r[k];
    }
    return static_cast<double>(r[k + 1] - r[k]) * (value - p[k]) / (p[k + 1] - p[k]) + r[k];
}

int32_t omvo_tone_factors(int32_t tone_x, int32_t tone_y, const OMVO_RANGE_STRUCT_tag range[3],
                          int32_t rate_unit, const int32_t* const pos[3],
                          const int32_t* const rate[3], double f[3]) {
    const double r = OMVO_RADIUS;
    const double x = tone_x * 1.7320508075688772;
    const double y = tone_y;
    const auto lim = [r](double v) { return std::clamp(v, -r, r); };
    // Projects the tone point onto three axes 120 degrees apart, hence the square root of 3 above.
    // Inside the circle the results are -(x + y) / 2, (x - y) / 2 and y, which sum to 0. The
    // centre gives 0 on all three; tone_x = 0 with tone_y = r gives -r/2, -r/2 and r.
    const double point[3] = {lim(std::abs(x + y - 2 * r) / 2 - r),
                             lim(std::abs(x - y + 2 * r) / 2 - r), lim(std::abs(y + r) - r)};
    for (int32_t i = 0; i < 3; ++i) {
        if (point[i] < range[i].min || point[i] > range[i].max) {
            return kStatusBadArgument;
        }
    }
    if (rate_unit != 1 && rate_unit != 2) {
        return kStatusBadResource;
    }
    // A rate of 25 is a factor of 1.25 in unit 1 and 1.025 in unit 2. A negative factor is refused
    // as a bad table, since `scaled` converts its product to an unsigned value. On failure `f` may
    // be partly filled.
    const double unit = rate_unit == 1 ? 0.01 : 0.001;
    for (int32_t i = 0; i < 3; ++i) {
        f[i] = 1.0 + omvo_tone_rate(pos[i], rate[i], range[i], point[i]) * unit;
        if (f[i] < 0) {
            return kStatusBadResource;
        }
    }
    return kStatusOk;
}

namespace {

// Row r of the new table is the old table read at 255 * ramp[r], with linear interpolation: a ramp
// value of 0.5 reads 127.5, halfway between rows 127 and 128. Rows are 8 entries apart whatever
// the ink count, and `levels` must not exceed the ramp's 256 entries.
void resample(OMVO_LUT_STRUCT_tag& lut, const double* ramp) {
    for (int32_t r = 0; r < lut.levels; ++r) {
        const double g = 255.0 * ramp[r];
        const int32_t h = static_cast<int32_t>(g);
        const int32_t o = std::min(h, 255);
        const int32_t o1 = std::min(h + 1, 255);
        for (int32_t l = 0; l < lut.ink_count; ++l) {
            const int32_t t = lut.tone_table[8 * o + l];
            int32_t v = t;
            if (o != o1) {
                v = static_cast<int32_t>((lut.tone_table[8 * o1 + l] - t) * (g - o) / (o1 - o) +
                                         t);
            }
            // Results go to the scratch table because later rows may still read old rows that
            // would already be overwritten.
            lut.tone_scratch[8 * r + l] = static_cast<uint16_t>(v);
        }
    }
    std::memcpy(lut.tone_table, lut.tone_scratch, sizeof(lut.tone_table));
}

uint16_t scaled(uint16_t v, double f) {
    const double p = v * f;
    return static_cast<uint16_t>(p >= 65535.0 ? 65535.0 : p);
}

// Column of an ink code in the table rows, -1 when the table has none.
int32_t column(const OMVO_LUT_STRUCT_tag& lut, int32_t code) {
    const int32_t i = omvo_get_ink_index(&lut, code);
    return i >= 0 && i < lut.ink_count ? i : -1;
}

// `from` and `to` may be the same table, as each entry depends only on itself. Codes without a
// column are skipped.
void scaleCodes(OMVO_LUT_STRUCT_tag& lut, const uint16_t* from, uint16_t* to,
                std::initializer_list<int32_t> codes, double f) {
    for (const int32_t code : codes) {
        const int32_t c = column(lut, code);
        if (c < 0) {
            continue;
        }
        for (int32_t r = 0; r < lut.levels; ++r) {
            to[8 * r + c] = scaled(from[8 * r + c], f);
        }
    }
}

int32_t colourTone(OMVO_CMM_STRUCT_tag* cm) {
    OMVO_LUT_STRUCT_tag& lut = cm->lut.lut;
    // Tone slots of codes 4, 5 and 3.
    const int32_t* const pos[3] = {lut.tone_pos[4], lut.tone_pos[5], lut.tone_pos[2]};
    const int32_t* const rate[3] = {lut.tone_rate[4], lut.tone_rate[5], lut.tone_rate[2]};
    double f[3];
    // The factors are all computed before any column is scaled, so a failure here leaves the table
    // as `resample` left it.
    if (const int32_t rc = omvo_tone_factors(cm->params.tone_x, cm->params.tone_y, lut.tone_range,
                                             lut.rate_unit, pos, rate, f);
        rc != kStatusOk) {
        return rc;
    }
    scaleCodes(lut, lut.tone_table, lut.tone_table, {1, 4}, f[0]);
    scaleCodes(lut, lut.tone_table, lut.tone_table, {2, 5}, f[1]);
    scaleCodes(lut, lut.tone_table, lut.tone_table, {3}, f[2]);
    return kStatusOk;
}

// The factor that takes `reduce` off an entry of `amount`: 300 off 1000 gives 0.7. It stops at 0
// when the reduction exceeds the entry, and a zero amount is handled apart to avoid the division.
double dutyFactor(double reduce, int32_t amount) {
    return amount == 0 ? 0.0 : std::max(0.0, 1.0 - reduce / amount);
}

} // namespace

int32_t omvo_limit_ink_duty(OMVO_LUT_STRUCT_tag* lut, int32_t passes) {
    const int32_t limit = static_cast<int32_t>(lut->duty_ext[4] / 255.0 * lut->max_value);
    for (int32_t pass = 0; pass < passes; ++pass) {
        // Starting from a full copy keeps unscaled columns intact and lets the comparison below
        // tell whether this pass changed anything.
        std::memcpy(lut->tone_scratch, lut->tone_table, sizeof(lut->tone_table));
        int32_t best = 0;
        int64_t best_sum = -1;
        for (int32_t r = 0; r < lut->levels; ++r) {
            int64_t sum = 0;
            for (int32_t l = 0; l < lut->ink_count; ++l) {
                sum += lut->tone_table[8 * r + l];
            }
            if (sum > best_sum) {
                best_sum = sum;
                best = r;
            }
        }
        if (best_sum > limit) {
            const double e = static_cast<double>(best_sum - limit);
            // The excess of the heaviest row is shared 3/7, 3/7 and 1/7 between codes 4, 5 and 3:
            // an excess of 700 asks for 300, 300 and 100. The factors come from that one row but
            // scale whole columns, and codes 1 and 2 follow 4 and 5. Another row may then be the
            // heaviest, hence the passes.
            const double u = e * 0.42857142857142855;
            const auto amount = [&](int32_t code) {
                const int32_t c = column(*lut, code);
                return c < 0 ? 0 : static_cast<int32_t>(lut->tone_table[8 * best + c]);
            };
            const double f14 = dutyFactor(u, amount(4));
            const double f25 = dutyFactor(u, amount(5));
            const double f3 = dutyFactor(e / 7.0, amount(3));
            scaleCodes(*lut, lut->tone_table, lut->tone_scratch, {1, 4}, f14);
            scaleCodes(*lut, lut->tone_table, lut->tone_scratch, {2, 5}, f25);
            scaleCodes(*lut, lut->tone_table, lut->tone_scratch, {3}, f3);
        }
        // Success takes a pass that changes nothing, so a table brought under the limit in the
        // very last pass still ends in kStatusBadResource.
        if (std::memcmp(lut->tone_scratch, lut->tone_table, sizeof(lut->tone_table)) == 0) {
            return kStatusOk;
        }
        std::memcpy(lut->tone_table, lut->tone_scratch, sizeof(lut->tone_table));
    }
    return kStatusBadResource;
}

// Rewrites the tone table in place, so a second call bends the already bent table; start from a
// freshly loaded one. The parameters are not checked here and should have passed
// omvo_check_omvo_param.
int32_t omvo_cm_translate_1d_lut(OMVO_CMM_STRUCT_tag* cm) {
    OMVO_LUT_STRUCT_tag& lut = cm->lut.lut;
    const OmvoToneParams& p = cm->params;
    double* ramp = cm->ramp;
    omvo_init_converion(ramp);
    int32_t changed = 0;
    changed |= omvo_mono_brightness_conversion(p.brightness, ramp);
    changed |= omvo_mono_contrast_conversion(p.contrast, ramp);
    changed |= omvo_shadow_tonality_conversion(p.shadow_tonality, ramp);
    changed |= omvo_highlight_tonality_conversion(p.highlight_tonality, ramp);
    changed |= omvo_max_od_conversion(p.max_optical_density, ramp);
    changed |= omvo_highlight_point_conversion(p.highlight_point, ramp);
    changed |= omvo_mono_gamma_conversion(p.gamma, lut.base_gamma, ramp);
    // With every setting neutral the table is not resampled at all. Colour tone follows the
    // resampling, and the duty limit comes last so that it sees the inks the tone factors have
    // raised.
    if (changed != 0) {
        resample(lut, ramp);
    }
    if (p.tone_x != 0 || p.tone_y != 0) {
        const int32_t rc = colourTone(cm);
        if (rc != kStatusOk) {
            return rc;
        }
    }
    return omvo_limit_ink_duty(&lut);
}

} // namespace hl::genB
