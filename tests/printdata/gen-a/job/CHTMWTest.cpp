// The generation-A job controller over a test engine: the record and chart checks before
// anything is made, the engine's records and option list, the engine-to-job code map, the model
// table, what a failed job leaves, and whole jobs decoded back onto the page.
#include "gen-a/job/CHTMW.h"

#include "ChartJobFixture.h"
#include "ChartTiff.h"
#include "TestEngineLink.h"
#include "gen-a/job/CCreatePrnKite.h"
#include "gen-a/job/PlugInEntry.h"
#include "jobdecode/JobDecoder.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

namespace hl::genA {
namespace {

namespace fs = std::filesystem;
using test::TestEngineRecord;

// Rows for paper 2 at three resolutions and paper 9 (three bits a dot); headers for paper 2 on
// paper paths 1 and 3 and on the paths 0 and 4, which the PP record cannot carry.
constexpr const char* kSettings = "[PrintMode]\r\nNum=4\r\n"
                                  "Table1=2,0,144,720,720,1,0,1,0,2,16,-1,0\r\n"
                                  "Table2=2,0,144,1440,720,2,0,3,4,2,18,-1,0\r\n"
                                  "Table3=2,0,144,2880,1440,0,0,1,0,1,5,-1,0\r\n"
                                  "Table4=9,0,107,720,720,0,0,1,0,3,16,-1,0\r\n"
                                  "[PrintHeader]\r\nNum=4\r\n"
                                  "Table1=2 1 2 0 0 0 0 120 0 0 0 0 0 0 0 0 0 2\r\n"
                                  "Table2=2 3 2 0 0 1 1 0 0 0 0 36 10 0 2 0 0 2\r\n"
                                  "Table3=2 0 2 0 0 0 0 0 0 0 0 0 0 0 0 0 0 2\r\n"
                                  "Table4=2 4 2 0 0 0 0 0 0 0 0 0 0 0 0 0 0 2\r\n";

// Each test gets a new folder with settings, a chart and two third-path files. run takes a record
// through the whole job, prepare stops after DoPrepare. The test engine notes what it was given in
// m_engine, which outlives the controller and can be inspected afterwards.
class GenAJobTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Creates res as well, which the settings file below needs. HT stays empty: no test here
        // puts a resource file into it.
        fs::create_directories(m_dir / "res/HT");
        hl::test::WriteFileText(m_dir / "res/PrintSettings.ini", kSettings);
        // A calibration record whose size word says 8, and identification data of one value.
        hl::test::WriteFileBytes(m_dir / "calib.clb",
                                 std::vector<uint8_t>{8, 0, 0, 0, 'r', 'e', 'c', '!'});
        hl::test::WriteFileBytes(m_dir / "colour.id", std::vector<uint8_t>{0, 2, 0, 7});
        writeChart(5, 3, 720.0f, 720.0f);
    }
    // Keeps the form and the pixels in the fixture, so that a decoded job can be compared with
    // what was written. A failed ASSERT ends only this helper, not the test that called it.
    void writeChart(uint32_t width, uint32_t length, float xRes, float yRes) {
        m_form.width = width;
        m_form.length = length;
        m_form.xRes = xRes;
        m_form.yRes = yRes;
        m_form.samples = 10;
        m_form.extraSamples = 6;
        m_pixels = hl::test::ChartPixels(m_form);
        ASSERT_TRUE(hl::test::WriteChart(chart(), m_form, m_pixels));
    }
    fs::path chart() const { return m_dir / "chart.tif"; }
    fs::path job() const { return m_dir / "Chart.prn"; }
    // Paper 2 and path 1 pick rows that kSettings holds, so h and v decide which print mode row
    // applies: 720 x 720, 1440 x 720 or 2880 x 1440.
    HTMW_INFO_EX record(uint32_t h, uint32_t v) const {
        HTMW_INFO_EX r = hl::test::ChartJobRecord(chart(), job(), h, v);
        r.media = 2;
        r.p_path = 1;
        return r;
    }
    // Nothing but the inputs in the folder: no job file and no staged file.
    bool onlyInputs() const { return !hl::test::HoldsFileStartingWith(m_dir.path(), "Chart.prn"); }
    // The callbacks refer to the fixture: the free-space answer notes the folder it was asked
    // about, and the engine writes to m_engine. A JobSetup must therefore not outlive the test.
    JobSetup setup(uint64_t freeBytes = uint64_t(1) << 40) {
        JobSetup s;
        s.resourceFolder = m_dir / "res";
        s.freeSpace = [this, freeBytes](const fs::path& folder) {
            m_asked = folder;
            return std::optional<uint64_t>(freeBytes);
        };
        s.makeLink = test::TestEngine(m_engine);
        return s;
    }
    // The whole job through the entry's road, as MakePrnFileEx answers it.
    int32_t run(const HTMW_INFO_EX& r, const JobSetup* overrides = nullptr) {
        const JobSetup s = overrides != nullptr ? *overrides : setup();
        // Internal codes are turned into the public result numbers here, so tests compare with the
        // kHTMW values.
        return pd::ToJobResult(RunGenAJob(*FindGenAModel("QM01"), &r, m_dir / "res", &s));
    }
    // DoPrepare of a controller for the record, as its result integer.
    int32_t prepare(const HTMW_INFO_EX& r) {
        road::JobRequest request;
        // A record that parsing refuses never reaches the controller; its code is mapped in the
        // same way as one from DoPrepare.
        if (const PdCode code = road::ParseJobRequest(r, request); code != kPdOk) {
            return pd::ToJobResult(code);
        }
        CHTMW driver(request, setup());
        return pd::ToJobResult(driver.DoPrepare());
    }
    // Whether this build's band generator has the Reef form of ten planes (the raster start).
    bool reefBuilt() {
        const road::JobRequest request;
        road::JobRequest r;
        // Tries a small ten-plane raster start on a file of its own and takes success as a yes.
        // Tests that need whole jobs skip themselves on a no.
        r.job = m_dir / "probe.prn";
        r.hRes = 720;
        r.vRes = 720;
        CCreatePrnKite writer(r, r.job, PRINT_HEADER{}, "");
        pd::HT_INFO ht{};
        ht.word[pd::kHtMaxWidth] = 8;
        const RasterMode mode{2, 116, 0};
        const bool built = writer.PreviousRasterOutput(&ht, &mode, 0.1f, 0.1f) == kPdOk;
        // Removing a file that does not exist is no error, so this line also serves when the
        // raster start was refused.
        fs::remove(r.job);
        return built;
    }

