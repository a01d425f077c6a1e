/*
 * Checks three layers that talk to the reader: the parsing of a chart's geometry text, the
 * reader's setup of its options, and the accessor that sends the geometry, triggers passes and
 * reads the patches. A simulator stands in for the device; it records calls and reads in order,
 * and results queued beforehand make a chosen call fail. The accessor has to be initialized before
 * use and told the chart's geometry before a read-out, and after i1iSisTerminate its calls are
 * refused.
 */
#include "instruments/isis/IsisReader.h"

#include "instruments/isis/IsisSimulator.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace hl::isis {
namespace {

// Rows and columns differ, so a mix-up of the two shows in the counts and in the read-out order.
constexpr const char* kGeometry = "NumberOfRows=4\r\nNumberOfColumns=3\r\nChartSizeX=210.5\r\n"
                                  "PatchSizeX=7\r\nPatchSizeY=7\r\nBarSizeX=2\r\nBarSizeY=3\r\n"
                                  "DistancePaperEdgeToBar=8\r\nMarkersDistance=190\r\n"
                                  "MarkerPatchDistance=4\r\nDistBarToFirstLine=12\r\n";

class IsisAccessorTest : public ::testing::Test {
protected:
    // Initializing already sends options to the simulator. A test that compares the whole list of
    // calls therefore clears it first.
    void SetUp() override {
        test::WriteFileText(dir / "MRHLi1iSis.ini", kGeometry);
        ASSERT_EQ(accessor.i1iSisInitialize(), kIsisAccessorOk);
    }

