/*
 * Follows a chart on the scanning table from three taught base positions to measured lines, first
 * through the plain functions and then through the accessor that adds an open state. PrepareScan
 * turns the positions into a patch pitch, two speeds and a delay; LineScan works out each line's
 * start and end from the same positions, picks the direction and retries. The direction byte
 * belongs to the caller and is carried from line to line. The accessor must be initialised first,
 * and its positions taught before a scan is prepared.
 */
#include "instruments/eyeone/I1ioDevice.h"

#include "instruments/eyeone/EyeOneSimulator.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace hl::eyeone {
namespace {

// A table that delivers `n` samples per scan, numbered along the head's travel.
void DeliverSamples(EyeOneSimulator& sim, int n) {
    // Replaces the simulator's own scan result. Samples keep the order in which the head passes
    // them, so a backward scan also delivers 0 first.
    sim.setScanHandler([n](const ScanCall&) {
        Reading r;
        for (int i = 0; i < n; ++i) {
            r.samples.push_back({static_cast<float>(i), 0, 0});
        }
        return r;
    });
}

// Patches in total and per row, then the base points B1 (10, 10), B2 (x2, 50) and B3 (x3, 50). B1
// to B2 runs across the lines, B2 to B3 along a row.
MeasureInfo Geometry(uint32_t n, uint32_t l, float x2, float x3) {
    MeasureInfo info;
    info.numOfSets = n;
    info.rowLength = l;
    info.base = {TablePos{10, 10}, TablePos{10, 50}, TablePos{x3, 50}};
    info.base[1].x = x2;
    return info;
}

// The row is shortened by 1 and divided by its 10 gaps, then cut to a whole number. 60 apart gives
// 5.9 and is refused, 61 gives exactly 6, and 90 gives 8.9, kept as 8.
TEST(I1ioDevice, PitchCheck) {
    struct Case {
        float apart;
        DeviceCode result;
        float pitch;
    };
    for (const Case c :
         {Case{60, kMRi1Failed, 0}, Case{61, kMRi1Ok, 6}, Case{90, kMRi1Ok, 8}}) {
        EyeOneSimulator sim;
        MeasureInfo info = Geometry(22, 11, 10, 10 + c.apart);
        EXPECT_EQ(MRi1iO_PrepareScan(sim, info), c.result) << c.apart;
        EXPECT_EQ(info.pitch, c.pitch) << c.apart;
        if (c.result != kMRi1Ok) {
            EXPECT_TRUE(sim.calls().empty()); // refused before any movement or option
        }
    }
}

// Positions are the table's answers: one that no table reports is refused, not converted.
TEST(I1ioDevice, PositionsBeyondAnyTravelAreRefused) {
    // NaN makes every ordered comparison false, and converting a float beyond the integer's range
    // is undefined in C++. The positions must therefore be checked before any conversion, and the
    // pitch stays 0.
    for (const float x3 : {std::numeric_limits<float>::quiet_NaN(),
                           std::numeric_limits<float>::infinity(), 1.7e38f, -5e9f}) {
        EyeOneSimulator sim;
        MeasureInfo info = Geometry(22, 11, 10, x3);
        EXPECT_EQ(MRi1iO_PrepareScan(sim, info), kMRi1Failed) << x3;
        EXPECT_EQ(info.pitch, 0) << x3;
        EXPECT_TRUE(sim.calls().empty()) << x3;
    }
}

// Twice the integration time halves the speeds: at pitch 12, 245 and 216 become 123 and 108. A
// larger pitch raises them. The delay is 200 at the speed of 245 and 300 at 130 and below.
TEST(I1ioDevice, SpeedsAndDelay) {
    struct Case {
        double t;
        float pitch;
        ScanTiming expected;
    };
    const Case cases[] = {
        {0.01, 8, {130, 101, 300}},
        {0.02, 12, {123, 108, 300}},
        {0.01, 12, {245, 216, 200}},
        {0.01, 4, {14, 0, 300}}, // the slow speed never goes below 0
        // Answers no head gives: the speeds stay inside their range.
        {0.01, 1e9f, {UINT32_MAX, UINT32_MAX, 200}},
        {std::numeric_limits<double>::quiet_NaN(), 12, {0, 0, 200}},
    };
    for (const Case& c : cases) {
        const ScanTiming timing = GetSpeedAndDelay(c.t, c.pitch);
        EXPECT_EQ(timing.fastSpeed, c.expected.fastSpeed) << c.t << " " << c.pitch;
        EXPECT_EQ(timing.slowSpeed, c.expected.slowSpeed) << c.t << " " << c.pitch;
        EXPECT_EQ(timing.delay, c.expected.delay) << c.t << " " << c.pitch;
    }
}

TEST(I1ioDevice, PrepareScanSetsDelayFromTheIntegrationTime) {
    EyeOneSimulator sim;
    sim.scriptOption("IntegrationTime", "0.02");
    // 11 patches per line, 121 units: 120 after shortening, P = 12.
    MeasureInfo info = Geometry(33, 11, 10, 131);
    ASSERT_EQ(MRi1iO_PrepareScan(sim, info), kMRi1Ok);
    EXPECT_EQ(info.fastSpeed, 123u);
    EXPECT_EQ(info.slowSpeed, 108u);
    // The shortening takes half a unit from each end: 10 becomes 10.5 and 131 becomes 130.5, which
    // keeps the row centred.
    EXPECT_EQ(info.base[0].x, 10.5f);
    EXPECT_EQ(info.base[2].x, 130.5f);
    EXPECT_EQ(sim.calls(), (std::vector<std::string>{"SetOption I1TScanDelay=300",
                                                     "SetOption I1TIsVisorCoordinate=no"}));
}

TEST(I1ioDevice, LineGeometry) {
    MeasureInfo info = Geometry(30, 10, 10, 100); // three lines
    info.base[1] = {20, 50};
    info.base[2] = {110, 52};
    TablePos start;
    TablePos end;
    ASSERT_EQ(GetStartEndPos(1, info, start, end), kMRi1Ok);
    EXPECT_FLOAT_EQ(start.x, 15);
    EXPECT_FLOAT_EQ(start.y, 30);
    EXPECT_FLOAT_EQ(end.x, 105);
    EXPECT_FLOAT_EQ(end.y, 32);
    // A chart of one line: from B1 by (B3 - B2).
    MeasureInfo one = Geometry(10, 10, 10, 100);
    one.base[2] = {100, 50};
    ASSERT_EQ(GetStartEndPos(0, one, start, end), kMRi1Ok);
    EXPECT_FLOAT_EQ(start.x, 10);
    EXPECT_FLOAT_EQ(end.x, 100);
    EXPECT_EQ(GetStartEndPos(0, Geometry(1, 1, 0, 0), start, end), kMRi1Failed);
}

TEST(I1ioDevice, LinesAlternateAndBackwardSamplesAreReversed) {
    EyeOneSimulator sim;
    DeliverSamples(sim, 10);
    MeasureInfo info = Geometry(30, 10, 10, 100);
    // PrepareScan is not called here, so the speeds it would work out are set by hand.
    info.fastSpeed = 130;
    info.slowSpeed = 100;
    // Passed by reference: 0 means forward, and each successful line leaves the other direction
    // for the next one.
    uint8_t direction = 0;
    std::vector<Lab> out(10);
    int32_t samples = 0;
    std::vector<std::vector<float>> firstSamples;
    for (int32_t line = 0; line < 3; ++line) {
        ASSERT_EQ(MRi1iO_LineScan(sim, line, info, direction, out, samples), kMRi1Ok);
        EXPECT_EQ(samples, 10);
        firstSamples.push_back({out[0][0], out[9][0]});
    }
    const auto scans = sim.scans();
    ASSERT_EQ(scans.size(), 3u);
    EXPECT_LT(scans[0].x1, scans[0].x2); // forward
    EXPECT_GT(scans[1].x1, scans[1].x2); // backward
    EXPECT_LT(scans[2].x1, scans[2].x2);
    // Patch 0 is always the one nearest the line's start.
    EXPECT_EQ(firstSamples[0], (std::vector<float>{0, 9}));
    EXPECT_EQ(firstSamples[1], (std::vector<float>{9, 0}));
    EXPECT_EQ(firstSamples[2], (std::vector<float>{0, 9}));
}

TEST(I1ioDevice, ARetryRunsTheOtherWayAndSlower) {
    EyeOneSimulator sim;
    DeliverSamples(sim, 10);
    MeasureInfo info = Geometry(30, 10, 10, 100);
    info.fastSpeed = 130;
    info.slowSpeed = 100;
    uint8_t direction = 1; // line 1 of a run: backward first
    std::vector<Lab> out(10);
    int32_t samples = 0;
    // Fails the first scan only; the second one falls through to the handler and delivers its ten
    // samples.
    sim.queueResult("Scan", kI1Failed);
    ASSERT_EQ(MRi1iO_LineScan(sim, 1, info, direction, out, samples), kMRi1Ok);
    const auto scans = sim.scans();
    ASSERT_EQ(scans.size(), 2u);
    EXPECT_GT(scans[0].x1, scans[0].x2);
    EXPECT_EQ(scans[0].speed, "130");
    EXPECT_LT(scans[1].x1, scans[1].x2); // the retry runs forward
    // Halfway between the two speeds: (130 + 100) / 2 = 115.
    EXPECT_EQ(scans[1].speed, "115");    // at the middle speed
    EXPECT_EQ(direction, 1);             // the next line runs backward
    EXPECT_EQ(out[0][0], 0.0f);          // read forward, in order
}

TEST(I1ioDevice, LineFailures) {
    MeasureInfo info = Geometry(30, 10, 10, 100);
    info.fastSpeed = 130;
    info.slowSpeed = 100;
    std::vector<Lab> out(10);
    int32_t samples = 0;
    {
        // Three short scans: each try fails, the line fails, speeds fall to the slow one.
        EyeOneSimulator sim;
        // One sample short of the ten wanted, so a scan that reports success still counts as a
        // failed try. The three tries run at 130, 115 and 100.
        DeliverSamples(sim, 9);
        uint8_t direction = 0;
        EXPECT_EQ(MRi1iO_LineScan(sim, 0, info, direction, out, samples), kMRi1Failed);
        const auto scans = sim.scans();
        ASSERT_EQ(scans.size(), 3u);
        EXPECT_EQ(scans[2].speed, "100");
    }
    for (const int32_t lost : {kI1DeviceNotConnected, kI1TableNotConnected}) {
        EyeOneSimulator sim;
        DeliverSamples(sim, 10);
        // A lost head or table cannot be cured by scanning again, so the line gives up after this
        // one try, although the handler could deliver a full line.
        sim.queueResult("Scan", lost);
        uint8_t direction = 0;
        EXPECT_EQ(MRi1iO_LineScan(sim, 0, info, direction, out, samples), kMRi1Failed) << lost;
        EXPECT_EQ(sim.scans().size(), 1u) << lost; // no retry
    }
    EyeOneSimulator sim;
    uint8_t direction = 0;
    // A negative line number is refused before the table moves.
    EXPECT_EQ(MRi1iO_LineScan(sim, -1, info, direction, out, samples), kMRi1Failed);
    EXPECT_TRUE(sim.scans().empty());
}

TEST(I1ioAccessor, OpenCalibrateTeachAndClose) {
    EyeOneSimulator sim;
    i1iO_Accessor accessor(sim);
    // Before it is opened the accessor answers for itself: calibration reports "not open", the key
    // query "not connected".
    EXPECT_EQ(accessor.i1iOCalibrate(), kAccessorNotOpen);
    EXPECT_EQ(accessor.i1iOKeyPressed(), kKeyNotConnected);
    ASSERT_EQ(accessor.i1iOInitialize(30, 10), kAccessorOk);
    ASSERT_EQ(accessor.i1iOCalibrate(), kAccessorOk);
    // Forgets the calls of opening and calibrating, so the list below shows the preparation for
    // teaching alone, in its order.
    sim.clearCalls();
    ASSERT_EQ(accessor.i1iOPrepareGetBasePosition(), kAccessorOk);
    EXPECT_EQ(sim.calls(),
              (std::vector<std::string>{"SetOption I1TEnableElectrostaticFoil=yes",
                                        "SetPosition 110.0,110.0", "SetOption I1THoldPosition=no",
                                        "SetOption I1TIsVisorCoordinate=yes"}));
    sim.queuePosition(10, 10);
    sim.queuePosition(10, 50);
    // 61 units from B2 with ten patches per row: 60 over 9 gaps is 6.67, cut to the pitch of 6
    // checked below.
    sim.queuePosition(71, 50);
    for (int32_t i = 0; i < accessor.i1iOGetBasePosNum(); ++i) {
        ASSERT_EQ(accessor.i1iOGetBasePosition(i), kAccessorOk);
    }
    // Valid indexes are 0 to 2; a fourth position is refused and the three taught ones stay as
    // they are.
    EXPECT_EQ(accessor.i1iOGetBasePosition(3), kAccessorFailed);
    EXPECT_EQ(accessor.measureInfo().base[2].x, 71.0f);
    ASSERT_EQ(accessor.i1iOPrepareScan(), kAccessorOk);
    EXPECT_EQ(accessor.measureInfo().pitch, 6.0f);
    sim.clearCalls();
    EXPECT_EQ(accessor.i1iOTerminate(), kAccessorOk);
    // The head is sent home before the options are put back, and the general reset comes last.
    EXPECT_EQ(sim.calls(), (std::vector<std::string>{
                               "GoToHomePosition", "SetOption I1TEnableElectrostaticFoil=no",
                               "SetOption I1THoldPosition=no", "SetOption Reset=All"}));
    EXPECT_EQ(accessor.measureInfo().numOfSets, 0u);
    // Closed: only the geometry is cleared.
    sim.clearCalls();
    EXPECT_EQ(accessor.i1iOTerminate(), kAccessorOk);
    EXPECT_TRUE(sim.calls().empty());
}

TEST(I1ioAccessor, OpenRefusals) {
    EyeOneSimulator noTable;
    noTable.setTableConnected(false);
    i1iO_Accessor a(noTable);
    EXPECT_EQ(a.i1iOInitialize(30, 10), kAccessorFailed);
    // A failed opening leaves the accessor closed, even though the head itself was present.
    EXPECT_FALSE(a.isOpen());

    EyeOneSimulator foreign;
    foreign.scriptOption("DeviceType", "Other");
    i1iO_Accessor b(foreign);
    EXPECT_EQ(b.i1iOInitialize(30, 10), kAccessorFailed);
}

// Filter "2" succeeds without writing, so a start value of 1 or 0 comes back as it was. Only "1"
// writes, setting 0. An unknown filter fails and also leaves the value alone.
TEST(I1ioAccessor, UVFilterFromTheDeviceInformation) {
    struct Case {
        const char* physical;
        uint16_t start;
        AccessorCode result;
        uint16_t uv;
    };
    // The information names the filter "UVCut", "no" or "unknown": "UVCut" leaves the caller's
    // value (the plug-in starts with 1).
    for (const Case c : {Case{"2", 1, kAccessorOk, 1}, Case{"2", 0, kAccessorOk, 0},
                         Case{"1", 1, kAccessorOk, 0}, Case{"3", 1, kAccessorFailed, 1}}) {
        EyeOneSimulator sim;
        sim.scriptOption("PhysicalFilter", c.physical);
        i1iO_Accessor accessor(sim);
        ASSERT_EQ(accessor.i1iOInitialize(30, 10), kAccessorOk);
        uint16_t uv = c.start;
        EXPECT_EQ(accessor.i1iOGetUVFilter(uv), c.result) << c.physical;
        EXPECT_EQ(uv, c.uv) << c.physical;
    }
}

TEST(I1ioAccessor, KeyAndTable) {
    EyeOneSimulator sim;
    i1iO_Accessor accessor(sim);
    ASSERT_EQ(accessor.i1iOInitialize(30, 10), kAccessorOk);
    EXPECT_EQ(accessor.i1iOKeyPressed(), kKeyNotPressed);
    sim.pressKey();
    EXPECT_EQ(accessor.i1iOKeyPressed(), kKeyPressed);
    sim.queueKeyAnswers({kI1DeviceNotConnected});
    EXPECT_EQ(accessor.i1iOKeyPressed(), kKeyNotConnected);
    // An unknown code counts as "not pressed" here, whereas MRi1_KeyPressed reports it as a
    // failure. A caller that polls the key simply goes on waiting.
    sim.queueKeyAnswers({17});
    EXPECT_EQ(accessor.i1iOKeyPressed(), kKeyNotPressed);
    EXPECT_EQ(accessor.i1iOIsTableConnected(), kAccessorOk);
    sim.setTableConnected(false);
    // The query has a side effect: on finding the table gone it closes the accessor, so a new
    // i1iOInitialize is needed before going on.
    EXPECT_EQ(accessor.i1iOIsTableConnected(), kAccessorNotOpen);
    EXPECT_FALSE(accessor.isOpen());
}

} // namespace
} // namespace hl::eyeone