    hl::test::ScratchDir m_dir{"hl-gena-job"};
    hl::test::ChartForm m_form;
    std::vector<uint8_t> m_pixels;
    TestEngineRecord m_engine;
    fs::path m_asked;
};

TEST_F(GenAJobTest, RecordChecks) {
    struct Case {
        const char* name;
        std::function<void(HTMW_INFO_EX&)> change;
        int32_t result;
    };
    // The last cases miss by one value: kSettings has no mode row for paper 5, no header row for
    // paper 2 on path 2, and 1080 is 1.5 times the chart's 720 dpi.
    const Case cases[] = {
        {"the current record", [](HTMW_INFO_EX&) {}, kHTMWOK},
        {"version 0x100", [](HTMW_INFO_EX& r) { r.version = 0x100; }, kHTMWInvalid},
        {"version 0x110", [](HTMW_INFO_EX& r) { r.version = 0x110; }, kHTMWInvalid},
        {"ink info 2", [](HTMW_INFO_EX& r) { r.ink_mode = 2; }, kHTMWInvalid},
        {"automatic cut 2", [](HTMW_INFO_EX& r) { r.auto_cut = 2; }, kHTMWInvalid},
        {"print direction 2", [](HTMW_INFO_EX& r) { r.bi_d = 2; }, kHTMWInvalid},
        {"both third-path flags",
         [this](HTMW_INFO_EX& r) {
             // The file named here exists, so the refusal comes from the two flags together and
             // not from a failed open.
             r.extension_param = 0x8 | 0x10;
             std::strcpy(r.data_path, (m_dir / "calib.clb").c_str());
         },
         kHTMWInvalid},
        {"calibration record that does not open",
         [this](HTMW_INFO_EX& r) {
             r.extension_param = 0x8;
             std::strcpy(r.data_path, (m_dir / "missing.clb").c_str());
         },
         kHTMWInvalid},
        {"no print mode for the paper", [](HTMW_INFO_EX& r) { r.media = 5; }, kHTMWInvalid},
        {"no print header for the paper path", [](HTMW_INFO_EX& r) { r.p_path = 2; }, kHTMWInvalid},
        {"a job resolution that is not a multiple of the chart's",
         [](HTMW_INFO_EX& r) { r.h_res = 1080; }, kHTMWInvalid},
    };
    for (const Case& c : cases) {
        HTMW_INFO_EX r = record(720, 720);
        c.change(r);
        // Cleared for each case; otherwise setUp could still be true from the accepted record.
        m_engine = {};
        // The accepted record goes only as far as DoPrepare, so its answer does not depend on
        // whether the build can start a ten-plane raster.
        if (c.result == kHTMWOK) {
            EXPECT_EQ(prepare(r), kHTMWOK) << c.name;
            EXPECT_TRUE(m_engine.setUp) << c.name;
            continue;
        }
        EXPECT_EQ(run(r), c.result) << c.name;
        EXPECT_TRUE(onlyInputs()) << c.name;
        EXPECT_FALSE(m_engine.setUp) << c.name; // refused before the engine
    }
}

