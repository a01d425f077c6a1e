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

void BM_Generation(benchmark::State& state) {
    const auto inks = static_cast<int32_t>(state.range(0));
    const int32_t inkType = inks == 4 ? 1 : (inks == 10 ? 5 : 4);
    const auto chart = MakeChart(inks);
    const std::vector<int32_t> codes(16, 1);
    const hl::ThresholdInfo thresholds{0.0, 0.0, 60.0, 60.0};
    std::vector<uint16_t> tables(static_cast<size_t>(inks) * 256);
    for (auto _ : state) {
        hl::CGencal gencal;
        gencal.Generate(inkType, codes, 16, chart.patches, chart.grad.data(), chart.target.data(),
                        chart.grad.data(), chart.sample.data(), &thresholds);
        gencal.GetGenTable(tables.data(), tables.size() * sizeof(uint16_t));
        benchmark::DoNotOptimize(tables.data());
    }
    state.counters["inks"] = inks;
}
BENCHMARK(BM_Generation)->Arg(4)->Arg(8)->Arg(10)->Unit(benchmark::kMillisecond);

} // namespace
