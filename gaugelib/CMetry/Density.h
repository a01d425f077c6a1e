// The density calibration table and the calculator objects of the colorimetric namespace.
//
// The table holds an offset and a slope per physical filter (13 rows, values 0 to 12), density
// standard (6 columns, values 0 to 5) and channel (4): 13 x 6 x 4 floats each. It is reset to
// the identity (offset 0.0, slope 1.0) when the library loads. The filter, weight-factor,
// paper-white and spectrum-conversion objects are made then too. No density or colorimetric
// computation is part of the library and nothing reads these objects afterwards; they are kept
// for the calculators that build on them.
//
// Process-wide state: the table and the objects are function-local statics (`Table()`,
// `Objects()`), made on first use, never freed. One thread at a time.
#pragma once

#include "gaugelib/CMetry/MeasureConditions.h"

#include <array>
#include <cstdint>
#include <vector>

namespace CMetry {

struct Filter {
    std::uint8_t kind = 0;
    float value = 0.0f;
};

struct DensityFilter {
    std::uint8_t type = 255;
    Utilities::Vector<Filter> filters{4};
};

// Owns one weight array and two groups of three (the library never makes one).
struct Weightfactors {
    std::vector<float> weights;
    std::array<std::vector<float>, 3> first;
    std::array<std::vector<float>, 3> second;
};

struct CMetryFilter {
    Utilities::SmartPointer<Weightfactors> weightfactors;
    Utilities::SmartPointer<GMMeasureConditions> conditions;
    Utilities::Vector<Filter> filters{3};
    GMIllumination illumination;
};

struct Lab2Spec {
    Utilities::Vector<GMSpectrum> spectra{0};
};

class DensityCalculator {
public:
    static constexpr std::uint32_t kFilters = 13;
    static constexpr std::uint32_t kStandards = 6;
    static constexpr std::uint32_t kChannels = 4;
    using Table3 = std::array<std::array<std::array<float, kChannels>, kStandards>, kFilters>;

    struct CalibrationTable {
        Table3 asDensityOffsetArray;
        Table3 asDensitySlopeArray;
    };

    static CalibrationTable& Table();
    // Every filter and standard pair to the identity.
    static void InitializeDensityCalibration();
    // One pair: its four offsets 0.0 and slopes 1.0; every other pair stays.
    static void ResetDensityCalibration(GMPhysicalFilterTYPE filter, GMDensityStdTYPE standard);
};

// The process-wide calculator objects.
struct CalculatorObjects {
    DensityFilter asDensityFilter;
    CMetryFilter asXYZFilter;
    // 4 spectral responses of 36 points, not initialised.
    Utilities::Vector<float[GMSpectrum::kPoints]> asUserDensFilter{4};
    Utilities::SmartPointer<GMSample> psPaperWhite;
    Lab2Spec asLab2Spec;
};

const CalculatorObjects& Objects();

} // namespace CMetry