TEST_F(GenAJobTest, ChartSuffixAndForm) {
    struct Case {
        const char* name;
        const char* file;
        std::function<void(hl::test::ChartForm&)> change;
        int32_t result;
    };
    // The two resolutions may differ by a factor of two in either direction, but 720 x 180, a
    // factor of four, is refused. 300 dpi fails because 720 / 300 = 2.4 is not whole. A missing
    // unit counts as a read failure, a wrong one as invalid.
    const Case cases[] = {
        {"upper-case suffix", "chart.TIF", [](hl::test::ChartForm&) {}, kHTMWOK},
        {"tiff suffix", "chart.tiff", [](hl::test::ChartForm&) {}, kHTMWOK},
        {"LZW", "chart.tif", [](hl::test::ChartForm& f) { f.compression = COMPRESSION_LZW; },
         kHTMWOK},
        {"720 x 360 dpi", "chart.tif", [](hl::test::ChartForm& f) { f.yRes = 360.0f; }, kHTMWOK},
        {"360 x 720 dpi", "chart.tif", [](hl::test::ChartForm& f) { f.xRes = 360.0f; }, kHTMWOK},
        {"a backup's suffix", "chart.tif.bak", [](hl::test::ChartForm&) {}, kHTMWInvalid},
        {"300 dpi", "chart.tif",
         [](hl::test::ChartForm& f) {
             f.xRes = 300.0f;
             f.yRes = 300.0f;
         },
         kHTMWInvalid},
        {"720 x 180 dpi", "chart.tif", [](hl::test::ChartForm& f) { f.yRes = 180.0f; },
         kHTMWInvalid},
        {"centimetres", "chart.tif", [](hl::test::ChartForm& f) { f.unit = RESUNIT_CENTIMETER; },
         kHTMWInvalid},
        {"no resolution unit", "chart.tif", [](hl::test::ChartForm& f) { f.unit.reset(); },
         kHTMWReadFailed},
        {"PackBits", "chart.tif",
         [](hl::test::ChartForm& f) { f.compression = COMPRESSION_PACKBITS; }, kHTMWInvalid},
        {"eight channels", "chart.tif",
         [](hl::test::ChartForm& f) {
             // The extra samples go down with the total, so four ordinary channels remain as in
             // the accepted form (10 - 6 = 8 - 4) and just the number of channels is wrong.
             f.samples = 8;
             f.extraSamples = 4;
         },
         kHTMWInvalid},
        {"nine channels", "chart.tif",
         [](hl::test::ChartForm& f) {
             f.samples = 9;
             f.extraSamples = 5;
         },
         kHTMWInvalid},
        {"16 bits a sample", "chart.tif", [](hl::test::ChartForm& f) { f.bits = 16; },
         kHTMWInvalid},
    };
    for (const Case& c : cases) {
        // Every case starts from a form that is accepted, ten channels at 720 dpi, and changes one
        // property or the file name, so a refusal can be traced to that change.
        hl::test::ChartForm form;
        form.samples = 10;
        form.extraSamples = 6;
        form.xRes = 720.0f;
        form.yRes = 720.0f;
        c.change(form);
        const fs::path file = m_dir / c.file;
        ASSERT_TRUE(hl::test::WriteChart(file, form, hl::test::ChartPixels(form))) << c.name;
        HTMW_INFO_EX r = record(720, 720);
        // The record names the fixture's chart at first; the path is replaced by this case's file.
        std::strcpy(r.tiff_path, file.c_str());
        EXPECT_EQ(prepare(r), c.result) << c.name;
        fs::remove(file);
    }
}

