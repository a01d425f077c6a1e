/*
 * Checks the argument vector that CCommand builds from a job request, a model and a resource
 * folder. The tests fill an HTMW_INFO_EX, turn it into a request, call SetArgv and then read the
 * result back through Count and Entry. Options near the front are looked up by name, while the
 * fixed layout is checked by index. Refused requests must leave no vector behind, and one CCommand
 * can be built more than once.
 */
#include "frontend-b2/job/CCommand.h"

#include "FrontendBTestSupport.h"
#include "JobRequestSupport.h"

#include <gtest/gtest.h>
#include <string>

namespace hl::genB2 {
namespace {

// The value of an option: entries 1 to 30 are name, value pairs.
std::string OptionValue(const CCommand& c, const std::string& name) {
    // Stepping by two from 1 visits names only, so a value that happens to equal an option name is
    // not taken for one. The last pair is 29 and 30.
    for (std::size_t i = 1; i < 31; i += 2) {
        // The null test has to come first, since comparing a std::string with a null pointer is
        // undefined.
        if (c.Entry(i) != nullptr && name == c.Entry(i)) {
            return c.Entry(i + 1) != nullptr ? c.Entry(i + 1) : "<null>";
        }
    }
    return "<none>";
}

HTMW_INFO_EX Record(uint32_t media, uint32_t h, uint32_t v, uint32_t ink = 0) {
    HTMW_INFO_EX info = genB::test::Record("/charts/a.tif", "/jobs/Chart.prn");
    info.media = media;
    info.h_res = h;
    info.v_res = v;
    info.ink_mode = ink;
    info.p_path = 1;
    return info;
}

// Media and resolution select the row together: with kQM07Model, media 10 is refused at 720 x 720
// but gives code "145" at 1440 x 720.
TEST(B2CCommandTest, TheRowOfTheModeOrARefusal) {
    const struct {
        const B2Model& model;
        uint32_t media, h, v, ink;
        int32_t result;
        // The null defaults let a refusal row end at its result. A row with result 0 must fill all
        // six strings, because they are compared with std::string below.
        const char *code = nullptr, *bits = nullptr, *dot = nullptr, *mwMode = nullptr,
                   *rcDir = nullptr, *rcName = nullptr;
    } kCases[] = {
        {kQM06Model, 38, 2880, 1440, 0, 0, "158", "1", "size18", "213", "/res/Resources", "Wum"},
        {kQM06Model, 15, 720, 720, 1, 0, "144", "2", "size17", "233", "/res/Resources", "Wum"},
        {kQM06Model, 16, 1440, 720, 0, 0, "107", "2", "size16", "233", "/res/Resources", "Wum"},
        {kQM06Model, 11, 720, 720, 0, -11},  // media 11 has no 720 x 720 row
        {kQM06Model, 38, 1440, 720, 0, -11}, // media 38 only at 2880 x 1440
        {kQM07Model, 38, 2880, 1440, 0, 0, "124", "1", "size5", "213", "/res/Pk8", "Goxpe"},
        {kQM07Model, 2, 720, 720, 1, 0, "144", "2", "size16", "233", "/res/Mk8", "Goxme"},
        {kQM07Model, 73, 1440, 720, 0, 0, "124", "2", "size18", "233", "/res/Pk8", "Goxpe"},
        {kQM07Model, 10, 720, 720, 0, -11}, // its group has only two rows
        {kQM07Model, 10, 1440, 720, 0, 0, "145", "2", "size18", "233", "/res/Pk8", "Goxpe"},
        {kQM08Model, 55, 2880, 1440, 1, 0, "153", "1", "size5", "213", "/res/Mk8", "Goxme"},
        {kQM07Model, 2, 1440, 1440, 0, -11}, // no such resolution in the table
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.model.bundle) + " media " + std::to_string(c.media) + " " +
                     std::to_string(c.h) + "x" + std::to_string(c.v));
        CCommand command(c.model);
        const HTMW_INFO_EX info = Record(c.media, c.h, c.v, c.ink);
        ASSERT_EQ(pd::ToJobResult(command.SetArgv(genB::test::Request(info), "/res")), c.result);
        // GetPrintMode must agree with SetArgv: it holds a value exactly when the build succeeds.
        EXPECT_EQ(command.GetPrintMode(genB::test::Request(info)).has_value(), c.result == 0);
        if (c.result != 0) {
            // A refusal leaves an empty vector, and reading entry 0 of it gives null.
            EXPECT_EQ(command.Count(), 0);
            EXPECT_EQ(command.Entry(0), nullptr);
            continue;
        }
        EXPECT_EQ(OptionValue(command, "media"), c.code);
        EXPECT_EQ(OptionValue(command, "output_bit_per_color"), c.bits);
        EXPECT_EQ(OptionValue(command, "micro_dot"), c.dot);
        EXPECT_EQ(OptionValue(command, "mw_mode"), c.mwMode);
        EXPECT_EQ(OptionValue(command, "rc_dir"), c.rcDir);
        EXPECT_EQ(OptionValue(command, "rc_fname"), c.rcName);
        EXPECT_EQ(OptionValue(command, "rc_ext"), "bin");
        EXPECT_EQ(OptionValue(command, "o_type"), "9");
        EXPECT_EQ(OptionValue(command, "h_res"), std::to_string(c.h));
        EXPECT_EQ(OptionValue(command, "v_res"), std::to_string(c.v));
    }
}

