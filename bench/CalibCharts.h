#pragma once
// Simulated wedge charts for the table generation benchmarks, and their measurement-set text
// as the whole-process program (GenerationRun.cpp) reads it.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace hl::bench {

struct Chart {
    int32_t patches = 0;
    std::vector<int32_t> grad;
    std::vector<double> target;
    std::vector<double> sample;
};

// Paper white three times, then each ink alone at 16 levels; the printer darkens too
// early and saturates, the reference progresses evenly.
inline Chart MakeChart(int32_t inks) {
    static const double kSolids[10][3] = {
        {55, -37, -50}, {48, 74, -3}, {89, -5, 93},  {16, 0.5, 0.5}, {70, -20, -28},
        {65, 40, -10},  {55, 60, 55}, {50, -60, 20}, {40, 20, -60},  {35, 3, 5}};
    const double paper[3] = {95.0, 0.5, -2.0};
    Chart chart;
    const auto add = [&](int32_t ink, int32_t level) {
        for (int32_t k = 0; k < inks; ++k) {
            chart.grad.push_back(k == ink ? level : 0);
        }
        const double t = level / 255.0;
        const double sT = std::pow(t, 0.95);
        const double sP = (1.0 - std::exp(-2.2 * std::pow(t, 1.3))) / (1.0 - std::exp(-2.2));
        for (int c = 0; c < 3; ++c) {
            const double solid = ink < 0 ? paper[c] : kSolids[ink % 10][c];
            chart.target.push_back(paper[c] + (solid - paper[c]) * sT);
            chart.sample.push_back(paper[c] + (solid - paper[c]) * sP);
        }
        ++chart.patches;
    };
    for (int w = 0; w < 3; ++w) {
        add(-1, 0);
    }
    for (int32_t ink = 0; ink < inks; ++ink) {
        for (int32_t step = 1; step <= 16; ++step) {
            add(ink, std::min(step * 16, 255));
        }
    }
    return chart;
}

// A wedge chart as an 8-ink printer measures it: 4 paper whites, then each ink alone at 20
// levels. The reference runs along the straight line from paper to solid; the measured colours
// follow the printer's bent tone response and lie `offset` CIE 1976 units off that line (fully
// from about a fifth of the range on), with a little measuring noise.
inline Chart MakeOffLineChart(double offset) {
    constexpr int32_t kInks = 8;
    static const double kSolids[kInks][3] = {{55, -37, -50}, {48, 74, -3},   {89, -5, 93},
                                             {16, 0.5, 0.5}, {70, -20, -28}, {65, 40, -10},
                                             {55, 60, 55},   {50, -60, 20}};
    const double paper[3] = {95.0, 0.5, -2.0};
    Chart chart;
    uint32_t noise = 12345;
    const auto jitter = [&noise] {
        noise = noise * 1664525U + 1013904223U;
        return (static_cast<double>(noise >> 8) / 16777216.0 - 0.5) * 0.4; // +-0.2
    };
    const auto add = [&](int32_t ink, int32_t level) {
        for (int32_t k = 0; k < kInks; ++k) {
            chart.grad.push_back(k == ink ? level : 0);
        }
        const double t = level / 255.0;
        const double sT = std::pow(t, 0.95);
        const double sP = (1.0 - std::exp(-2.2 * std::pow(t, 1.3))) / (1.0 - std::exp(-2.2));
        double line[3] = {0.0, 0.0, 0.0};
        double normal[3] = {0.0, 0.0, 0.0};
        if (ink >= 0) {
            for (int c = 0; c < 3; ++c) {
                line[c] = kSolids[ink][c] - paper[c];
            }
            // Perpendicular to the line: its cross product with the L* axis.
            const double n[3] = {0.0, line[2], -line[1]};
            const double length = std::sqrt(n[1] * n[1] + n[2] * n[2]);
            for (int c = 0; c < 3; ++c) {
                normal[c] = n[c] / length;
            }
        }
        const double away = offset * (1.0 - std::exp(-20.0 * t));
        for (int c = 0; c < 3; ++c) {
            chart.target.push_back(paper[c] + line[c] * sT);
            chart.sample.push_back(paper[c] + line[c] * sP + normal[c] * away + jitter());
        }
        ++chart.patches;
    };
    for (int w = 0; w < 4; ++w) {
        add(-1, 0);
    }
    for (int32_t ink = 0; ink < kInks; ++ink) {
        for (int32_t step = 1; step <= 20; ++step) {
            add(ink, (255 * step + 10) / 20);
        }
    }
    return chart;
}

// The measurement set: "<ink type> <patch count> <ct_paper_a> <ct_paper_b> <ct_stand_a>
// <ct_stand_b>", then per patch the inks' levels, target L* a* b* and measured L* a* b*.
inline std::string MeasurementSetText(const Chart& chart, int32_t inkType, int32_t inks,
                                      const double (&thresholds)[4]) {
    std::string text = std::to_string(inkType) + "\t" + std::to_string(chart.patches);
    const auto number = [&text](double v) {
        char field[40];
        std::snprintf(field, sizeof field, "\t%.17g", v); // every bit of the double
        text += field;
    };
    for (double t : thresholds) {
        number(t);
    }
    text += "\n";
    for (int32_t p = 0; p < chart.patches; ++p) {
        for (int32_t k = 0; k < inks; ++k) {
            text += (k == 0 ? "" : "\t") +
                    std::to_string(chart.grad[static_cast<size_t>(p * inks + k)]);
        }
        for (const std::vector<double>* side : {&chart.target, &chart.sample}) {
            for (int c = 0; c < 3; ++c) {
                number((*side)[static_cast<size_t>(p * 3 + c)]);
            }
        }
        text += "\n";
    }
    return text;
}

} // namespace hl::bench