TEST_F(GenAJobTest, EngineRecordsFromTheRowAndTheChart) {
    struct Case {
        const char* name;
        float chartRes;
        uint32_t h, v;
        // Job resolution over chart resolution, less one: 1440 / 360 - 1 = 3. expY is the same
        // ratio down the page without the subtraction: 1440 / 180 = 8.
        int32_t hConversion; // HT_INFO word 7: the whole horizontal expansion, less one
        uint32_t expY;
    } cases[] = {
        {"720 dpi at 720 x 720", 720, 720, 720, 0, 1},
        {"360 dpi at 720 x 720", 360, 720, 720, 1, 2},
        {"360 dpi at 1440 x 720", 360, 1440, 720, 3, 2},
        {"180 dpi at 2880 x 1440", 180, 2880, 1440, 15, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeChart(5, 3, c.chartRes, c.chartRes);
        const HTMW_INFO_EX r = record(c.h, c.v);
        road::JobRequest request;
        ASSERT_EQ(road::ParseJobRequest(r, request), kPdOk);
        m_engine = {};
        CHTMW driver(request, setup());
        ASSERT_EQ(driver.DoPrepare(), kPdOk);
        EXPECT_EQ(driver.InputExpansionX(), 1u); // the input repeats no pixel across
        EXPECT_FALSE(driver.HasExpansionFilter());
        const PRINT_MODE& row = driver.PrintMode();
        // Five chart pixels, each expanded: 360 dpi at 1440 gives 5 * 4 = 20 dots, so the print is
        // 20 / 1440 inch wide. The height follows in the same way from three lines: 3 * 2 / 720
        // inch.
        const uint32_t dots = 5 * uint32_t(c.hConversion + 1);
        // The words in index order. Method, sub-method and dot bits are taken from the
        // controller's own row, so this compares the engine's record with that row and not with
        // the settings file.
        const int32_t ht[20] = {row.ht_method,
                                row.ht_sub,
                                10,
                                16,
                                int32_t(c.h),
                                int32_t(c.v),
                                row.dot_bits,
                                c.hConversion,
                                0,
                                int32_t(dots),
                                0,
                                0x50000,
                                0,
                                -1,
                                0,
                                -1,
                                -1,
                                -1,
                                -1,
                                0};
        for (int w = 0; w < 20; ++w) {
            EXPECT_EQ(m_engine.ht.word[w], ht[w]) << "HT_INFO word " << w;
        }
        for (int w = 0; w < 14; ++w) {
            // Just two words of the colour record are filled: word 7 from the row, and word 8 with
            // 144, the number that stands third in the rows for paper 2.
            const int32_t want = w == 7 ? row.cm_sub : w == 8 ? 144 : 0;
            EXPECT_EQ(m_engine.cmm.word[w], want) << "CMM_INFO word " << w;
        }
        // Without flag 0x8 or 0x10 there is no third-path file and so no option list.
        EXPECT_EQ(m_engine.cmm.options, nullptr);
        EXPECT_EQ(m_engine.cmm.tone_params, nullptr);
        EXPECT_FLOAT_EQ(driver.PrintWidth(), float(dots) / float(c.h));
        EXPECT_FLOAT_EQ(driver.PrintHeight(), float(3 * c.expY) / float(c.v));
        EXPECT_EQ(driver.DoFinish(), kPdOk);
    }
    // The row of 1440 x 720 gives its colour and halftone words.
    writeChart(5, 3, 720.0f, 720.0f);
    m_engine = {};
    ASSERT_EQ(prepare(record(1440, 720)), kHTMWOK);
    // Plain numbers from Table2, unlike the loop above: they would catch a settings row whose
    // fields are read in the wrong order, which a comparison with PrintMode() cannot.
    EXPECT_EQ(m_engine.cmm.word[pd::kCmmSubType], 2);
    EXPECT_EQ(m_engine.ht.word[pd::kHtMethod], 3);
    EXPECT_EQ(m_engine.ht.word[pd::kHtSubMethod], 4);
}

TEST_F(GenAJobTest, ThirdPathFileReachesTheEngineAndNothingPointsAtItAfterwards) {
    struct Case {
        // The flag decides how the same data_path is passed on: 0x8 gives option tag 560, 0x10
        // gives tag 514. head is the first four bytes of the file, which for colour.id is the
        // whole file.
        uint32_t flag;
        const char* file;
        int32_t tag;
        std::vector<uint8_t> head;
    } cases[] = {
        {0x8, "calib.clb", 560, {8, 0, 0, 0}},
        {0x10, "colour.id", 514, {0, 2, 0, 7}},
    };
    for (const Case& c : cases) {
        HTMW_INFO_EX r = record(720, 720);
        r.extension_param = c.flag;
        std::strcpy(r.data_path, (m_dir / c.file).c_str());
        road::JobRequest request;
        ASSERT_EQ(road::ParseJobRequest(r, request), kPdOk);
        m_engine = {};
        CHTMW driver(request, setup());
        ASSERT_EQ(driver.DoPrepare(), kPdOk) << c.tag;
        EXPECT_EQ(m_engine.optionTag, c.tag);
        // These bytes were noted during the set-up, the time at which the entry's pointer can be
        // used.
        EXPECT_EQ(m_engine.optionBytes, c.head);
        // The file's buffer is given back after the set-up: the entry holds no pointer into it.
        const pd::CMM_OPTION_LIST* list = driver.CmmInfo().options;
        // Fatal checks, because the lines after them follow the pointer and read the first entry.
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->count, 1);
        EXPECT_EQ(list->entries[0].tag, c.tag);
        // The entry and its tag stay, but the pointer is cleared. An engine that needs the data
        // later has to copy it during the set-up.
        EXPECT_EQ(list->entries[0].data, nullptr);
        EXPECT_EQ(driver.DoFinish(), kPdOk);
    }
}

