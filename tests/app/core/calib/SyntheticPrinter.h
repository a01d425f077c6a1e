#pragma once
// A synthetic printer for closed-loop tests: per ink a colour path from the paper white
// to the solid ink, with a gamma-bent, saturating tone response that differs from the
// chart's reference response.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace hl::test {

using Lab = std::array<double, 3>;

struct SyntheticInk {
    Lab solid;
};

inline constexpr Lab kPaper = {95.0, 0.5, -2.0};

inline std::vector<SyntheticInk> SyntheticInks(int32_t inks) {
    static const Lab kSolids[] = {
        {55.0, -37.0, -50.0}, {48.0, 74.0, -3.0},  {89.0, -5.0, 93.0}, {16.0, 0.5, 0.5},
        {70.0, -20.0, -28.0}, {65.0, 40.0, -10.0}, {55.0, 60.0, 55.0}, {50.0, -60.0, 20.0},
        {40.0, 20.0, -60.0},  {35.0, 3.0, 5.0},
    };
    std::vector<SyntheticInk> out;
    for (int32_t k = 0; k < inks; ++k) {
        out.push_back({kSolids[k % 10]});
    }
    return out;
}

// The reference the chart asks for: an even progression from paper to solid.
inline Lab TargetColour(const SyntheticInk& ink, double level) {
    const double t = level / 255.0;
    const double s = std::pow(t, 0.95);
    Lab out;
    for (int c = 0; c < 3; ++c) {
        out[c] = kPaper[c] + (ink.solid[c] - kPaper[c]) * s;
    }
    return out;
}

// What the printer makes of a level: dark too early and saturating, with the chroma
// following a different bend than the lightness.
inline Lab PrinterColour(const SyntheticInk& ink, double level) {
    const double t = level / 255.0;
    const double a = 2.2;
    const double sL = (1.0 - std::exp(-a * std::pow(t, 1.3))) / (1.0 - std::exp(-a));
    const double sC = std::pow(sL, 0.85);
    Lab out;
    out[0] = kPaper[0] + (ink.solid[0] - kPaper[0]) * sL;
    for (int c = 1; c < 3; ++c) {
        out[c] = kPaper[c] + (ink.solid[c] - kPaper[c]) * sC;
    }
    return out;
}

// A chart: paper-white patches, then each ink alone at rising levels.
struct SyntheticChart {
    int32_t inks = 0;
    int32_t patches = 0;
    std::vector<int32_t> grad;
    std::vector<double> targetLab;
    std::vector<double> sampleLab;
};

// A chart of `whites` paper-white patches, then each ink alone at the levels level(1) to
// level(steps); target(ink, level) is a patch's reference (ink -1: the paper white), the printer
// measures it.
template <class Level, class Target>
SyntheticChart BuildChart(int32_t inks, int32_t whites, int32_t steps, Level level, Target target) {
    const auto inkModels = SyntheticInks(inks);
    SyntheticChart chart;
    chart.inks = inks;
    const auto add = [&](int32_t ink, int32_t value) {
        for (int32_t k = 0; k < inks; ++k) {
            chart.grad.push_back(k == ink ? value : 0);
        }
        const Lab t = target(ink, value);
        const Lab s = ink < 0 ? kPaper : PrinterColour(inkModels[ink], value);
        chart.targetLab.insert(chart.targetLab.end(), t.begin(), t.end());
        chart.sampleLab.insert(chart.sampleLab.end(), s.begin(), s.end());
        ++chart.patches;
    };
    for (int32_t w = 0; w < whites; ++w) {
        add(-1, 0);
    }
    for (int32_t ink = 0; ink < inks; ++ink) {
        for (int32_t step = 1; step <= steps; ++step) {
            add(ink, level(step));
        }
    }
    return chart;
}

// A few paper whites, then each ink alone at 16 levels up to 255, towards TargetColour.
inline SyntheticChart MakeChart(int32_t inks, int32_t whites = 3) {
    const auto inkModels = SyntheticInks(inks);
    return BuildChart(
        inks, whites, 16, [](int32_t step) { return std::min(step * 16, 255); },
        [&](int32_t ink, int32_t level) {
            return ink < 0 ? kPaper : TargetColour(inkModels[ink], level);
        });
}

// The reference of an ideal CMYK device on an ideal white (L* 100): ink k of cyan, magenta,
// yellow and black takes away the share level / 255 of the light of its complementary primary
// (black of all three), through sRGB primaries to CIELAB under D50.
inline Lab IdealCmykColour(int32_t ink, double level) {
    const double t = level / 255.0;
    double rgb[3] = {1.0, 1.0, 1.0};
    for (int c = 0; c < 3; ++c) {
        if (ink == c || ink == 3) {
            rgb[c] = 1.0 - t;
        }
    }
    const double xyz[3] = {
        (0.4360747 * rgb[0] + 0.3850649 * rgb[1] + 0.1430804 * rgb[2]) / 0.96422,
        0.2225045 * rgb[0] + 0.7168786 * rgb[1] + 0.0606169 * rgb[2],
        (0.0139322 * rgb[0] + 0.0971045 * rgb[1] + 0.7141733 * rgb[2]) / 0.82521,
    };
    double f[3];
    for (int c = 0; c < 3; ++c) {
        f[c] =
            xyz[c] > 216.0 / 24389.0 ? std::cbrt(xyz[c]) : (24389.0 / 27.0 * xyz[c] + 16.0) / 116.0;
    }
    return {116.0 * f[1] - 16.0, 500.0 * (f[0] - f[1]), 200.0 * (f[1] - f[2])};
}

// A CMYK chart as the synthetic printer measures it: 4 paper whites, then each of the four inks
// alone at 20 levels up to 255, with the targets of the ideal device (paper white included).
inline SyntheticChart MakeIdealCmykChart() {
    return BuildChart(
        4, 4, 20, [](int32_t step) { return (255 * step + 10) / 20; },
        [](int32_t ink, int32_t level) { return IdealCmykColour(ink, ink < 0 ? 0.0 : level); });
}

inline double Distance(const Lab& a, const Lab& b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                     (a[2] - b[2]) * (a[2] - b[2]));
}

} // namespace hl::test
