// The colour of a simulated print: a printer model that turns the dot planes of a decoded
// printer job (tools/jobdecode) into L*a*b* values, for closed-loop tests of the calibration
// road and for running the application against the printer simulator.
//
// The model: every ink has the colour of its solid on the paper and a dot gain. Over an area of
// the page each ink covers the share of its cells that its dots fill (a dot value's area, 0 to
// 1); dot gain spreads that coverage (a + 4 g a (1 - a), most at half coverage); the inks' colour
// differences from the paper add up in L*a*b*, weighted by their spread coverage. A measurement
// adds a small noise from a fixed seed, so a run is repeatable.
#pragma once

#include "jobdecode/JobDecoder.h"

#include <array>
#include <cstdint>
#include <vector>

namespace hl::simprint {

using Lab = std::array<double, 3>;

struct SimInk {
    int32_t colourCode = 0; // the plane's colour code in the job
    int32_t inkCode = 0;    // the ink as the calibration record names it
    Lab solid{};            // full coverage on the paper
    double dotGain = 0.0;   // extra coverage at half coverage, 0 to 0.25
};

struct PrinterParameters {
    Lab paper{};
    // Share of a cell that dot values 0 to 3 cover (none, small, medium, large).
    std::array<double, 4> dotArea{0.0, 0.3, 0.6, 1.0};
    std::vector<SimInk> inks;
    double noise = 0.0; // standard deviation of the measurement noise per L*a*b* component
    uint64_t seed = 1;
};

// The ten inks of the simulated printer on glossy paper (colour codes of the jobs' extended
// raster form: black, the colours and the light inks, then dark yellow and red of the ten-ink
// models), as they should print: solids and paper equal the colours the instrument plug-ins'
// glossy targets aim at, no dot gain. A job without a plane of an ink prints none of it.
PrinterParameters ReferencePrinter();
// The same printer drifted off its reference, so that calibration has work to do: too much dot
// gain on black, cyan and magenta, and magenta and yellow stronger than they should be (a warm
// cast), with a measurement noise of 0.05 from the seed.
PrinterParameters DriftedPrinter(uint64_t seed);

// A rectangle of the page in dots: columns x0 .. x1 - 1, rasters y0 .. y1 - 1.
using DotRect = jobdecode::DotRect;

// Repeatable Gaussian noise: splitmix64 and the Box-Muller transform, so the values are the same
// on every standard library.
class MeasurementNoise {
public:
    explicit MeasurementNoise(uint64_t seed) : m_state(seed) {}
    double gaussian();

private:
    uint64_t next();
    uint64_t m_state;
};

class SimulatedPrint {
public:
    SimulatedPrint(const jobdecode::DecodedJob& job, PrinterParameters parameters);

    // Coverage of each ink of the parameters in the rectangle, before dot gain (0 for an ink
    // whose plane the job lacks; an empty rectangle covers nothing).
    std::vector<double> coverage(const DotRect& area) const;
    // The colour of the rectangle, without noise.
    Lab colour(const DotRect& area) const;
    // The colour as an instrument reads it: with the next noise values of `noise`.
    Lab measure(const DotRect& area, MeasurementNoise& noise) const;

    const PrinterParameters& parameters() const { return m_parameters; }

private:
    PrinterParameters m_parameters;
    std::vector<const jobdecode::DotPlane*> m_planes; // per ink, null when the job has none
};

} // namespace hl::simprint
