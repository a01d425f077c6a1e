/*
 * Checks how CCommand turns a job request into the numbered text entries of a tool's argument
 * vector. Tests build a record with Record, change the fields under test, pass it through
 * test::Request to SetArgv, then read the outcome through Count and Entry. Three parameterized
 * groups vary the print mode, the calibration flags, and the ink mode with the paper path; the
 * plain tests fix the whole layout, the path limits and the reuse of one command. Entries are read
 * by position, so adding or moving an option means changing the expected list and the indexes used
 * here.
 */
#include "frontend-b/job/CCommand.h"

#include "FrontendBTestSupport.h"
#include "JobRequestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace hl::genB {
namespace {

using test::Record;

// The value of an option in the vector: entries 1..35 are name, value pairs.
std::string OptionValue(const CCommand& c, const std::string& name) {
    for (std::size_t i = 1; i < 36; i += 2) {
        // The null test comes first because comparing a std::string with a null char pointer is
        // undefined.
        if (c.Entry(i) && name == c.Entry(i)) {
            return c.Entry(i + 1) ? c.Entry(i + 1) : "<null>";
        }
    }
    return "<none>";
}

// One row of the mode table test: the four request fields that choose a mode, and the outcome.
// Refused rows carry an empty mediaCode, which is not compared because the test returns before
// reaching it.
struct ModeCase {
    const char* name;
    uint32_t media, h, v, driverId;
    int32_t result;
    const char* mediaCode; // "media" value when the result is 0
};

class SetArgvModes : public ::testing::TestWithParam<ModeCase> {};

// Media, both resolutions and the driver mode choose the row together. Media 15 at 2880 x 1440 is
// refused with driver mode 0 but gives media code 158 with driver mode 92. At 1440 x 720 the same
// driver mode 92 gives 144, just as mode 0 does.
TEST_P(SetArgvModes, PicksTheRowOrRefuses) {
    const ModeCase& c = GetParam();
    HTMW_INFO_EX info = Record("/charts/a.tif", "/jobs/Chart.prn");
    info.media = c.media;
    info.h_res = c.h;
    info.v_res = c.v;
    info.driver_mode_id = c.driverId;
    CCommand command;
    // ASSERT rather than EXPECT, since the checks below depend on whether the vector was built.
    ASSERT_EQ(pd::ToJobResult(command.SetArgv(test::Request(info), "/res")), c.result);
    if (c.result != 0) {
        // A refusal must leave no partial vector: the count is 0 and even entry 0, otherwise the
        // input path, is null.
        EXPECT_EQ(command.Count(), 0);
        EXPECT_EQ(command.Entry(0), nullptr);
        return;
    }
    EXPECT_EQ(OptionValue(command, "media"), c.mediaCode);
    // The requested resolution must reach the tool unchanged as decimal text, so 1440 becomes
    // "1440", also where the driver mode chose the row.
    EXPECT_EQ(OptionValue(command, "h_res"), std::to_string(c.h));
    EXPECT_EQ(OptionValue(command, "v_res"), std::to_string(c.v));
    // These two values are the same for all accepted rows, whichever media code is picked.
    EXPECT_EQ(OptionValue(command, "o_type"), "9");
    EXPECT_EQ(OptionValue(command, "mw_mode"), "233");
}

// The generator uses each row's name as the test name suffix, so names must be unique and made of
// letters and digits only, as googletest requires.
INSTANTIATE_TEST_SUITE_P(
    Rows, SetArgvModes,
    ::testing::Values(ModeCase{"FirstRow", 15, 1440, 720, 0, 0, "144"},
                      ModeCase{"SemiglossFine", 38, 1440, 1440, 0, 0, "142"},
                      ModeCase{"LastRow", 26, 1440, 1440, 0, 0, "150"},
                      ModeCase{"MediaWithout2880", 15, 2880, 1440, 0, -11, ""},
                      ModeCase{"UnknownMedia", 2, 1440, 720, 0, -11, ""},
                      ModeCase{"DriverModeAnyMedia", 15, 2880, 1440, 92, 0, "158"},
                      ModeCase{"DriverModeOtherResolution", 15, 1440, 720, 92, 0, "144"},
                      // The row of media 3 names media code 130, which the microweave output
                      // cannot print: refused before anything is written.
                      ModeCase{"MediaCodeWithoutPaperType", 3, 2880, 1440, 0, -11, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Fixes the full order of the vector for the unchanged record, so the expected values depend on
// the defaults that Record fills in. The count of 77 is the input path at entry 0, 74 option
// entries and two calibration slots, which are counted even when null.
TEST(CCommandTest, VectorLayoutOfAJob) {
    HTMW_INFO_EX info = Record("/charts/a.tif", "/jobs/Chart.prn");
    CCommand command;
    ASSERT_EQ(pd::ToJobResult(command.SetArgv(test::Request(info), "/res")), 0);
    EXPECT_EQ(command.Count(), 77);
    EXPECT_STREQ(command.Entry(0), "/charts/a.tif");
    const std::vector<std::string> expected = {"h_res",
                                               "1440",
                                               "v_res",
                                               "720",
                                               "media",
                                               "142",
                                               "expand",
                                               "4",
                                               "o_type",
                                               "9",
                                               "output_bit_per_color",
                                               "2",
                                               "micro_dot",
                                               "size16",
                                               "h_conversion",
                                               "1",
                                               "top_margin",
                                               "3",
                                               "left_margin",
                                               "5",
                                               "rc_dir",
                                               "/res/HT/PK",
                                               "rc_fname",
                                               "Pyr",
                                               "rc_ext",
                                               "bin",
                                               "bi_d",
                                               "0",
                                               "mw_mode",
                                               "233",
                                               "p_path",
                                               "3",
                                               "extension_param",
                                               "0",
                                               "out",
                                               "/jobs/Chart.prn",
                                               "fast720",
                                               "0",
                                               "ht_type",
                                               "1",
                                               "bk_ink",
                                               "-",
                                               "input_cmyk",
                                               "0",
                                               "dbl_gamma",
                                               "normal",
                                               "cnv4n",
                                               "15263478",
                                               "f_module",
                                               "2",
                                               "vdotrate",
                                               "-",
                                               "mw_prt",
                                               "reef",
                                               "mw_type",
                                               "reef",
                                               "disp_tbl",
                                               "0",
                                               "count_dot_file_out",
                                               "0",
                                               "gamma",
                                               "180",
                                               "bright",
                                               "0",
                                               "cont",
                                               "0",
                                               "satu",
                                               "0",
                                               "r_st",
                                               "0",
                                               "g_st",
                                               "0",
                                               "b_st",
                                               "0"};
    // Guards the list itself: the loop below runs over its size, so a dropped pair at the end
    // would otherwise go unchecked. 37 name and value pairs make 74 texts.
    ASSERT_EQ(expected.size(), 74u);
    // The list starts after the input path, so expected[0] is entry 1 and expected[73] is entry
    // 74.
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // Stops at a null entry, because the next line compares the pointer with a std::string.
        ASSERT_NE(command.Entry(i + 1), nullptr) << i + 1;
        EXPECT_EQ(command.Entry(i + 1), expected[i]) << "entry " << i + 1;
    }
    // Without calibration both slots, keyword and path, stay null. Entry 77, one past the last
    // counted entry, must also read as null, like the end of an argv array.
    EXPECT_EQ(command.Entry(75), nullptr);
    EXPECT_EQ(command.Entry(76), nullptr);
    EXPECT_EQ(command.Entry(77), nullptr);
}

// One row of the calibration test. The extension text is the flag value in decimal, so 0x12 is
// expected as "18".
struct CalibCase {
    const char* name;
    uint16_t version;
    uint32_t flags;
    const char* keyword; // null: entries 75 and 76 stay null
    const char* extension;
};

class SetArgvCalibration : public ::testing::TestWithParam<CalibCase> {};

TEST_P(SetArgvCalibration, CalibrationEntriesFollowVersionAndFlags) {
    const CalibCase& c = GetParam();
    HTMW_INFO_EX info = Record("/charts/a.tif", "/jobs/Chart.prn");
    info.version = c.version;
    info.extension_param = c.flags;
    // The calibration path is set for all rows, so null slots in the result come from the version
    // and flags and not from a missing path.
    CopyWholeTextField(info.data_path, "/records/r.clb");
    CCommand command;
    ASSERT_EQ(pd::ToJobResult(command.SetArgv(test::Request(info), "/res")), 0);
    // The count is 77 with or without calibration, so it cannot tell the two apart; the slots
    // themselves have to be tested for null.
    EXPECT_EQ(command.Count(), 77);
    EXPECT_EQ(OptionValue(command, "extension_param"), c.extension);
    if (c.keyword == nullptr) {
        EXPECT_EQ(command.Entry(75), nullptr);
        EXPECT_EQ(command.Entry(76), nullptr);
    } else {
        ASSERT_NE(command.Entry(75), nullptr);
        EXPECT_STREQ(command.Entry(75), c.keyword);
        EXPECT_STREQ(command.Entry(76), "/records/r.clb");
    }
    EXPECT_EQ(command.Entry(77), nullptr);
}

// Version and flags decide together: flag 0x8 gives "gradmender_data" at version 0x220 but no
// keyword at 0x110. Extra bits do not disturb the choice: 0x9 is 0x8 with 0x1 added, keeps the
// same keyword and is passed on whole as "9".
INSTANTIATE_TEST_SUITE_P(
    Flags, SetArgvCalibration,
    ::testing::Values(
        CalibCase{"Version110LeavesSlotsNull", 0x110, 0x10, nullptr, "16"},
        CalibCase{"Version110Bit3", 0x110, 0x8, nullptr, "8"},
        CalibCase{"CalibrationRecord", 0x220, 0x8, "gradmender_data", "8"},
        CalibCase{"DotSizeCalibration", 0x220, 0x10, "smb_calib", "16"},
        // The other option flags go to the tool with the calibration flag.
        CalibCase{"CalibrationRecordWithNozzleCheck", 0x220, 0x9, "gradmender_data", "9"},
        CalibCase{"DotSizeCalibrationWithoutFormFeed", 0x220, 0x12, "smb_calib", "18"},
        CalibCase{"NoCalibration", 0x200, 0x1, nullptr, "1"}),
    [](const auto& info) { return std::string(info.param.name); });

// One row of the ink and paper path test; the two texts are compared only when the result is 0.
struct OptionCase {
    const char* name;
    uint32_t inkMode, paperPath;
    int32_t result;
    const char* rcDir;
    const char* pPath;
};

class SetArgvOptions : public ::testing::TestWithParam<OptionCase> {};

// Both fields are translated, not copied. Ink mode 0 selects the folder ending in PK and 1 the one
// ending in MK; paper path 3 becomes "2" and 259 becomes "3". A paper path with no translation,
// such as 1, refuses the job instead of falling back to a default.
TEST_P(SetArgvOptions, InkModeAndPaperPath) {
    const OptionCase& c = GetParam();
    HTMW_INFO_EX info = Record("/charts/a.tif", "/jobs/Chart.prn");
    info.ink_mode = c.inkMode;
    info.p_path = c.paperPath;
    CCommand command;
    ASSERT_EQ(pd::ToJobResult(command.SetArgv(test::Request(info), "/res")), c.result);
    if (c.result == 0) {
        EXPECT_EQ(OptionValue(command, "rc_dir"), c.rcDir);
        EXPECT_EQ(OptionValue(command, "p_path"), c.pPath);
    }
}

INSTANTIATE_TEST_SUITE_P(Values, SetArgvOptions,
                         ::testing::Values(OptionCase{"PhotoRoll", 0, 3, 0, "/res/HT/PK", "2"},
                                           OptionCase{"MatteSheet", 1, 259, 0, "/res/HT/MK", "3"},
                                           OptionCase{"Manual", 0, 65281, 0, "/res/HT/PK", "1"},
                                           OptionCase{"UnknownPath", 0, 1, -11, "", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

// A record's paths without their terminators are refused when it is read (JobRequestTest).
TEST(CCommandTest, PathsThatDoNotFitAreRefusedNeverCut) {
    // One valid request serves both calls, so the resource folder alone causes the refusals. The
    // long folder has 1020 characters, and the "/HT/PK" part seen in rc_dir would bring it to
    // 1026.
    const JobRequest request = test::Request(Record("/charts/a.tif", "/jobs/Chart.prn"));
    CCommand command;
    // A resource folder whose resource path would not fit the tool's path field.
    EXPECT_EQ(pd::ToJobResult(command.SetArgv(request, std::string(1020, 'r').c_str())), -11);
    EXPECT_EQ(command.Count(), 0);
    // A null resource folder must give the ordinary refusal code as well.
    EXPECT_EQ(pd::ToJobResult(command.SetArgv(request, nullptr)), -11);
}

// Uses one command twice, a good request and then a refused one. If the second call left the first
// vector in place, a caller that overlooked the result could run the tool with the previous job's
// options.
TEST(CCommandTest, RebuildingReplacesTheEarlierVector) {
    HTMW_INFO_EX info = Record("/charts/a.tif", "/jobs/Chart.prn");
    CCommand command;
    ASSERT_EQ(pd::ToJobResult(command.SetArgv(test::Request(info), "/res")), 0);
    info.media = 2; // no row
    EXPECT_EQ(pd::ToJobResult(command.SetArgv(test::Request(info), "/res")), -11);
    EXPECT_EQ(command.Count(), 0);
    EXPECT_EQ(command.Entry(0), nullptr);
}

} // namespace
} // namespace hl::genB
