/*
 * Makes measured calibration records and checks what they do to a job's dot counts.
 * ExpectCyanRecordsLightenOnlyCyan builds the tables with Scaled, encodes them with
 * CalibrationRecord, hands the bytes to the caller's job and compares the planes through
 * ExpectOnlyPlaneLightened. The job must run before `after` is called, because that counts the
 * dots of the last run.
 */
#include "CalibrationRecords.h"

#include "calib/Gencal.h"
#include "foundation/Value.h"
#include "interfaces/MRDEntryProtocol.h"
#include "records/ClbCodec.h"

#include <gtest/gtest.h>

#include <cmath>

namespace hl::test {

std::vector<uint8_t> CalibrationRecord(const std::vector<std::array<uint16_t, 256>>& tables) {
    CGencal gencal;
    // The ink type of eight inks, so that the header carries a table for each.
    constexpr int32_t kInkType = MRDInkTypeOf(int32_t(std::size(kRecordInkCodes)));
    static_assert(MRDInkCount(kInkType) == int32_t(std::size(kRecordInkCodes)));
    EXPECT_EQ(gencal.Initialize(kInkType, kRecordInkCodes, kGenerationPrecision, 1),
              CGencal::kOk);
    ClbMeasurement m;
    EXPECT_EQ(gencal.GetCalibHeader(&m.header), CGencal::kOk);
    static const std::vector<double> lab = {50.0, 0.0, 0.0};
    // The tables are laid end to end in ink order, so ink i starts at entry i x 256.
    std::vector<uint16_t> flat;
    for (const auto& t : tables) {
        flat.insert(flat.end(), t.begin(), t.end());
    }
    m.inkType = kInkType;
    m.numOfSets = 1;
    m.sampleLab = lab;
    m.tables = flat;
    const auto bytes = ClbCodec::generateDataOfMeasurement(Value::dictionary(), m);
    EXPECT_TRUE(bytes);
    // If encoding fails, the test is marked failed and the caller gets an empty record.
    return bytes.value_or(std::vector<uint8_t>{});
}

std::array<uint16_t, 256> Scaled(double factor) {
    std::array<uint16_t, 256> t{};
    for (int32_t l = 0; l < 256; ++l) {
        // With factor 0.6, level 1 gives 9.6, rounded to 10, and level 255 gives 2448. Factor 1
        // ends at 4080, well within 16 bits.
        t[size_t(l)] = static_cast<uint16_t>(std::lround(l * factor * 16));
    }
    return t;
}

void ExpectOnlyPlaneLightened(double factor, int32_t plane, int32_t planes,
                              const std::function<int64_t(int32_t)>& before,
                              const std::function<int64_t(int32_t)>& after) {
    // A plane without dots at the start could not show a loss.
    ASSERT_GT(before(plane), 0);
    if (factor == 0.0) {
        EXPECT_EQ(after(plane), 0);
    } else {
        EXPECT_LT(after(plane), before(plane));
        EXPECT_GT(after(plane), 0);
    }
    for (int32_t p = 0; p < planes; ++p) {
        if (p != plane) {
            EXPECT_EQ(after(p), before(p)) << "plane " << p;
        }
    }
}

void ExpectCyanRecordsLightenOnlyCyan(const std::function<bool(const std::vector<uint8_t>&)>& run,
                                      const std::function<int64_t(int32_t)>& before,
                                      const std::function<int64_t(int32_t)>& after) {
    constexpr int32_t kCyanPlane = 0;
    std::vector<std::array<uint16_t, 256>> tables(8, Scaled(1.0));
    for (const double factor : {0.6, 0.0}) {
        SCOPED_TRACE(factor);
        // Each pass replaces the cyan table afresh, so the factors do not multiply; the other
        // seven keep factor 1.
        tables[0] = Scaled(factor);
        ASSERT_TRUE(run(CalibrationRecord(tables)));
        ExpectOnlyPlaneLightened(factor, kCyanPlane, 8, before, after);
    }
}

} // namespace hl::test
