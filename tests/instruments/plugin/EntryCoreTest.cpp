// The protocol steps every instrument plug-in shares (EntryCore), through each of the three
// plug-ins' entry classes.
#include "instruments/plugin/EntryCore.h"

#include "InstrTestSupport.h"
#include "chart/ChartJob.h"
#include "instruments/common/InstrumentCodes.h"
#include "instruments/dtp20/Dtp20Entry.h"
#include "instruments/dtp70/Dtp70Entry.h"
#include "instruments/measurefile/MeasurementFileEntry.h"
#include "support/QtTestApp.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using namespace hl;
using namespace hl::test;

// What one plug-in must answer: bundle picks the generated resources and also names the test,
// menuItem and control are what discovery has to write, picture is the file in the model's folder
// that the chart is drawn on, and make builds the entry under test.
struct PlugInCase {
    const char* bundle;
    const char* menuItem;
    uint16_t control;
    const char* picture;
    std::function<std::unique_ptr<MRDEntryProtocol>()> make;
};

// Every test below runs once for each row. The bundle strings end up as test names, so they must
// stay unique and hold only letters, digits and underscores.
const PlugInCase kCases[] = {
    {"MRHLDTP20", "DTP20(Pulse)", 1, "DTP20.tif",
     [] { return std::make_unique<instr::Dtp20Entry>(); }},
    {"MRHLDTP70", "DTP70", 1, "DTP70.tif", [] { return std::make_unique<instr::Dtp70Entry>(); }},
    {"MRHLSpectrolino", "SpectroScan", 0, "Spectrolino.tif",
     [] { return std::make_unique<instr::MeasurementFileEntry>(); }},
};

class EntryCoreTest : public ::testing::TestWithParam<PlugInCase> {
protected:
    // Each test works on its own copy of the bundle in the scratch folder, which is why the tests
    // may rewrite or delete resource files without disturbing one another.
    void SetUp() override {
        App();
        bundle = MakeBundle(scratch, GetParam().bundle);
        entry = GetParam().make();
        ASSERT_EQ(entry->InitMRDEntry(&host, bundle.c_str()), kMRDOk);
    }
    fs::path base() const { return bundle / "Resources" / "MIRAL QM04"; }

    // Members are destroyed in reverse order, so the entry goes first, while the host it was given
    // a pointer to and the files of its bundle still exist.
    ScratchDir scratch;
    RecordingHost host;
    fs::path bundle;
    std::unique_ptr<MRDEntryProtocol> entry;
};

// An empty model name asks only who the plug-in is. The ID is compared as four bytes in memory,
// not as a number, so the byte order counts.
TEST_P(EntryCoreTest, DiscoveryWritesMagicNameAndFlag) {
    mrdplg_info info = ParameterRecord("");
    ASSERT_EQ(entry->DoParameter(&info), kMRDOk);
    EXPECT_EQ(std::memcmp(&info.m_lPlugID, "kVqR", 4), 0);
    EXPECT_STREQ(info.m_szMenuItem, GetParam().menuItem);
    EXPECT_EQ(info.m_bControl, GetParam().control);
    EXPECT_EQ(info.m_usVersion, kMRDVersion);

    // The model name is a good one, so the version 559 alone causes the refusal. The whole record
    // is compared, since a refused call may not write a single field.
    mrdplg_info old = ParameterRecord("MIRAL QM04");
    old.m_usVersion = 559;
    const mrdplg_info before = old;
    EXPECT_EQ(entry->DoParameter(&old), kMRDParameter);
    EXPECT_EQ(std::memcmp(&old, &before, sizeof old), 0);
    EXPECT_EQ(entry->DoParameter(nullptr), kMRDParameter);
}

TEST_P(EntryCoreTest, SupportFlagsFollowTheResourceFolders) {
    WriteFileText(base() / "040999", "a file, not a folder");
    // Each flag starts as the opposite of its expected answer (0 becomes 1, 1 becomes 0), so an
    // entry that was skipped fails the test. Only a real folder directly under the model counts: a
    // missing name, a plain file and a path that climbs out all give 0.
    SUPPORT_CALIB_ENTRY entries[4] = {{"040120", 0}, {"999999", 1}, {"040999", 1}, {"../QM", 1}};
    SUPPORT_CALIB_TABLE table{4, entries};
    mrdplg_info info = ParameterRecord("MIRAL QM04");
    info.m_pSupportCalibTable = &table;
    ASSERT_EQ(entry->DoParameter(&info), kMRDOk);
    EXPECT_EQ(entries[0].m_usFlag, 1);
    EXPECT_EQ(entries[1].m_usFlag, 0);
    EXPECT_EQ(entries[2].m_usFlag, 0);
    EXPECT_EQ(entries[3].m_usFlag, 0);

    // Without its base model folder the model is refused and the flags stay as they were.
    fs::remove_all(base());
    // 7 is a value the entry never writes as an answer here, so any write to the flag would show.
    entries[0].m_usFlag = 7;
    EXPECT_EQ(entry->DoParameter(&info), kMRDParameter);
    EXPECT_EQ(entries[0].m_usFlag, 7);
}

