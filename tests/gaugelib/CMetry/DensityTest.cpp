#include "gaugelib/CMetry/Density.h"

#include <gtest/gtest.h>

namespace {

using namespace CMetry;

// Every offset 0.0 and slope 1.0, except the pairs `skip` says to leave out.
template <typename Skip>
bool IsIdentity(Skip skip) {
    const auto& table = DensityCalculator::Table();
    for (std::uint32_t f = 0; f < DensityCalculator::kFilters; ++f) {
        for (std::uint32_t s = 0; s < DensityCalculator::kStandards; ++s) {
            for (std::uint32_t c = 0; c < DensityCalculator::kChannels; ++c) {
                if (skip(f, s)) {
                    continue;
                }
                if (table.asDensityOffsetArray[f][s][c] != 0.0f ||
                    table.asDensitySlopeArray[f][s][c] != 1.0f) {
                    return false;
                }
            }
        }
    }
    return true;
}

TEST(DensityCalibration, TheLoadedTableIsTheIdentity) {
    EXPECT_EQ(DensityCalculator::Table().asDensityOffsetArray[12][5][3], 0.0f);
    EXPECT_EQ(DensityCalculator::Table().asDensitySlopeArray[0][0][0], 1.0f);
    EXPECT_TRUE(IsIdentity([](std::uint32_t, std::uint32_t) { return false; }));
}

TEST(DensityCalibration, ResettingOnePairLeavesTheOthers) {
    auto& table = DensityCalculator::Table();
    for (std::uint32_t f = 0; f < DensityCalculator::kFilters; ++f) {
        for (std::uint32_t s = 0; s < DensityCalculator::kStandards; ++s) {
            table.asDensityOffsetArray[f][s].fill(0.5f);
            table.asDensitySlopeArray[f][s].fill(2.0f);
        }
    }
    DensityCalculator::ResetDensityCalibration(PhysicalFilterUVCut, DensityStdANSIT);
    EXPECT_EQ(table.asDensityOffsetArray[4][3][2], 0.0f);
    EXPECT_EQ(table.asDensitySlopeArray[4][3][0], 1.0f);
    EXPECT_EQ(table.asDensityOffsetArray[4][2][0], 0.5f);
    EXPECT_EQ(table.asDensitySlopeArray[3][3][0], 2.0f);
    DensityCalculator::InitializeDensityCalibration();
    EXPECT_TRUE(IsIdentity([](std::uint32_t, std::uint32_t) { return false; }));
}

TEST(DensityCalibration, CalculatorObjectsAsMadeAtLoad) {
    const CalculatorObjects& objects = Objects();
    EXPECT_EQ(objects.asDensityFilter.type, 255);
    EXPECT_EQ(objects.asDensityFilter.filters.GetSize(), 4u);
    EXPECT_EQ(objects.asDensityFilter.filters[3].kind, 0);
    EXPECT_EQ(objects.asDensityFilter.filters[3].value, 0.0f);
    EXPECT_EQ(objects.asXYZFilter.filters.GetSize(), 3u);
    EXPECT_EQ(objects.asXYZFilter.illumination.GetIlluminationTYPE(), IlluminationUndefined);
    EXPECT_FALSE(objects.asXYZFilter.weightfactors.IsValid());
    EXPECT_EQ(objects.asUserDensFilter.GetSize(), 4u);
    EXPECT_FALSE(objects.psPaperWhite.IsValid());
    EXPECT_EQ(objects.asLab2Spec.spectra.GetSize(), 0u);
}

} // namespace
