#include "simprint/SimulatedPrint.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace hl::simprint {

namespace {

// Glossy paper and the solids of the ten inks on it (the instrument targets' colours on the
// reference glossy paper).
constexpr Lab kGlossyPaper = {95.5, 0.3, -3.5};

struct ReferenceInk {
    int32_t colourCode;
    int32_t inkCode;
    Lab solid;
};
constexpr ReferenceInk kReferenceInks[] = {
    {0x00, 0, {16.0, 0.5, 0.5}},     // black
    {0x02, 1, {55.0, -37.0, -50.0}}, // cyan
    {0x01, 2, {48.0, 74.0, -3.0}},   // magenta
    {0x04, 3, {89.0, -5.0, 93.0}},   // yellow
    {0x12, 4, {70.0, -20.0, -28.0}}, // light cyan
    {0x11, 5, {65.0, 40.0, -10.0}},  // light magenta
    {0x10, 7, {55.0, 0.0, 0.5}},     // light black
    {0x30, 11, {75.0, 0.0, 0.0}},    // light-light black (the engines' code)
    {0x0A, 14, {80.0, 5.0, 80.0}},   // dark yellow (generation A's engine code)
    {0x0B, 15, {50.0, 65.0, 50.0}},  // red (generation A's engine code)
};

// A solid `factor` times as far from the paper as the reference.
Lab Stronger(const Lab& solid, const Lab& paper, double factor) {
    Lab out;
    for (size_t c = 0; c < 3; ++c) {
        out[c] = paper[c] + (solid[c] - paper[c]) * factor;
    }
    out[0] = std::max(out[0], 2.0);
    return out;
}

} // namespace

PrinterParameters ReferencePrinter() {
    PrinterParameters p;
    p.paper = kGlossyPaper;
    for (const ReferenceInk& ink : kReferenceInks) {
        p.inks.push_back({ink.colourCode, ink.inkCode, ink.solid, 0.0});
    }
    return p;
}

PrinterParameters DriftedPrinter(uint64_t seed) {
    PrinterParameters p = ReferencePrinter();
    for (SimInk& ink : p.inks) {
        switch (ink.inkCode) {
        case 0: // black: heavy gain
            ink.dotGain = 0.20;
            break;
        case 1: // cyan
            ink.dotGain = 0.16;
            break;
        case 2: // magenta: gain and a stronger ink
            ink.dotGain = 0.18;
            ink.solid = Stronger(ink.solid, p.paper, 1.08);
            break;
        case 3: // yellow: stronger
            ink.dotGain = 0.08;
            ink.solid = Stronger(ink.solid, p.paper, 1.06);
            break;
        default: // the light and the further inks spread a little more than the reference
            ink.dotGain = 0.10;
            break;
        }
    }
    p.noise = 0.05;
    p.seed = seed;
    return p;
}

uint64_t MeasurementNoise::next() {
    uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

double MeasurementNoise::gaussian() {
    // Two uniform values in (0, 1]: 53 random bits each, never 0 for the logarithm.
    const double u1 = (static_cast<double>(next() >> 11) + 1.0) / 9007199254740992.0;
    const double u2 = static_cast<double>(next() >> 11) / 9007199254740992.0;
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * std::numbers::pi * u2);
}

SimulatedPrint::SimulatedPrint(const jobdecode::DecodedJob& job, PrinterParameters parameters)
    : m_parameters(std::move(parameters)) {
    for (const SimInk& ink : m_parameters.inks) {
        const auto it = job.planes.find(ink.colourCode);
        m_planes.push_back(it == job.planes.end() ? nullptr : &it->second);
    }
}

std::vector<double> SimulatedPrint::coverage(const DotRect& area) const {
    std::vector<double> out(m_planes.size(), 0.0);
    if (area.x1 <= area.x0 || area.y1 <= area.y0) {
        return out;
    }
    const double cells = double(area.x1 - area.x0) * double(area.y1 - area.y0);
    const std::array<double, 4>& dotArea = m_parameters.dotArea;
    for (size_t k = 0; k < m_planes.size(); ++k) {
        const jobdecode::DotPlane* plane = m_planes[k];
        if (plane == nullptr) {
            continue;
        }
        // Dot counts per value over the rectangle, then one weighting.
        std::array<int64_t, 4> counts{};
        for (auto row = plane->rows.lower_bound(area.y0);
             row != plane->rows.end() && row->first < area.y1; ++row) {
            const std::vector<uint8_t>& dots = row->second;
            const auto from = static_cast<size_t>(std::max(area.x0, 0));
            const size_t to = std::min(dots.size(), static_cast<size_t>(std::max(area.x1, 0)));
            for (size_t x = from; x < to; ++x) {
                ++counts[dots[x] & 3];
            }
        }
        double covered = 0.0;
        for (size_t v = 1; v < 4; ++v) {
            covered += static_cast<double>(counts[v]) * dotArea[v];
        }
        out[k] = std::clamp(covered / cells, 0.0, 1.0);
    }
    return out;
}

Lab SimulatedPrint::colour(const DotRect& area) const {
    const std::vector<double> cover = coverage(area);
    Lab out = m_parameters.paper;
    for (size_t k = 0; k < cover.size(); ++k) {
        const SimInk& ink = m_parameters.inks[k];
        const double a = cover[k];
        const double spread = std::min(1.0, a + 4.0 * ink.dotGain * a * (1.0 - a));
        for (size_t c = 0; c < 3; ++c) {
            out[c] += spread * (ink.solid[c] - m_parameters.paper[c]);
        }
    }
    out[0] = std::clamp(out[0], 0.0, 100.0);
    return out;
}

Lab SimulatedPrint::measure(const DotRect& area, MeasurementNoise& noise) const {
    Lab out = colour(area);
    for (double& v : out) {
        v += m_parameters.noise * noise.gaussian();
    }
    return out;
}

} // namespace hl::simprint