TEST_P(EntryCoreTest, PrepareFillsTheRecordFromTheResources) {
    fs::remove(base() / "040120" / "Target.txt"); // not read for a description alone
    // Without an ink set the record carries -1, which asks for the description alone and composes
    // no chart.
    mrdplg_info info = PrepareRecord("MIRAL QM04", "040120", std::nullopt);
    ASSERT_EQ(entry->DoPrepare(&info), kMRDOk);
    EXPECT_EQ(info.m_lPrintSize, 0);
    EXPECT_EQ(fs::path(info.m_szChart), base() / GetParam().picture);
    EXPECT_EQ(info.m_lInkType, 2);
    EXPECT_EQ(info.m_lNumOfSets, 102);
    // PrinterModel.ini gives LogoPos=15,12 as left and top; in TextRect=60,10,195,20 the right
    // edge is the third value.
    EXPECT_EQ(info.m_stLogoPosition.left, 15.0);
    EXPECT_EQ(info.m_stLogoPosition.top, 12.0);
    EXPECT_EQ(info.m_stTextRect.right, 195.0);
    EXPECT_EQ(info.m_usBackColor, 0);
    EXPECT_EQ(entry->DoFinish(&info), kMRDOk); // nothing composed: nothing to free
}

// One fault at a time is written into an otherwise good file and undone afterwards, so each
// refusal has a single cause.
TEST_P(EntryCoreTest, FaultyChartFilesAreRefused) {
    struct Fault {
        const char* file;
        const char* from;
        const char* to;
        int32_t result;
        int32_t detail;
    } faults[] = {
        {"PrinterModel.ini", "LogoPos=15,12", "LogoPos=0.0,12", kMRDParameter, 0},
        {"PrinterModel.ini", "TextRect=60,10,195,20", "TextRect=60,10,195", kMRDParameter, 0},
        {"040120/Grad.txt", "NUMBER_OF_SETS 102", "NUMBER_OF_SOTS 102", kMRDChartFault,
         instr::kErrNumberOfSets},
        // Six ink columns under the ink type of four inks: the host's array would be too small.
        {"040120/Grad.txt", "INK_TYPE 2", "INK_TYPE 1", kMRDChartFault, instr::kErrInkType},
    };
    for (const Fault& f : faults) {
        const fs::path path = base() / f.file;
        const auto bytes = ReadFileBytes(path);
        std::string text(bytes.begin(), bytes.end());
        const auto at = text.find(f.from);
        // Guards the replacement below: if the resources no longer hold the text, the test stops
        // here with the text's name instead of replacing at an invalid position.
        ASSERT_NE(at, std::string::npos) << f.from;
        WriteFileText(path, std::string(text).replace(at, std::strlen(f.from), f.to));
        mrdplg_info info = PrepareRecord("MIRAL QM04", "040120");
        EXPECT_EQ(entry->DoPrepare(&info), f.result) << f.to;
        // With a detail given, only its own bits are compared and others may be set too. With
        // detail 0 the mask is -1, so the whole field must be 0.
        EXPECT_EQ(info.m_lErrDetail & (f.detail ? f.detail : -1), f.detail) << f.to;
        WriteFileText(path, text);
    }
    // The picture is not put back, so this check has to stay last.
    fs::remove(base() / GetParam().picture);
    mrdplg_info info = PrepareRecord("MIRAL QM04", "040120");
    EXPECT_EQ(entry->DoPrepare(&info), kMRDNoInstrument);
}

TEST_P(EntryCoreTest, TheComposedChartDraws) {
    SDataHeader header{};
    mrdplg_info info = PrepareRecord("MIRAL QM04", "040120", 0);
    info.m_pTiffDataHeader = &header;
    ASSERT_EQ(entry->DoPrepare(&info), kMRDOk);
    // Copies: the header is packed, its fields are not aligned.
    const uint8_t* block = header.m_pucData;
    const uint32_t size = header.m_ulDataSize;
    ASSERT_NE(block, nullptr);
    EXPECT_GT(size, 0u);
    EXPECT_EQ(fs::path(header.m_szInTiffPath), base() / GetParam().picture);
    ASSERT_EQ(CopyChartBlock(header), 0); // the application's own copy, as the host takes it
    // The entry finishes before anything is drawn, so the drawing below can rest only on the
    // copied block and not on memory the entry owned.
    EXPECT_EQ(entry->DoFinish(&info), kMRDOk);
    const fs::path out = scratch / "Chart.tif";
    ASSERT_EQ(SetChartOutputPath(header, out), kJobOK);
    ASSERT_EQ(SelectReplacementEntry(header, 720, 720), kJobOK);
    EXPECT_EQ(DoMakeTiff(header), kJobOK);
    ReleaseChartBlock(header);
    EXPECT_GT(fs::file_size(out), 1000u);
}

INSTANTIATE_TEST_SUITE_P(PlugIns, EntryCoreTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.bundle); });

} // namespace