    test::ScratchDir dir;
    // Declared before the accessor, which works on it by reference and must not outlive it.
    IsisSimulator sim;
    i1iSis_Accessor accessor{sim};
};

TEST(IsisGeometry, ReadsCountsAndLengths) {
    ChartInfo info;
    ASSERT_EQ(ReadChartGeometry(kGeometry, info), kIsisAccessorOk);
    EXPECT_EQ(info.rows, 4u);
    EXPECT_EQ(info.columns, 3u);
    EXPECT_EQ(info.patchCount, 12u);
    EXPECT_FLOAT_EQ(info.chartSizeX, 210.5f);
    EXPECT_FLOAT_EQ(info.distBarToFirstLine, 12.0f);
    EXPECT_FLOAT_EQ(info.markerPatchDistance, 4.0f);
}

TEST(IsisGeometry, Refusals) {
    struct Case {
        const char* text;
        AccessorCode result;
    };
    // A count that is zero, missing or negative is a bad argument. 100000 x 100000 is
    // 10,000,000,000 patches, more than 32 bits can hold, and 1e400 is beyond the range of a
    // double; both are refused as unexpected.
    const Case cases[] = {
        {"NumberOfRows=0\r\nNumberOfColumns=3\r\n", kIsisAccessorBadArgument},
        {"NumberOfColumns=3\r\n", kIsisAccessorBadArgument},
        {"NumberOfRows=-2\r\nNumberOfColumns=3\r\n", kIsisAccessorBadArgument},
        {"NumberOfRows=100000\r\nNumberOfColumns=100000\r\n", kIsisAccessorUnexpected},
        {"NumberOfRows=2\r\nNumberOfColumns=3\r\nPatchSizeX=1e400\r\n", kIsisAccessorUnexpected},
    };
    for (const Case& c : cases) {
        // A new record for each case, so that a patch count of 0 proves that the refusal wrote
        // none.
        ChartInfo info;
        EXPECT_EQ(ReadChartGeometry(c.text, info), c.result) << c.text;
        EXPECT_EQ(info.patchCount, 0u) << c.text; // untouched
    }
    // A missing length reads as 0.
    ChartInfo info;
    // Counts are required but lengths are not.
    ASSERT_EQ(ReadChartGeometry("NumberOfRows=2\r\nNumberOfColumns=3\r\n", info), kIsisAccessorOk);
    EXPECT_EQ(info.patchSizeX, 0.0f);
}

// The full list is compared, so an added, dropped or moved option fails as well.
TEST(IsisReader, InitializeSetsTheOptionsInOrder) {
    IsisSimulator sim;
    MRHLi1iSis reader(sim);
    ASSERT_EQ(reader.Initialize(), kReaderOk);
    EXPECT_EQ(sim.calls(),
              (std::vector<std::string>{"SetOption ColorSpaceDescription.Type=CIELab",
                                        "SetOption Colorimetric.Illumination=D50",
                                        "SetOption Colorimetric.Observer=TwoDegree",
                                        "SetOption Colorimetric.WhiteBase=Absolute",
                                        "SetOption Colorimetric.DensityStandard=ANSIT",
                                        "SetOption Colorimetric.DensityFilterMode=Auto",
                                        "SetOption ChartType=0"}));
}

TEST(IsisReader, InitializeFailuresTerminate) {
    IsisSimulator absent;
    absent.setConnected(false);
    MRHLi1iSis a(absent);
    EXPECT_EQ(a.Initialize(), kReaderNotConnected);
    // Without a connection nothing is sent, not even the reset.
    EXPECT_TRUE(absent.calls().empty());

    IsisSimulator refusing;
    refusing.refuseOption("Colorimetric.Observer");
    MRHLi1iSis b(refusing);
    EXPECT_EQ(b.Initialize(), kReaderBadArgument);
    EXPECT_FALSE(b.connected());
    EXPECT_EQ(refusing.calls().back(), "SetOption Reset=All");
    // The four are the type, the illumination, the refused observer and the closing reset.
    EXPECT_EQ(refusing.calls().size(), 4u); // stopped at the refused option

    IsisSimulator odd;
    // A result code that the reader does not know gets an answer of its own, apart from that for a
    // refused option.
    odd.queueResult("SetOption", 42);
    MRHLi1iSis c(odd);
    EXPECT_EQ(c.Initialize(), kReaderUnexpected);
}

// The file's names are not the device's: BarSizeX goes out as LargeBarSizeX,
// DistancePaperEdgeToBar as DistToLargeBar and MarkerPatchDistance as DistToFirstField. Lengths
// are sent with six decimals.
TEST_F(IsisAccessorTest, ChartInfoIsSentWithTheReadersKeys) {
    sim.clearCalls();
    ASSERT_EQ(accessor.i1iSisSetChartInfo(dir / "MRHLi1iSis.ini"), kIsisAccessorOk);
    EXPECT_EQ(accessor.numOfSets(), 12u);
    // A row is as long as the chart has columns, 3 here, not 4.
    EXPECT_EQ(accessor.rowLength(), 3u);
    EXPECT_EQ(accessor.rows(), 4u);
    EXPECT_EQ(sim.calls(),
              (std::vector<std::string>{
                  "SetOption NumberOfRows=4", "SetOption NumberOfColumns=3",
                  "SetOption ChartSizeX=210.500000", "SetOption PatchSizeX=7.000000",
                  "SetOption PatchSizeY=7.000000", "SetOption LargeBarSizeX=2.000000",
                  "SetOption LargeBarSizeY=3.000000", "SetOption DistToLargeBar=8.000000",
                  "SetOption DistToFirstLineY=12.000000", "SetOption MarkerDistance=190.000000",
                  "SetOption DistToFirstField=4.000000"}));
}

TEST_F(IsisAccessorTest, GeometryFileRefusals) {
    sim.clearCalls();
    EXPECT_EQ(accessor.i1iSisSetChartInfo(dir / "missing.ini"), kIsisAccessorNoFile);
    test::WriteFileText(dir / "zero.ini", "NumberOfRows=0\r\nNumberOfColumns=3\r\n");
    EXPECT_EQ(accessor.i1iSisSetChartInfo(dir / "zero.ini"), kIsisAccessorBadArgument);
    EXPECT_TRUE(sim.calls().empty()); // refused before anything is sent
    // This refusal comes from the device halfway through the list, so it is a failure and not a
    // bad argument.
    sim.refuseOption("PatchSizeY");
    EXPECT_EQ(accessor.i1iSisSetChartInfo(dir / "MRHLi1iSis.ini"), kIsisAccessorFailed);
}

TEST_F(IsisAccessorTest, ReadOutIsColumnMajor) {
    ASSERT_EQ(accessor.i1iSisSetChartInfo(dir / "MRHLi1iSis.ini"), kIsisAccessorOk);
    sim.clearCalls();
    std::vector<Lab> out(12);
    ASSERT_EQ(accessor.i1iSisGetWholeChartTriStimulus(out), kIsisAccessorOk);
    // Pairs of row and column. The row runs fastest, so a whole column is read before the next one
    // begins.
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {{0, 0}, {1, 0}, {2, 0}, {3, 0},
                                                                 {0, 1}, {1, 1}, {2, 1}, {3, 1},
                                                                 {0, 2}, {1, 2}, {2, 2}, {3, 2}};
    EXPECT_EQ(sim.reads(), expected);
    // Buffer k holds row k mod 4 of column k div 4.
    EXPECT_EQ(out[5], (Lab{88, 1, -1}));
    // Index 11 is row 3 of column 2: L is 90 - 2 x 3 = 84, a the column and b the negative row.
    // Index 5 is row 1 of column 1 in the same way.
    EXPECT_EQ(out[11], (Lab{84, 2, -3}));

    // One place short of the 12 patches: refused, not filled in part.
    std::vector<Lab> small(11);
    EXPECT_EQ(accessor.i1iSisGetWholeChartTriStimulus(small), kIsisAccessorBadArgument);
    sim.queueResult("GetTriStimulus", kIsisFailed);
    EXPECT_EQ(accessor.i1iSisGetWholeChartTriStimulus(out), kIsisAccessorFailed);
}

TEST_F(IsisAccessorTest, TwoLineReadOut) {
    ASSERT_EQ(accessor.i1iSisSetChartInfo(dir / "MRHLi1iSis.ini"), kIsisAccessorOk);
    std::vector<Lab> out(6);
    sim.clearCalls();
    // The argument is the first row, counted from 0. Row 2 brings rows 2 and 3 with 3 patches
    // each, row 3 is the last and brings 3 alone, and row 4 does not exist.
    ASSERT_EQ(accessor.i1iSisGetTwoLineTriStimulus(2, out), kIsisAccessorOk);
    EXPECT_EQ(sim.reads().size(), 6u);
    sim.clearCalls();
    ASSERT_EQ(accessor.i1iSisGetTwoLineTriStimulus(3, out), kIsisAccessorOk); // the last row
    EXPECT_EQ(sim.reads().size(), 3u);
    EXPECT_EQ(accessor.i1iSisGetTwoLineTriStimulus(4, out), kIsisAccessorFailed);
}

TEST_F(IsisAccessorTest, ChartInsertion) {
    sim.insertChartAfter(2);
    EXPECT_EQ(accessor.i1iSisIsChartInserted(), kNoChartYet);
    EXPECT_EQ(accessor.i1iSisIsChartInserted(), kNoChartYet);
    EXPECT_EQ(accessor.i1iSisIsChartInserted(), kChartInserted);
    // Codes other than "chart" and "no chart" become kInsertionUnknown, a lost connection
    // included. kReaderGone is the answer of an accessor that has been closed.
    sim.queueResult("IsChartInserted", 12);
    EXPECT_EQ(accessor.i1iSisIsChartInserted(), kInsertionUnknown);
    sim.queueResult("IsChartInserted", kIsisNotConnected);
    EXPECT_EQ(accessor.i1iSisIsChartInserted(), kInsertionUnknown);
}

TEST_F(IsisAccessorTest, UVFilter) {
    sim.clearCalls();
    ASSERT_EQ(accessor.i1iSisSetUVFilter(true), kIsisAccessorOk);
    // The values run against the flag: filter on sends 0 for both options, filter off sends 1.
    EXPECT_EQ(sim.calls(), (std::vector<std::string>{"SetOption MeasurementFlow=0",
                                                     "SetOption IlluminationMode=0"}));
    sim.clearCalls();
    ASSERT_EQ(accessor.i1iSisSetUVFilter(false), kIsisAccessorOk); // PhysicalFilter "1"
    EXPECT_EQ(sim.calls(), (std::vector<std::string>{"SetOption MeasurementFlow=1",
                                                     "SetOption IlluminationMode=1"}));
    // Switching the filter off depends on the PhysicalFilter the device reports. With "2" the
    // request is refused before any option is changed.
    sim.scriptOption("PhysicalFilter", "2");
    sim.clearCalls();
    EXPECT_EQ(accessor.i1iSisSetUVFilter(false), kIsisAccessorBadArgument);
    EXPECT_TRUE(sim.calls().empty());
}

TEST_F(IsisAccessorTest, StepsAndClosing) {
    EXPECT_EQ(accessor.i1iSisTriggerPreScan(), kIsisAccessorOk);
    EXPECT_EQ(accessor.i1iSisTriggerMeasurementTwoLine(), kIsisAccessorOk);
    // The pre-scan is not counted as a measuring pass.
    EXPECT_EQ(sim.passes(), 1);
    sim.queueResult("MoveHome", kIsisFailed);
    EXPECT_EQ(accessor.i1iSisMoveHome(), kIsisAccessorFailed);
    EXPECT_EQ(accessor.i1iSisIsConnected(), kIsisAccessorOk);
    sim.clearCalls();
    EXPECT_EQ(accessor.i1iSisTerminate(), kIsisAccessorOk);
    EXPECT_EQ(sim.calls(), std::vector<std::string>{"SetOption Reset=All"});
    // From here on the accessor is closed, and each call has to say so instead of reaching the
    // device.
    EXPECT_EQ(accessor.i1iSisTriggerPreScan(), kIsisAccessorNotOpen);
    EXPECT_EQ(accessor.i1iSisIsChartInserted(), kReaderGone);
    std::vector<Lab> out(12);
    EXPECT_EQ(accessor.i1iSisGetWholeChartTriStimulus(out), kIsisAccessorNotOpen);
    EXPECT_EQ(accessor.i1iSisSetUVFilter(true), kIsisAccessorNotOpen);
}

TEST_F(IsisAccessorTest, LostReader) {
    sim.setConnected(false);
    EXPECT_EQ(accessor.i1iSisIsConnected(), kIsisAccessorNotOpen);
    // Asking for the connection is what closes the accessor once the reader is lost.
    EXPECT_FALSE(accessor.isOpen());
}

} // namespace
} // namespace hl::isis