// The expected results go by range: 512 to 767 is invalid, 768 to 1023 a missing resource. Below
// 512, 257 and 258 mean no memory, and 259, 260 and 300 a plain failure. 767 and 1023 test the
// upper ends.
TEST_F(GenAJobTest, EngineCodeToJobResult) {
    const struct {
        int32_t engine;
        int32_t job;
    } cases[] = {{768, kHTMWMissingResource}, {512, kHTMWInvalid}, {258, kHTMWNoMemory},
                 {257, kHTMWNoMemory},        {259, kHTMWFailure}, {260, kHTMWFailure},
                 {300, kHTMWFailure},         {767, kHTMWInvalid}, {1023, kHTMWMissingResource}};
    for (const auto& c : cases) {
        m_engine = {};
        // Set after the reset, which would otherwise wipe it. The engine's set-up then answers
        // with this code.
        m_engine.initCode = c.engine;
        EXPECT_EQ(run(record(720, 720)), c.job) << c.engine;
        EXPECT_TRUE(m_engine.setUp);
        EXPECT_TRUE(onlyInputs()) << c.engine; // the header is never written
    }
}

// Claims four lines of four ten-channel pixels and ends after two.
class EndsEarly final : public road::CDataInput {
public:
    EndsEarly() : CDataInput(4, 4, 10, 10, 1, 1, 0) {}

protected:
    // The early end is reported as End with the code left untouched, so nothing here says it is an
    // error. The side that reads must notice that two lines are fewer than the four claimed.
    road::LineResult read1Line(PdCode&) override {
        if (m_currentLine >= 2) {
            return road::LineResult::End;
        }
        std::fill(m_src.begin(), m_src.end(), uint8_t(0x40 * m_currentLine));
        return road::LineResult::Line;
    }
};

