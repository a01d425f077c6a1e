/*
 * Keeps one process-wide density calibration table, which both reset functions fill through
 * Table(), and builds the calculator objects once.
 */
#include "gaugelib/CMetry/Density.h"

namespace CMetry {

DensityCalculator::CalibrationTable& DensityCalculator::Table() {
    // The parentheses zero the new table, so every slope is 0, not 1, until a reset has run.
    static auto* table = new CalibrationTable();
    return *table;
}

void DensityCalculator::ResetDensityCalibration(GMPhysicalFilterTYPE filter,
                                                GMDensityStdTYPE standard) {
    CalibrationTable& table = Table();
    const auto f = static_cast<std::uint32_t>(filter);
    const auto s = static_cast<std::uint32_t>(standard);
    for (std::uint32_t channel = 0; channel < kChannels; ++channel) {
        // at() throws std::out_of_range for a filter above 12 or a standard above 5, before
        // anything is written.
        table.asDensityOffsetArray.at(f).at(s)[channel] = 0.0f;
        table.asDensitySlopeArray.at(f).at(s)[channel] = 1.0f;
    }
}

void DensityCalculator::InitializeDensityCalibration() {
    for (std::uint32_t filter = 0; filter < kFilters; ++filter) {
        for (std::uint32_t standard = 0; standard < kStandards; ++standard) {
            ResetDensityCalibration(static_cast<GMPhysicalFilterTYPE>(filter),
                                    static_cast<GMDensityStdTYPE>(standard));
        }
    }
}

const CalculatorObjects& Objects() {
    // Never deleted, so the reference stays valid even while other statics are destroyed at exit.
    static const auto* objects = new CalculatorObjects();
    return *objects;
}

namespace {

// Made when the library loads.
[[maybe_unused]] const bool asObjectsMade = (Objects(), true);

} // namespace

} // namespace CMetry