TEST(B2CCommandTest, SeventyThreeEntriesWithTheCalibrationPairLast) {
    const struct {
        const char* name;
        uint16_t version;
        uint32_t flags;
        const char* keyword; // entry 71, or null
    } kCases[] = {
        {"none", kHTMWInfoVersion, 0, nullptr},
        {"record", kHTMWInfoVersion, kHTMWCalibRecordPath, "gradmender_data"},
        {"dot sizes", kHTMWInfoVersion, kHTMWColorIDPath, "smb_calib"},
        {"old record", kHTMWInfoVersion110, kHTMWCalibRecordPath, nullptr},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        HTMW_INFO_EX info = Record(2, 1440, 720);
        info.version = c.version;
        info.extension_param = c.flags;
        // The path is set in all four cases, so the cases without a keyword show that a path alone
        // does not add the calibration pair.
        CopyWholeTextField(info.data_path, "/data/calib.clb");
        CCommand command(kQM07Model);
        ASSERT_EQ(command.SetArgv(genB::test::Request(info), "/res"), pd::kPdOk);
        // The count stays 73 even when entries 71 and 72 are null, so Count does not tell whether
        // a calibration pair is present.
        ASSERT_EQ(command.Count(), 73);
        EXPECT_EQ(command.Entry(73), nullptr);
        EXPECT_STREQ(command.Entry(0), "/charts/a.tif");
        EXPECT_STREQ(command.Entry(1), "h_res");
        // The name at 29 has its value at 30, which ends the pairs OptionValue searches; "out"
        // follows at 31.
        EXPECT_STREQ(command.Entry(29), "mw_mode");
        EXPECT_STREQ(command.Entry(31), "out");
        EXPECT_STREQ(command.Entry(32), "/jobs/Chart.prn");
        EXPECT_STREQ(command.Entry(33), "fast720");
        EXPECT_STREQ(command.Entry(69), "b_st");
        EXPECT_STREQ(command.Entry(70), "0");
        // "old record" carries the same flag as "record" but the 110 version, and so gets no pair.
        if (c.keyword == nullptr) {
            EXPECT_EQ(command.Entry(71), nullptr);
            EXPECT_EQ(command.Entry(72), nullptr);
        } else {
            EXPECT_STREQ(command.Entry(71), c.keyword);
            EXPECT_STREQ(command.Entry(72), "/data/calib.clb");
        }
        // A second build frees the first and gives the same vector.
        ASSERT_EQ(command.SetArgv(genB::test::Request(info), "/res"), pd::kPdOk);
        EXPECT_EQ(command.Count(), 73);
    }
}

TEST(B2CCommandTest, FoldersThatCannotBeWritten) {
    CCommand command(kQM07Model);
    const road::JobRequest request = genB::test::Request(Record(2, 1440, 720));
    // The same null folder gives kPdInvalid from SetArgv but kPdFailure from SetCommandParam.
    EXPECT_EQ(command.SetArgv(request, nullptr), pd::kPdInvalid);
    EXPECT_EQ(command.SetCommandParam(0, request, nullptr), pd::kPdFailure);
    EXPECT_EQ(command.SetCommandParam(92, request, "/res"), pd::kPdFailure);
    // The folder with the model's folder name must fit the tool's path field.
    EXPECT_EQ(command.SetArgv(request, std::string(1019, 'r').c_str()), pd::kPdOk);
    // One character decides it: with a four-character suffix such as "/Mk8", 1019 makes 1023
    // characters and 1020 makes 1024.
    EXPECT_EQ(command.SetArgv(request, std::string(1020, 'r').c_str()), pd::kPdInvalid);
    // The build before this one succeeded, so a count of 0 shows that a failed build also drops
    // the earlier vector.
    EXPECT_EQ(command.Count(), 0);
}

} // namespace
} // namespace hl::genB2