TEST_F(GenAJobTest, ImageThatEndsEarlyFailsThePage) {
    EndsEarly input;
    // The input has to be prepared before the engine is linked to it and starts to ask for lines.
    ASSERT_EQ(input.Prepare(), kPdOk);
    const road::JobRequest request;
    // The base writer is used without a Kite header or raster start, so the file holds just the
    // bytes of the planes and its size can be counted.
    road::CCreatePrn writer(request, job());
    ASSERT_EQ(writer.OpenPrn("wb"), kPdOk);
    pd::CMM_INFO cmm{};
    pd::HT_INFO ht{};
    ht.word[pd::kHtInputType] = 10;
    ht.word[pd::kHtOutputType] = 16;
    ht.word[pd::kHtBitsPerDot] = 2;
    test::TestEngineLink link(m_engine);
    ASSERT_EQ(link.InitMRHT(&cmm, &ht, &input, &writer), kPdOk);
    EXPECT_EQ(link.ExpectedLines(), 4u);
    EXPECT_EQ(pd::ToJobResult(link.HalftoneExec()), kHTMWFailure); // -10
    EXPECT_EQ(m_engine.lines, 2u);
    // Ten planes of one byte (four dots of two bits) each, for the two lines read.
    EXPECT_EQ(writer.ClosePrn(), kPdOk);
    // The file is read after ClosePrn, so that all output is in it. The two good lines remain
    // although the page failed.
    EXPECT_EQ(hl::test::ReadFileBytes(job()).size(), 2u * 10u);
}

TEST_F(GenAJobTest, ModelTableNamesEachBundlesResources) {
    struct Case {
        const char* model;
        const char* bundle;
        const char* principal;
        const char* resource7;
    } cases[] = {
        {"QM01", "QM01HT", "QM01HTObject", "KitE007.bin"},
        {"QM02", "QM02HT", "QM02HTObject", "Kyt007.bin"},
        {"QM03", "QM03HT", "QM03HTObject", "Quon007.bin"},
    };
    // Ties the table's length to the cases here: a model added to GenAModels needs a row in this
    // test too.
    ASSERT_EQ(GenAModels().size(), std::size(cases));
    for (const Case& c : cases) {
        const GenAModel* model = FindGenAModel(c.model);
        ASSERT_NE(model, nullptr) << c.model;
        EXPECT_EQ(model->bundle, c.bundle);
        EXPECT_EQ(model->principalClass, c.principal);
        m_engine = {};
        const JobSetup s = setup();
        // A null record must come back as invalid instead of being read.
        EXPECT_EQ(pd::ToJobResult(RunGenAJob(*model, nullptr, m_dir / "res", &s)), kHTMWInvalid);
        const HTMW_INFO_EX r = record(720, 720);
        // The result is not looked at, since the full job depends on the build's band generator.
        // The resource paths are already known once the engine has been set up.
        RunGenAJob(*model, &r, m_dir / "res", &s);
        ASSERT_TRUE(m_engine.setUp) << c.model;
        EXPECT_EQ(m_engine.resources.PathOf(7), m_dir / "res/HT" / c.resource7);
    }
    // An unknown name gives a null pointer, so a caller has to test the answer before using it.
    EXPECT_EQ(FindGenAModel("QM04"), nullptr);
}

TEST_F(GenAJobTest, EntryRefusesTheOlderRecordsAndAMissingResourceFolder) {
    Bundle<nullptr> entry(kQM01);
    HTMW_INFO old{};
    // Both paths are filled in with usable names, so the refusal is about the kind of record and
    // not about empty paths.
    std::strcpy(old.tiff_path, chart().c_str());
    std::strcpy(old.prn_path, job().c_str());
    EXPECT_EQ(entry.MakePrnFile(&old), kHTMWInvalid);
    HTMW_INFO2 old2{};
    std::strcpy(old2.tiff_path, chart().c_str());
    std::strcpy(old2.prn_path, job().c_str());
    EXPECT_EQ(entry.MakePrnFile2(&old2), kHTMWInvalid);
    // The test program is no bundle: no resource folder, so no settings file.
    const HTMW_INFO_EX r = record(720, 720);
    EXPECT_EQ(entry.MakePrnFileEx(&r), kHTMWMissingResource);
    JobSetup s = setup();
    // The set-up still names a good resource folder, but the folder argument is empty, and the
    // answer is a missing resource: the argument decides.
    EXPECT_EQ(pd::ToJobResult(RunGenAJob(*FindGenAModel("QM01"), &r, fs::path(), &s)),
              kHTMWMissingResource);
    // A folder without the settings file must give the same answer as no folder.
    fs::remove(m_dir / "res/PrintSettings.ini");
    EXPECT_EQ(run(r), kHTMWMissingResource);
    EXPECT_TRUE(onlyInputs());
}

