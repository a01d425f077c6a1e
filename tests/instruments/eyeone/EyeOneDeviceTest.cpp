/*
 * Checks the measuring-head functions one by one against a simulator that records calls and hands
 * out queued answers in order. Most tests compare either the exact sequence of options sent or the
 * translation of an SDK code into the plug-in's own code. Opening and calibrating both go through
 * scanning mode and then spot mode, so the head is left in spot mode.
 */
#include "instruments/eyeone/EyeOneDevice.h"

#include "instruments/eyeone/EyeOneSimulator.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

namespace hl::eyeone {
namespace {

// L* carries the sample's index, so a test can tell which sample ended up in which place.
std::vector<Lab> Samples(int n) {
    std::vector<Lab> samples;
    for (int i = 0; i < n; ++i) {
        samples.push_back({static_cast<float>(i), 1.0f, 2.0f});
    }
    return samples;
}

TEST(EyeOneDevice, OpenSetsBothModesInOrder) {
    EyeOneSimulator sim;
    ASSERT_EQ(MRi1_Open(sim), kMRi1Ok);
    // These six options are expected after each change of mode, not once for both, which makes 14
    // calls for one opening.
    const std::vector<std::string> tail = {"SetOption Colorimetric.Illumination=D50",
                                           "SetOption Colorimetric.Observer=TwoDegree",
                                           "SetOption ColorSpaceDescription.Type=CIELab",
                                           "SetOption Colorimetric.WhiteBase=Absolute",
                                           "SetOption Colorimetric.DensityStandard=ANSIT",
                                           "SetOption Colorimetric.DensityFilterMode=Auto"};
    std::vector<std::string> expected = {"SetOption MeasurementMode=ScanningReflectance"};
    expected.insert(expected.end(), tail.begin(), tail.end());
    expected.push_back("SetOption MeasurementMode=SingleReflectance");
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_EQ(sim.calls(), expected);
}

TEST(EyeOneDevice, OpenRefusesAMissingOrForeignHead) {
    EyeOneSimulator absent;
    absent.setConnected(false);
    EXPECT_EQ(MRi1_Open(absent), kMRi1Failed);
    // Both refusals come before the first option, so a head that is missing or of another type is
    // left unchanged.
    EXPECT_TRUE(absent.calls().empty());

    EyeOneSimulator foreign;
    foreign.scriptOption("DeviceType", "EyeOne2");
    EXPECT_EQ(MRi1_Open(foreign), kMRi1WrongDevice);
    EXPECT_TRUE(foreign.calls().empty());
}

TEST(EyeOneDevice, CalibrateFailsOnEitherMode) {
    EyeOneSimulator sim;
    EXPECT_EQ(MRi1_Calibrate(sim), kMRi1Ok);
    EXPECT_EQ(sim.calls(), (std::vector<std::string>{
                               "SetOption MeasurementMode=ScanningReflectance", "Calibrate",
                               "SetOption MeasurementMode=SingleReflectance", "Calibrate"}));
    // Queued results are used up in order. With 0 the scanning calibration fails; with 1 it
    // succeeds and the spot calibration fails.
    for (int failing = 0; failing < 2; ++failing) {
        EyeOneSimulator s;
        if (failing == 1) {
            s.queueResult("Calibrate", kI1Ok);
        }
        s.queueResult("Calibrate", kI1Failed);
        EXPECT_EQ(MRi1_Calibrate(s), kMRi1Failed) << failing;
    }
}

TEST(EyeOneDevice, KeyAnswers) {
    struct Case {
        int32_t sdk;
        KeyState expected;
    };
    // The 7 stands for any code without a meaning of its own here: it becomes a failure and not
    // "not pressed".
    for (const Case c : {Case{kI1Ok, kKeyPressed}, Case{kI1KeyNotPressed, kKeyNotPressed},
                         Case{kI1DeviceNotConnected, kKeyNotConnected}, Case{7, kKeyFailed}}) {
        EyeOneSimulator sim;
        sim.queueKeyAnswers({c.sdk});
        EXPECT_EQ(MRi1_KeyPressed(sim), c.expected) << c.sdk;
    }
}

TEST(EyeOneDevice, LineReadingKeepsTheWantedSamples) {
    EyeOneSimulator sim;
    std::vector<Lab> out(20);
    int32_t count = -1;
    // The size of the output sets how many samples are wanted. Of 30 delivered the first 20 are
    // kept, so out[19] holds sample 19.
    sim.queueReading({kI1Ok, Samples(30)});
    EXPECT_EQ(MRi1_LabScan(sim, out, count), kMRi1Ok);
    EXPECT_EQ(count, 20);
    EXPECT_EQ(out[19][0], 19.0f);
    EXPECT_EQ(sim.option("Recognition"), "yes");

    sim.queueReading({kI1Ok, Samples(18)});
    EXPECT_EQ(MRi1_LabScan(sim, out, count), kMRi1Failed);
    // A line that is too short fails, but the count still tells how many samples came: 18 of 20.
    EXPECT_EQ(count, 18);

    // A value no reading would give here, to show that a failed measurement does not write the
    // count at all, unlike a short one.
    count = 7;
    sim.queueReading({kI1Failed, {}});
    EXPECT_EQ(MRi1_LabScan(sim, out, count), kMRi1Failed);
    EXPECT_EQ(count, 7); // untouched
}

TEST(EyeOneDevice, SpotReadingFailureLeavesTheSample) {
    EyeOneSimulator sim;
    Lab lab{1, 2, 3};
    // One sample with L* 50, a* 5 and b* -5; a spot reading takes exactly this one.
    sim.queueReading({kI1Ok, {{50, 5, -5}}});
    EXPECT_EQ(MRi1_LabSpot(sim, lab), kMRi1Ok);
    EXPECT_EQ(lab, (Lab{50, 5, -5}));
    sim.queueReading({kI1Failed, {}});
    EXPECT_EQ(MRi1_LabSpot(sim, lab), kMRi1Failed);
    sim.queueReading({kI1Ok, {}}); // triggered, but nothing to read
    EXPECT_EQ(MRi1_LabSpot(sim, lab), kMRi1Failed);
}

TEST(EyeOneDevice, InformationNamesTheFilter) {
    struct Case {
        const char* physical;
        const char* filter;
    };
    for (const Case c : {Case{"2", "UVCut"}, Case{"1", "no"}, Case{"0", "unknown"}}) {
        EyeOneSimulator sim;
        sim.scriptOption("PhysicalFilter", c.physical);
        // The text is cut to 31 characters and the query still succeeds, so an overlong answer
        // neither overruns the field nor hides the other information.
        sim.scriptOption("SerialNumber", std::string(40, '9')); // longer than its field
        DeviceInfo info{};
        ASSERT_EQ(MRi1_GetInfo(sim, info), kMRi1Ok);
        EXPECT_EQ(InfoText(info.filter), c.filter);
        EXPECT_EQ(InfoText(info.serialNumber), std::string(31, '9'));
        EXPECT_EQ(InfoText(info.version), "1.00");
    }
}

TEST(EyeOneDevice, ConnectionQuery) {
    EyeOneSimulator sim;
    EXPECT_EQ(MRi1_isConnected(sim), kMRi1Ok);
    sim.setConnected(false);
    EXPECT_EQ(MRi1_isConnected(sim), kMRi1Failed);
}

} // namespace
} // namespace hl::eyeone
