#include "instruments/plugin/MeasurementFile.h"

#include "instruments/common/ChartFiles.h"
#include "instruments/common/InstrumentCodes.h"
#include "interfaces/MRDResults.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace hl;
using namespace hl::instr;

std::string File(const std::string& format, const std::vector<std::string>& rows) {
    std::string text = "CGATS.17\r\nINSTRUMENTATION \"Spectrolino\"\r\n"
                       "MEASUREMENT_SOURCE \"Illumination=D50 ObserverAngle=2 Filter=UV\"\r\n"
                       "NUMBER_OF_SETS " +
                       std::to_string(rows.size()) + "\r\nLGOROWLENGTH 2\r\nBEGIN_DATA_FORMAT\r\n" +
                       format + "\r\nEND_DATA_FORMAT\r\nBEGIN_DATA\r\n";
    for (const auto& r : rows) {
        text += r + "\r\n";
    }
    return text + "END_DATA\r\n";
}

Value Describe(const std::string& text) {
    return DescribeMeasurement(
        std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

TEST(MeasurementFile, LabColumnsAreFoundByName) {
    const Value d = Describe(File("Lab_B SAMPLE_ID lab_a LAB_L", {"-3 1 2.5 50", "4 2 -1 60.25"}));
    ASSERT_EQ(ErrValue(DescriptionError(d)), 0);
    EXPECT_TRUE(MeasuredWithUV(d));
    std::vector<double> lab(6);
    ASSERT_EQ(ErrValue(MeasuredLab(d, 2, lab)), 0);
    EXPECT_EQ(lab, (std::vector<double>{50, 2.5, -3, 60.25, -1, 4}));
}

TEST(MeasurementFile, RowsAndValuesMustBeWhole) {
    std::vector<double> lab(6);
    const Value two = Describe(File("LAB_L LAB_A LAB_B", {"1 2 3", "4 5 6"}));
    EXPECT_EQ(ErrValue(MeasuredLab(two, 3, lab)), kErrNumberOfSets);
    std::vector<double> small(5);
    EXPECT_EQ(ErrValue(MeasuredLab(two, 2, small)), kErrNumberOfSets);
    const Value bad = Describe(File("LAB_L LAB_A LAB_B", {"1 2 3", "4 x 6"}));
    EXPECT_EQ(ErrValue(MeasuredLab(bad, 2, lab)), kErrData);
    const Value noB = Describe(File("LAB_L LAB_A X", {"1 2 3", "4 5 6"}));
    EXPECT_EQ(ErrValue(MeasuredLab(noB, 2, lab)), kErrDataFormat);
}

TEST(MeasurementFile, TheFileIsBounded) {
    test::ScratchDir scratch;
    const auto big = scratch / "big.txt";
    test::WriteFileText(big, std::string(kMaxMeasurementFile + 1, ' '));
    InstrumentCode result = kInstrOk;
    EXPECT_FALSE(ReadMeasurementFile(big, result));
    EXPECT_EQ(result, kInstrFileRead);
    result = kInstrOk;
    EXPECT_FALSE(ReadMeasurementFile(scratch.path(), result)); // a folder
    EXPECT_EQ(result, kInstrFileRead);
}

} // namespace