TEST_F(GenAJobTest, FreeSpaceOfTheJobFoldersVolume) {
    const HTMW_INFO_EX r = record(720, 720);
    // Ten bytes free, far too few for a job. The check has to come before the engine is set up and
    // before a file is made.
    const JobSetup full = setup(10);
    EXPECT_EQ(run(r, &full), kHTMWDiskFull);
    // The question must be put for the folder that holds the job, not for the job file, which does
    // not exist yet.
    EXPECT_EQ(m_asked, m_dir.path());
    EXPECT_TRUE(onlyInputs());
    EXPECT_FALSE(m_engine.setUp);
}

TEST_F(GenAJobTest, FailedJobLeavesNoJobFileAndFollowsNoLink) {
    // A paper path the header cannot carry fails the header: nothing stays.
    for (const uint32_t path : {0u, 4u}) {
        HTMW_INFO_EX r = record(720, 720);
        // kSettings has header rows for paths 0 and 4, so unlike path 2 in RecordChecks these pass
        // the lookup and fail later, when WriteHeader refuses them. By then there may be something
        // to clean up.
        r.p_path = path;
        EXPECT_EQ(run(r), kHTMWInvalid) << path;
        EXPECT_TRUE(onlyInputs()) << path;
    }
    // A job file name planted as a link to another file: the job never writes through it.
    const fs::path victim = m_dir / "victim";
    hl::test::WriteFileText(victim, "untouched");
    // The first argument is the target and the second the new link, so the job's own name now
    // leads to victim.
    fs::create_symlink(victim, job());
    const int32_t result = run(record(720, 720));
    EXPECT_EQ(hl::test::ReadFileBytes(victim),
              (std::vector<uint8_t>{'u', 'n', 't', 'o', 'u', 'c', 'h', 'e', 'd'}));
    // Whether the job succeeds depends on the build's band generator, so both endings are
    // accepted, each with its own rule for the name. In both, victim must keep its text.
    if (result == kHTMWOK) {
        EXPECT_FALSE(fs::is_symlink(job())); // the whole job took the name's place
    } else {
        EXPECT_TRUE(fs::is_symlink(job())); // left as it was
    }
    // The dot at the end matters: it matches names that extend the job's name but not Chart.prn
    // itself, which exists here in either case.
    EXPECT_FALSE(hl::test::HoldsFileStartingWith(m_dir.path(), "Chart.prn."));
}

// The engine's planes on the page: plane p (colour code kColour[p]) holds the top bits of chart
// channel kSource[p], inverted where kInvert[p] says, each chart pixel dotsAcross dots wide and
// rastersDown rasters high, from the page format's top margin and the 3 mm left margin.
void ExpectTenInkChart(const jobdecode::DecodedJob& decoded, const std::vector<uint8_t>& pixels,
                       uint32_t width, uint32_t length, uint32_t h, uint32_t dotsAcross,
                       uint32_t rastersDown, int32_t bits) {
    static constexpr int32_t kColour[10] = {2, 1, 4, 0, 18, 17, 16, 48, 10, 11};
    static constexpr int kSource[10] = {0, 4, 1, 5, 2, 3, 6, 7, 8, 9};
    static constexpr bool kInvert[10] = {false, true, false, true, false,
                                         false, true, true,  true, true};
    // 3 mm in whole dots, rounded down: 85 at 720 dpi, 170 at 1440 and 340 at 2880.
    const int32_t left = int32_t(float(h * 3) / 25.4f);
    for (int p = 0; p < 10; ++p) {
        const auto it = decoded.planes.find(kColour[p]);
        ASSERT_NE(it, decoded.planes.end()) << "plane " << p;
        const auto& rows = it->second.rows;
        for (uint32_t y = 0; y < length * rastersDown; ++y) {
            const auto row = rows.find(decoded.page.top_margin + int32_t(y));
            for (uint32_t x = 0; x < width * dotsAcross; ++x) {
                uint8_t value =
                    pixels[((y / rastersDown) * width + x / dotsAcross) * 10 + size_t(kSource[p])];
                value = kInvert[p] ? uint8_t(255 - value) : value;
                const size_t at = size_t(left) + x;
                // A row that is absent or too short counts as blank, so the decoder need not store
                // empty dots. A non-zero value expected there still fails.
                const uint8_t got =
                    row == rows.end() || at >= row->second.size() ? 0 : row->second[at];
                // For two bits, value 200 gives 200 >> 6 = 3; inverted it is 55 and gives 0.
                ASSERT_EQ(got, uint8_t(value >> (8 - bits)))
                    << "plane " << p << " raster " << y << " dot " << x;
            }
        }
    }
}

