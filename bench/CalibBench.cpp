// One calibration generation at precision 16 (the nearest-colour match alone would be
// 16.8 million distance computations per ink as a plain scan).
#include "calib/Gencal.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>

namespace {

struct Chart {
    int32_t patches = 0;
    std::vector<int32_t> grad;
    std::vector<double> target;
    std::vector<double> sample;
};

// Paper white three times, then each ink alone at 16 levels; the printer darkens too
// early and saturates, the reference progresses evenly.
Chart MakeChart(int32_t inks) {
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
Chart MakeOffLineChart(double offset) {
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

void RunGenerations(benchmark::State& state, const Chart& chart, int32_t inks) {
    const int32_t inkType = inks == 4 ? 1 : (inks == 10 ? 5 : 4);
    const std::vector<int32_t> codes(16, 1);
    const hl::ThresholdInfo thresholds{0.0, 0.0, 60.0, 60.0};
    std::vector<uint16_t> tables(static_cast<size_t>(inks) * 256);
    for (auto _ : state) {
        hl::CGencal gencal;
        gencal.Generate(inkType, codes, 16, chart.patches, chart.grad.data(), chart.target.data(),
                        chart.grad.data(), chart.sample.data(), &thresholds);
        gencal.GetGenTable(tables.data(), tables.size() * sizeof(uint16_t));
        benchmark::DoNotOptimize(tables.data());
        if (gencal.GetAveDeltaE() < 0.0) {
            state.SkipWithError("the generation failed");
            break;
        }
    }
    state.counters["inks"] = inks;
}

void BM_Generation(benchmark::State& state) {
    const auto inks = static_cast<int32_t>(state.range(0));
    RunGenerations(state, MakeChart(inks), inks);
}
BENCHMARK(BM_Generation)->Arg(4)->Arg(8)->Arg(10)->Unit(benchmark::kMillisecond);

// The 164-patch 8-ink wedge chart with its samples 3 and 10 units off the reference line.
void BM_GenerationOffLine(benchmark::State& state) {
    const double offset = static_cast<double>(state.range(0));
    RunGenerations(state, MakeOffLineChart(offset), 8);
    state.counters["offset"] = offset;
}
BENCHMARK(BM_GenerationOffLine)->Arg(3)->Arg(10)->Unit(benchmark::kMillisecond);

} // namespace
