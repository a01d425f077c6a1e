/*
 * Checks how ParseJobRequest turns the plug-in's raw record into a typed JobRequest: which records
 * it refuses, what each field becomes, and when data_path is read at all. The tests start from the
 * valid record of Good, change some fields, parse, and compare the result code or the typed
 * fields. The last test goes through the three entries of the plug-in instead, to show that they
 * answer the same refusal for null and unusable records and leave no file behind.
 */
#include "road/JobRequest.h"

#include "FrontendBTestSupport.h"
#include "JobRequestSupport.h"
#include "frontend-b/job/PlugInEntry.h"
#include "support/TestSupport.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace hl::genB {
namespace {

using test::Record;

// The tests do not create these two files, so each successful parse also shows that parsing does
// not look for them.
HTMW_INFO_EX Good() {
    return Record("/charts/a.tif", "/jobs/Chart.prn");
}

// Fills the field to its last byte, leaving no terminator. Taking the array by reference keeps its
// size: sizeof is 1024 here, where a pointer parameter would give the size of a pointer. A field
// of another length does not compile.
void Unterminated(char (&field)[1024]) {
    std::memset(field, 'x', sizeof field);
}

// change is a plain function pointer, so the lambdas in the table cannot capture anything.
struct RefusalCase {
    const char* name;
    void (*change)(HTMW_INFO_EX&);
};

// Every refusal answers the code the job answers for an unusable record.
TEST(JobRequestTest, UnusableRecordsAreRefused) {
    // Each entry spoils one thing in a good record, so a refusal can be put down to it. The
    // h_conversion values fall between or beyond the accepted 0, 1, 3, 7 and 15, which are the
    // dots per pixel less one: 7 stands for 8 dots, while 8 stands for nothing.
    const RefusalCase cases[] = {
        {"ChartPathWithoutTerminator", [](HTMW_INFO_EX& i) { Unterminated(i.tiff_path); }},
        {"JobPathWithoutTerminator", [](HTMW_INFO_EX& i) { Unterminated(i.prn_path); }},
        {"EmptyJobPath", [](HTMW_INFO_EX& i) { i.prn_path[0] = '\0'; }},
        {"CalibrationRecordPathWithoutTerminator",
         [](HTMW_INFO_EX& i) {
             // The flag is needed for the refusal: without a calibration flag an unterminated
             // data_path is not read and the record passes.
             i.extension_param = kHTMWCalibRecordPath;
             Unterminated(i.data_path);
         }},
        {"ColorIdPathWithoutTerminator",
         [](HTMW_INFO_EX& i) {
             // The nozzle check bit is set as well, so the calibration flag has to be tested as a
             // bit and not by comparing the whole word.
             i.extension_param = kHTMWColorIDPath | kHTMWNozzleCheck;
             Unterminated(i.data_path);
         }},
        {"BothCalibrationFlags",
         [](HTMW_INFO_EX& i) {
             i.extension_param = kHTMWCalibRecordPath | kHTMWColorIDPath;
             // A proper path, so the pair of flags is the one reason left to refuse the record.
             std::strcpy(i.data_path, "/records/r.clb");
         }},
        {"InkMode2", [](HTMW_INFO_EX& i) { i.ink_mode = 2; }},
        {"InkModeAllBits", [](HTMW_INFO_EX& i) { i.ink_mode = 0xFFFFFFFF; }},
        {"HConversion2", [](HTMW_INFO_EX& i) { i.h_conversion = 2; }},
        {"HConversion4", [](HTMW_INFO_EX& i) { i.h_conversion = 4; }},
        {"HConversion8", [](HTMW_INFO_EX& i) { i.h_conversion = 8; }},
        {"HConversion14", [](HTMW_INFO_EX& i) { i.h_conversion = 14; }},
        {"HConversion16", [](HTMW_INFO_EX& i) { i.h_conversion = 16; }},
        {"AutoCut2", [](HTMW_INFO_EX& i) { i.auto_cut = 2; }},
        {"Bidirectional2", [](HTMW_INFO_EX& i) { i.bi_d = 2; }},
    };
    for (const RefusalCase& c : cases) {
        // A new record for each case; otherwise the damage of one case would carry over and refuse
        // the next.
        HTMW_INFO_EX info = Good();
        c.change(info);
        JobRequest request;
        EXPECT_EQ(pd::ToJobResult(ParseJobRequest(info, request)), kHTMWInvalid) << c.name;
    }
}

TEST(JobRequestTest, GoodRecordGivesTheTypedFields) {
    HTMW_INFO_EX info = Good();
    info.media = 0x10C;
    info.ink_mode = 1;
    info.expand = 8;
    info.h_conversion = 7;
    info.auto_cut = 1;
    // 65281 is 0xFF01, which reads back as the manual path.
    info.p_path = 65281;
    // The two margins differ so that a swap of the fields would be noticed.
    info.top_margin = 11;
    info.left_margin = 12;
    info.bi_d = 1;
    info.extension_param = kHTMWCalibRecordPath | kHTMWNoFormFeed;
    info.driver_mode_id = 92;
    std::strcpy(info.data_path, "/records/r.clb");
    JobRequest r;
    ASSERT_EQ(pd::ToJobResult(ParseJobRequest(info, r)), kHTMWOK);
    EXPECT_EQ(r.chart, "/charts/a.tif");
    EXPECT_EQ(r.job, "/jobs/Chart.prn");
    EXPECT_EQ(r.hRes, 1440u);
    EXPECT_EQ(r.vRes, 720u);
    EXPECT_EQ(r.media, 0x10Cu);
    EXPECT_EQ(r.inkMode, InkMode::MatteBlack);
    EXPECT_EQ(r.expand, 8u);
    EXPECT_EQ(r.hConversion, HConversion::Octuple);
    EXPECT_TRUE(r.autoCut);
    EXPECT_EQ(r.paperPath, PaperPath::Manual);
    EXPECT_EQ(r.topMargin, 11u);
    EXPECT_EQ(r.leftMargin, 12u);
    EXPECT_TRUE(r.bidirectional);
    EXPECT_EQ(r.optionFlags, kHTMWCalibRecordPath | kHTMWNoFormFeed);
    EXPECT_FALSE(r.nozzleCheck());
    // The record's bit says no form feed while the accessor says form feed, so a set bit reads as
    // false here and a clear one as true in the defaults below.
    EXPECT_FALSE(r.formFeed());
    EXPECT_EQ(r.driverModeId, 92u);
    EXPECT_EQ(r.calibration, CalibrationData::CalibrationRecord);
    EXPECT_EQ(r.calibrationPath, "/records/r.clb");

    // Every repeat code the halftone engines take: each input pixel over 1, 2, 4, 8 or 16 dots.
    for (const auto& [word, code] :
         {std::pair{0u, HConversion::Single}, std::pair{1u, HConversion::Double},
          std::pair{3u, HConversion::Quadruple}, std::pair{7u, HConversion::Octuple},
          std::pair{15u, HConversion::Sixteenfold}}) {
        // The same JobRequest is parsed into again on each round, so the new code has to replace
        // the one left by the round before.
        info.h_conversion = word;
        ASSERT_EQ(pd::ToJobResult(ParseJobRequest(info, r)), kHTMWOK) << word;
        EXPECT_EQ(r.hConversion, code) << word;
    }

    // The record's defaults: photo black, no widening, no flags, nothing named by data_path.
    ASSERT_EQ(pd::ToJobResult(ParseJobRequest(Good(), r)), kHTMWOK);
    // r still holds the values of the earlier parses, such as matte black, auto cut and the
    // calibration path. The checks below therefore also show that a parse resets fields the new
    // record does not set and does not merely fill an empty request.
    EXPECT_EQ(r.inkMode, InkMode::PhotoBlack);
    EXPECT_EQ(r.hConversion, HConversion::Double);
    EXPECT_FALSE(r.autoCut);
    EXPECT_FALSE(r.bidirectional);
    EXPECT_EQ(r.paperPath, PaperPath::Sheet);
    EXPECT_FALSE(r.nozzleCheck());
    EXPECT_TRUE(r.formFeed());
    EXPECT_EQ(r.calibration, CalibrationData::None);
    EXPECT_TRUE(r.calibrationPath.empty());
}

TEST(JobRequestTest, ModeValues) {
    const std::pair<uint32_t, HConversion> widenings[] = {{0, HConversion::Single},
                                                          {1, HConversion::Double},
                                                          {3, HConversion::Quadruple},
                                                          {7, HConversion::Octuple}};
    for (const auto& [value, mode] : widenings) {
        HTMW_INFO_EX info = Good();
        info.h_conversion = value;
        JobRequest r;
        ASSERT_EQ(pd::ToJobResult(ParseJobRequest(info, r)), kHTMWOK) << value;
        EXPECT_EQ(r.hConversion, mode) << value;
    }
    // A paper path the tool has no option for is carried as sent: the argument vector refuses
    // it, after the size and free-space checks.
    for (const uint32_t path : {3u, 259u, 65281u, 1u, 0x10103u}) {
        HTMW_INFO_EX info = Good();
        info.p_path = path;
        JobRequest r;
        ASSERT_EQ(pd::ToJobResult(ParseJobRequest(info, r)), kHTMWOK) << path;
        // 0x10103 has 0x0103 = 259 in its low 16 bits, so a parser that cut the value to 16 bits
        // would turn it into a usable path and fail here.
        EXPECT_EQ(static_cast<uint32_t>(r.paperPath), path);
    }
}

// dataTerminated chooses between a proper path and a full field without terminator in data_path;
// calibration is what the parse has to report.
struct CalibrationCase {
    const char* name;
    uint16_t version;
    uint32_t flags;
    bool dataTerminated;
    CalibrationData calibration;
};

// data_path is read only when a record of version 0x200 or later names it.
TEST(JobRequestTest, DataPathIsReadOnlyWhenNamed) {
    // The two unterminated cases pass because nothing names the field: one has no calibration
    // flag, the other is version 0x110, where the flag does not count. For the same reason version
    // 0x110 accepts both flags together, the pair refused in the first test.
    const CalibrationCase cases[] = {
        {"CalibrationRecord", 0x220, kHTMWCalibRecordPath, true,
         CalibrationData::CalibrationRecord},
        {"ColorId", 0x200, kHTMWColorIDPath, true, CalibrationData::ColorId},
        {"NoFlagUnterminated", 0x220, kHTMWNozzleCheck, false, CalibrationData::None},
        {"Version110Unterminated", 0x110, kHTMWCalibRecordPath, false, CalibrationData::None},
        {"Version110BothFlags", 0x110, kHTMWCalibRecordPath | kHTMWColorIDPath, true,
         CalibrationData::None},
    };
    for (const CalibrationCase& c : cases) {
        HTMW_INFO_EX info = Good();
        info.version = c.version;
        info.extension_param = c.flags;
        if (c.dataTerminated) {
            std::strcpy(info.data_path, "/records/r.clb");
        } else {
            Unterminated(info.data_path);
        }
        JobRequest r;
        ASSERT_EQ(pd::ToJobResult(ParseJobRequest(info, r)), kHTMWOK) << c.name;
        EXPECT_EQ(r.calibration, c.calibration) << c.name;
        // The path is empty exactly when there is no calibration, even for the version 0x110
        // record whose data_path holds a proper text.
        EXPECT_EQ(r.calibrationPath.empty(), c.calibration == CalibrationData::None) << c.name;
        // The flags are kept as sent, including calibration bits that the version makes
        // meaningless; calibration is the field that tells whether they count.
        EXPECT_EQ(r.optionFlags, c.flags) << c.name;
    }
}

TEST(JobRequestTest, FullLengthPathsAndTheApplicationNameAsSent) {
    HTMW_INFO_EX info = Good();
    // 1023 characters and the terminator fill the field exactly, the longest path that is still
    // accepted.
    const std::string longest(sizeof info.tiff_path - 1, 'c');
    std::memcpy(info.tiff_path, longest.data(), longest.size());
    info.tiff_path[longest.size()] = '\0';
    std::memset(info.app_name, 'A', sizeof info.app_name); // no terminator: not refused
    JobRequest r;
    ASSERT_EQ(pd::ToJobResult(ParseJobRequest(info, r)), kHTMWOK);
    EXPECT_EQ(r.chart.native(), longest);
    // The application name is the whole field when it holds no terminator, else cut at it.
    EXPECT_EQ(r.applicationName, std::string(sizeof info.app_name, 'A'));
    // memcpy, because strcpy would stop at the inner zero. The 11 bytes are "Hue", a zero,
    // "Ledger" and the closing zero; the rest of the field still holds 'A', and none of it may
    // reach the name.
    std::memcpy(info.app_name, "Hue\0Ledger", 11);
    ASSERT_EQ(pd::ToJobResult(ParseJobRequest(info, r)), kHTMWOK);
    EXPECT_EQ(r.applicationName, "Hue");
}

// The plug-in's three entries read the record before anything else runs.
class EntryPlugIn : public Bundle {
public:
    explicit EntryPlugIn(std::filesystem::path folder)
        : Bundle(kQM04Model), m_folder(std::move(folder)) {}

protected:
    // Points the plug-in at the test's folder. The override works once construction is done: a
    // call from Bundle's constructor would not reach it, and m_folder is set after the base class.
    std::filesystem::path ResourceFolder() const override { return m_folder; }

private:
    std::filesystem::path m_folder;
};

TEST(JobRequestEntryTest, RefusedRecordsAnswerMinus11) {
    hl::test::ScratchDir dir;
    EntryPlugIn plugIn(dir.path());
    // Each entry takes its own record type, so the null check is tried on all three.
    EXPECT_EQ(plugIn.MakePrnFileEx(nullptr), kHTMWInvalid);
    EXPECT_EQ(plugIn.MakePrnFile(nullptr), kHTMWInvalid);
    EXPECT_EQ(plugIn.MakePrnFile2(nullptr), kHTMWInvalid);

    HTMW_INFO_EX ex = Record((dir / "c.tif").string(), (dir / "j.prn").string());
    Unterminated(ex.prn_path);
    EXPECT_EQ(plugIn.MakePrnFileEx(&ex), kHTMWInvalid);
    // Built anew so that prn_path is valid again and the unterminated data_path is the one field
    // left to refuse.
    ex = Record((dir / "c.tif").string(), (dir / "j.prn").string());
    ex.extension_param = kHTMWColorIDPath;
    Unterminated(ex.data_path);
    EXPECT_EQ(plugIn.MakePrnFileEx(&ex), kHTMWInvalid);

    // The older record types start zeroed and get one bad path each: the chart path here, the job
    // path in the next one.
    HTMW_INFO old{};
    Unterminated(old.tiff_path);
    std::strcpy(old.prn_path, (dir / "j.prn").c_str());
    EXPECT_EQ(plugIn.MakePrnFile(&old), kHTMWInvalid);
    HTMW_INFO2 old2{};
    std::strcpy(old2.tiff_path, (dir / "c.tif").c_str());
    Unterminated(old2.prn_path);
    EXPECT_EQ(plugIn.MakePrnFile2(&old2), kHTMWInvalid);
    // The folder is both the resource folder and the place the job paths name, so a job file
    // started by a refused call would be found here.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

} // namespace
} // namespace hl::genB