TEST_F(GenAJobTest, WholeJobsDecodedOntoThePage) {
    if (!reefBuilt()) {
        GTEST_SKIP() << "the band generator of this build has no Reef form of ten planes";
    }
    struct Case {
        const char* name;
        float chartRes;
        uint32_t h, v;
        uint32_t flags;
        int32_t bits;
    } cases[] = {
        {"720 x 720 from 720 dpi", 720, 720, 720, 0, 2},
        {"1440 x 720 from 360 dpi", 360, 1440, 720, 0, 2},
        {"2880 x 1440 from 360 dpi", 360, 2880, 1440, 0, 1},
        {"with the nozzle check", 720, 720, 720, 0x1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Also refreshes m_pixels, which the comparison below uses as the wanted picture.
        writeChart(6, 5, c.chartRes, c.chartRes);
        HTMW_INFO_EX r = record(c.h, c.v);
        r.extension_param = c.flags;
        ASSERT_EQ(run(r), kHTMWOK);
        const std::vector<uint8_t> bytes = hl::test::ReadFileBytes(job());
        const jobdecode::DecodedJob decoded = jobdecode::DecodeJob(bytes);
        for (const auto& e : decoded.errors) {
            ADD_FAILURE() << e.offset << ": " << e.message;
        }
        ASSERT_EQ(decoded.h_res, int32_t(c.h));
        ASSERT_EQ(decoded.v_res, int32_t(c.v));
        // Dots for one chart pixel: a 360 dpi chart at 2880 x 1440 gives 8 across and 4 down.
        const uint32_t across = uint32_t(float(c.h) / c.chartRes);
        const uint32_t down = uint32_t(float(c.v) / c.chartRes);
        // A fatal failure in the helper returns only from the helper; this macro makes it end the
        // test as well.
        ASSERT_NO_FATAL_FAILURE(
            ExpectTenInkChart(decoded, m_pixels, 6, 5, c.h, across, down, c.bits));
        // Holds for the nozzle check too, whose footer adds commands after the picture but still
        // only one form feed.
        EXPECT_EQ(decoded.pages, 1);
        fs::remove(job());
    }
}

TEST_F(GenAJobTest, FullDiskDuringTheRasterIsAWriteFailure) {
    if (!reefBuilt()) {
        GTEST_SKIP() << "the band generator of this build has no Reef form of ten planes";
    }
    if (!fs::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full";
    }
    road::JobRequest r;
    r.job = "/dev/full";
    r.hRes = 720;
    r.vRes = 720;
    r.paperPath = static_cast<road::PaperPath>(1);
    CCreatePrnKite writer(r, "/dev/full", PRINT_HEADER{}, "HueLedger");
    pd::HT_INFO ht{};
    // 2000 dots of two bits are 500 bytes for one plane, which makes the ten-plane line below 5000
    // bytes.
    ht.word[pd::kHtMaxWidth] = 2000;
    const RasterMode mode{2, 116, 0};
    ASSERT_EQ(writer.PreviousRasterOutput(&ht, &mode, 1.0f, 1.0f), kPdOk);
    Bytes line(10 * 500);
    PdCode code = kPdOk;
    // The failure may show up late if output is buffered, so lines are written until one fails, at
    // most 64.
    for (int n = 0; n < 64 && code == kPdOk; ++n) {
        for (size_t i = 0; i < line.size(); ++i) {
            // Neighbouring bytes differ and the pattern shifts from line to line, so the data has
            // no long runs of equal bytes.
            line[i] = uint8_t((i * 131 + size_t(n) * 17) ^ (i >> 3));
        }
        code = writer.WriteData(line.data(), line.size());
    }
    // Ending the raster is the last chance for held-back output to fail. It is called only while
    // no error has been seen, so an earlier code is not overwritten.
    if (code == kPdOk) {
        code = writer.AfterRasterOutput();
    }
    EXPECT_EQ(code, kPdFlushFailed); // -6
}

} // namespace
} // namespace hl::genA
