/*
 * These tests run the tool's command-line parser, its main run function and its choice of output
 * class without a printer. Fake stages and engines are passed to exemain in place of the built
 * ones: one pair logs the calls it receives and returns preset results, the other keeps the built
 * input side and collects the lines it delivers. An engine writes its findings back into the
 * stages object that created it, so a test reads everything from that object after exemain
 * returns. Where real files matter, they are made in a scratch directory before the run.
 */
#include "halftone-tool/tool/ToolMain.h"

#include "FrontendBTestSupport.h"
#include "halftone-tool/input/InputChain.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <tiffio.h>
#include <vector>

namespace hl::genB {
namespace {

using test::Argv;

// One command line and what parsing it must give. The fields kind and inputWords are compared only
// when result is kPdOk, so the refused rows fill them with None and 0 merely to complete the
// initialiser.
struct FormCase {
    const char* name;
    std::vector<std::string> words;
    pd::PdCode result;
    InputKind kind;
    std::size_t inputWords;
};

class GetParamsForms : public ::testing::TestWithParam<FormCase> {};

// get_params receives the word array without a count, so it has to find the end of the words from
// the array itself. The records are checked only after a success, because a refused command line
// promises nothing about their content.
TEST_P(GetParamsForms, InputForm) {
    const FormCase& c = GetParam();
    Argv argv(c.words);
    ToolRecords r;
    EXPECT_EQ(get_params(argv.get(), r), c.result);
    if (c.result == pd::kPdOk) {
        EXPECT_EQ(r.ip.input_kind, c.kind);
        EXPECT_EQ(r.ip.input_words.size(), c.inputWords);
    }
}

// The last number of a row counts the words that belong to the input itself. For p.pat 64 32 that
// is 3, the file and its two numbers, while for CHART.TIF h_res 360 it is 1, since the keyword and
// its value are not part of the input. The lambda at the end turns the name field into the test's
// suffix, so names must be unique and hold only characters valid in a test name.
INSTANTIATE_TEST_SUITE_P(
    Words, GetParamsForms,
    ::testing::Values(
        FormCase{"TiffUpperCase", {"CHART.TIF", "h_res", "360"}, pd::kPdOk, InputKind::Tiff, 1},
        FormCase{
            "SecondTiffIsHalftoneDivision", {"a.tif", "b.tif"}, pd::kPdInvalid, InputKind::None, 0},
        FormCase{"PatternWithTwoNumbers", {"p.pat", "64", "32"}, pd::kPdOk, InputKind::Pattern, 3},
        FormCase{"PatternWithOneNumber", {"p.pat", "64"}, pd::kPdInvalid, InputKind::None, 0},
        FormCase{"PatternWithThreeNumbers",
                 {"p.pat", "1", "2", "3"},
                 pd::kPdInvalid,
                 InputKind::None,
                 0},
        FormCase{
            "ConstantColour", {"255", "0", "0", "64", "64"}, pd::kPdOk, InputKind::Constant, 5},
        // Two numbers are no input: they are read as keywords and the first is refused.
        FormCase{"TwoNumbersRefused", {"1", "2"}, pd::kPdInvalid, InputKind::None, 0},
        FormCase{"Empty", std::vector<std::string>{}, pd::kPdInvalid, InputKind::None, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The file sets o_type to 3 and v_res to 360, and the command line sets o_type to 9. The result
// must be 9 and 360: a word given directly replaces the file's value, and a setting found only in
// the file survives.
TEST(GetParamsTest, CommandLineWinsOverTheParameterFile) {
    hl::test::ScratchDir dir;
    hl::test::WriteFileText(dir / "p.txt", "o_type 3\nv_res 360\n");
    Argv argv({"a.tif", "parafile", (dir / "p.txt").string(), "o_type", "9"});
    ToolRecords r;
    ASSERT_EQ(get_params(argv.get(), r), pd::kPdOk);
    EXPECT_EQ(r.ht.output_type, 9);
    EXPECT_EQ(r.ht.v_res, 360);

    Argv missing({"a.tif", "parafile", (dir / "none.txt").string()});
    ToolRecords r2;
    EXPECT_EQ(get_params(missing.get(), r2), pd::kPdOpenFailed);
    EXPECT_FALSE(r2.ip.para_str.has_value()); // the raw texts are freed on refusal
}

// Stages that record the run and answer as told.
class FakeOutput final : public OutputCL {
public:
    // The given value is what Flush reports at the end of the output; the tests use 1 for success
    // and 0 for failure. The null buffers do no harm because neither fake engine touches the
    // output it is handed.
    explicit FakeOutput(int32_t flush) : m_flush(flush) {}
    uint8_t** GetBuffer() override { return nullptr; }
    uint8_t** Out(uint8_t**) override { return nullptr; }
    int32_t Flush() override { return m_flush; }

private:
    int32_t m_flush;
};

// Set the result fields before calling exemain, and use a fresh object for each run, because calls
// is only ever appended to. The engine logs into the same vector, which is what makes the order
// between stage calls and engine calls checkable.
class FakeStages final : public ToolStages {
public:
    pd::PdCode setUp = pd::kPdOk;
    int32_t flushResult = 1;
    std::vector<std::string> calls;
    pd::PdCode SetOtherPara(ToolRecords&) override {
        calls.push_back("SetOtherPara");
        return setUp;
    }
    pd::PdCode SetPaperSize(ToolRecords&) override {
        calls.push_back("SetPaperSize");
        return pd::kPdOk;
    }
    // This call and Input leave no entry in the log, so the expected order says nothing about when
    // they happen. Input may return null since FakeEngine's main loop ignores its input.
    bool AllocateLineBuffer() override { return true; }
    InputCL* Input() override { return nullptr; }
    std::unique_ptr<OutputCL> CreateOutput(OutputKind kind, ToolRecords&, const char*) override {
        calls.push_back(kind == OutputKind::UniversalMw ? "UniversalMw" : "Other");
        return std::make_unique<FakeOutput>(flushResult);
    }
    // Defined below FakeEngine, because make_unique needs the complete engine type.
    std::unique_ptr<MrhtInterface> CreateEngine() override;
    pd::PdCode loopResult = pd::kPdOk;
    int32_t releaseResult = 0;
};

// Keeps a reference to the stages that created it, so those stages must outlive the engine. Its
// results are read from them at call time.
class FakeEngine final : public MrhtInterface {
public:
    explicit FakeEngine(FakeStages& s) : m_s(s) {}
    pd::PdCode ProcCm(HtCmmInfo& cmm, HtHtInfo&, HtInternalParamST&, int32_t table) override {
        // Logs the table number with the auto_black value of the record passed for it, so the test
        // can tell that each table got its own setting and not the other's.
        m_s.calls.push_back("ProcCm" + std::to_string(table) + " mode " +
                            std::to_string(cmm.auto_black));
        return pd::kPdOk;
    }
    pd::PdCode MkTestLut(HtHtInfo&, int32_t) override { return pd::kPdOk; }
    pd::PdCode HalftoneMainLoop(InputCL*, OutputCL*, HtInternalParamST&, char**, int32_t) override {
        m_s.calls.push_back("HalftoneMainLoop");
        return m_s.loopResult;
    }
    int32_t ReleaseMrht() override {
        m_s.calls.push_back("ReleaseMrht");
        return m_s.releaseResult;
    }
    void ChangeHtHtType(int32_t) override {}
    pd::PdCode DispLut(int32_t, int32_t) override { return pd::kPdOk; }
    void LutDump(int32_t) override {}

private:
    FakeStages& m_s;
};

std::unique_ptr<MrhtInterface> FakeStages::CreateEngine() {
    return std::make_unique<FakeEngine>(*this);
}

// A good run must produce the exact call sequence, with intent 3 reaching table 0 and intent2 5
// reaching table 1. The following runs change one or two preset results each and check which of
// them exemain returns.
TEST(ExemainTest, RoadOrderAndResults) {
    Argv argv({"a.tif", "out", "/jobs/Chart.prn", "intent", "3", "intent2", "5"});
    FakeStages stages;
    EXPECT_EQ(exemain(argv.count(), argv.get(), "/res/MW", stages), 0);
    const std::vector<std::string> expected = {
        "SetOtherPara",   "SetPaperSize",     "UniversalMw", "ProcCm0 mode 3",
        "ProcCm1 mode 5", "HalftoneMainLoop", "ReleaseMrht"};
    EXPECT_EQ(stages.calls, expected);

    FakeStages refused;
    refused.setUp = pd::kPdInvalid;
    EXPECT_EQ(exemain(argv.count(), argv.get(), "/res/MW", refused), 1);

    FakeStages release;
    release.releaseResult = 512; // a release failure becomes the result of a good run
    EXPECT_EQ(exemain(argv.count(), argv.get(), "/res/MW", release), 512);

    // Both the loop and the release fail here. The loop's error must win, giving 2 and not 512, so
    // a later clean-up failure cannot hide the first cause.
    FakeStages loop;
    loop.loopResult = pd::kPdEngineFailed;
    loop.releaseResult = 512;
    EXPECT_EQ(exemain(argv.count(), argv.get(), "/res/MW", loop), 2);

    FakeStages fullDisk;
    fullDisk.flushResult = 0; // the end of the output failed: the job must not succeed
    EXPECT_EQ(exemain(argv.count(), argv.get(), "/res/MW", fullDisk), kToolWriteFailed);

    // This command line is refused while it is parsed, so the run must end with 1 before any
    // logged stage is called.
    Argv bad({"a.tif", "media", "PL"});
    FakeStages none;
    EXPECT_EQ(exemain(bad.count(), bad.get(), "/res/MW", none), 1);
    EXPECT_TRUE(none.calls.empty());
}

// The stages of this build run the set-up and the page-size records; the output classes are
// the next step and answer "not built yet".
// The built stages run up to the output class; a microweave folder without resources refuses
// the universal microweave output, which ends the run before any raster is written.
TEST(ExemainTest, BuiltStagesRunUpToTheOutputClasses) {
    hl::test::ScratchDir dir;
    TIFF* tiff = TIFFOpen((dir / "a.tif").c_str(), "w");
    ASSERT_NE(tiff, nullptr);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, 4);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, 2);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    // One line of the image: 4 pixels of 3 samples at 8 bits make 12 bytes. The same zeroed row
    // serves both lines.
    uint8_t row[12] = {};
    TIFFWriteScanline(tiff, row, 0, 0);
    TIFFWriteScanline(tiff, row, 1, 0);
    // Closing writes out the TIFF directory, so it has to happen before exemain opens the file.
    TIFFClose(tiff);
    const std::string job = (dir / "Chart.prn").string();
    Argv argv({(dir / "a.tif").string(), "o_type", "9", "output_bit", "2", "out", job});
    ::testing::internal::CaptureStderr();
    // No stages are passed here, so exemain falls back on its own.
    EXPECT_EQ(exemain(argv.count(), argv.get(), "/res/MW"), kToolRefused);
    // Fetching the captured text also ends the capture, which is why the second run has to start a
    // new one.
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("Error in mw_init()\n"),
              std::string::npos);
    // The job file holds these bytes although the run was refused, which shows that they are
    // written before the output class is created.
    EXPECT_EQ(hl::test::ReadFileBytes(job).size(), 35u); // the three page-size records

    Argv missing({(dir / "none.tif").string(), "out", job});
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(exemain(missing.count(), missing.get(), "/res/MW"), kToolRefused);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("can not open"), std::string::npos);
}

// The built set-up and page records with an engine whose line loop keeps the lines the input
// chain delivers.
class LineKeepingStages final : public ToolStages {
public:
    std::vector<std::vector<uint8_t>> lines;
    pd::PdCode SetOtherPara(ToolRecords& r) override { return m_built->SetOtherPara(r); }
    pd::PdCode SetPaperSize(ToolRecords& r) override { return m_built->SetPaperSize(r); }
    bool AllocateLineBuffer() override { return m_built->AllocateLineBuffer(); }
    InputCL* Input() override { return m_built->Input(); }
    std::unique_ptr<OutputCL> CreateOutput(OutputKind, ToolRecords&, const char*) override {
        return std::make_unique<FakeOutput>(1);
    }
    std::unique_ptr<MrhtInterface> CreateEngine() override;

private:
    std::unique_ptr<ToolStages> m_built = MakeToolStages();
};

// Plays the part of the halftone loop on the input side: it pulls each line from the input chain
// and stores it in the stages, so the test can compare bytes after the run.
class LineKeepingEngine final : public MrhtInterface {
public:
    explicit LineKeepingEngine(LineKeepingStages& s) : m_s(s) {}
    pd::PdCode ProcCm(HtCmmInfo&, HtHtInfo&, HtInternalParamST&, int32_t) override {
        return pd::kPdOk;
    }
    pd::PdCode MkTestLut(HtHtInfo&, int32_t) override { return pd::kPdOk; }
    pd::PdCode HalftoneMainLoop(InputCL* input, OutputCL*, HtInternalParamST&, char**,
                                int32_t) override {
        // The input is rewound before the first line is counted or read; a failure here ends the
        // run as an engine failure.
        if (!input->ResetYPos()) {
            return pd::kPdEngineFailed;
        }
        // Both factors are widened before the multiplication, so it is done in size_t. In the
        // pattern test this is 6 pixels of 4 bytes, 24 bytes a line.
        const size_t bytes = size_t(input->m_pixels) * size_t(input->m_bytesPerPixel);
        // The loop relies on GetData lowering the count that LineCnt returns; it has no other way
        // to end normally. A GetData result of 0 while lines are still due is treated as a
        // failure.
        while (input->LineCnt() != 0) {
            if (input->GetData() == 0) {
                return pd::kPdEngineFailed;
            }
            // The bytes are copied out, so a stored line does not depend on what the input's
            // buffer holds after the next read.
            m_s.lines.emplace_back(input->Buffer(), input->Buffer() + bytes);
        }
        return pd::kPdOk;
    }
    int32_t ReleaseMrht() override { return 0; }
    void ChangeHtHtType(int32_t) override {}
    pd::PdCode DispLut(int32_t, int32_t) override { return pd::kPdOk; }
    void LutDump(int32_t) override {}

private:
    LineKeepingStages& m_s;
};

std::unique_ptr<MrhtInterface> LineKeepingStages::CreateEngine() {
    return std::make_unique<LineKeepingEngine>(*this);
}

// A run with a pattern file and its settings in a parameter file halftones the pattern's lines:
// a 3 x 2 grid of four planes (a STEP ramp, a LOOP and a SAME_LINE row) over 6 x 4 pixels, the
// cells limited once by clustered-dither black before the lines are made.
TEST(ExemainTest, PatternFileRunDeliversThePatternLines) {
    hl::test::ScratchDir dir;
    hl::test::WriteFileText(dir / "chart.pat", "3 2 4\n"
                                               "1 0\n"
                                               "10 STEP 10 3\n"
                                               "SAME_LINE\n"
                                               "LOOP 1 3 40\n"
                                               "50 60 70\n"
                                               "0 0 0\n"
                                               "0 0 0\n"
                                               "#k=5\n"
                                               "k k k\n"
                                               "1 2 3\n");
    hl::test::WriteFileText(dir / "para.txt", "o_type 1\ninput_cmyk 1\nht_type 2\n");
    const std::string out = (dir / "chart.prn").string();
    Argv argv({(dir / "chart.pat").string(), "6", "4", "parafile", (dir / "para.txt").string(),
               "out", out});
    LineKeepingStages stages;
    EXPECT_EQ(exemain(argv.count(), argv.get(), "/res/MW", stages), kToolOK);
    // Cell (row, column) of the planes C, M, Y, K, with K added to C, M and Y.
    auto cell = [](int c, int m, int y, int k) {
        return std::vector<uint8_t>{uint8_t(c + k), uint8_t(m + k), uint8_t(y + k), uint8_t(k)};
    };
    // Builds one 24-byte line by repeating each of the three cells for two pixels.
    auto line = [&](std::vector<uint8_t> a, std::vector<uint8_t> b, std::vector<uint8_t> c) {
        std::vector<uint8_t> v;
        for (const auto* px : {&a, &a, &b, &b, &c, &c}) {
            v.insert(v.end(), px->begin(), px->end());
        }
        return v;
    };
    const auto top = line(cell(10, 40, 0, 5), cell(20, 40, 0, 5), cell(30, 40, 0, 5));
    const auto bottom = line(cell(10, 50, 0, 1), cell(20, 60, 0, 2), cell(30, 70, 0, 3));
    const std::vector<std::vector<uint8_t>> expected = {top, top, bottom, bottom};
    EXPECT_EQ(stages.lines, expected);
    // FakeOutput writes nothing, so whatever is in the file came from the built stages.
    EXPECT_EQ(hl::test::ReadFileBytes(out).size(), 35u); // the page-size records before them
}

// Case counts in some places and not in others. "null" must match exactly, and "Null" falls
// through to the default output; %d and %D select different kinds; yet .TIF is recognised just
// like .tif.
TEST(ExemainTest, OutputKindByName) {
    EXPECT_EQ(ChooseOutputKind("null"), OutputKind::Null);
    EXPECT_EQ(ChooseOutputKind("Null"), OutputKind::UniversalMw);
    EXPECT_EQ(ChooseOutputKind("o_%d.TIF"), OutputKind::TiffPlanes);
    EXPECT_EQ(ChooseOutputKind("o_%D.tiff"), OutputKind::Tiff2Bit);
    EXPECT_EQ(ChooseOutputKind("o.tif"), OutputKind::Tiff);
    EXPECT_EQ(ChooseOutputKind("o.h2o"), OutputKind::HalftoneDump);
    EXPECT_EQ(ChooseOutputKind("s:o.prn"), OutputKind::SimpleMw);
    EXPECT_EQ(ChooseOutputKind("/jobs/Chart.prn"), OutputKind::UniversalMw);
}

// Without a job file the name decides, and a name that matches no special form gives the variant's
// own printer output: UniversalMw for kToolB1, BandMw for kToolB2. With a job file that printer
// output is chosen whatever the name says, even for "null" or a .tif ending.
TEST(ExemainTest, AJobFileHandedInIsWrittenByThePrinterJobOutput) {
    constexpr int kJob = 7; // any open descriptor
    const struct {
        // Held by reference so that the failure message can identify the variant by comparing its
        // address with that of kToolB2.
        const ToolVariant& variant;
        const char* out;
        int jobFile;
        OutputKind kind;
    } kCases[] = {
        {kToolB1, "/jobs/Chart.prn", pd::kNoJobFile, OutputKind::UniversalMw},
        {kToolB2, "/jobs/Chart.prn", pd::kNoJobFile, OutputKind::BandMw},
        {kToolB2, "o.h2o", pd::kNoJobFile, OutputKind::HalftoneDump},
        {kToolB2, "null", pd::kNoJobFile, OutputKind::Null},
        {kToolB2, "Null", pd::kNoJobFile, OutputKind::BandMw},
        // The job's name is only a name.
        {kToolB1, "/jobs/Chart.tif", kJob, OutputKind::UniversalMw},
        {kToolB1, "s:Chart.prn", kJob, OutputKind::UniversalMw},
        {kToolB2, "/jobs/Chart.tif", kJob, OutputKind::BandMw},
        {kToolB2, "/jobs/o_%D.tiff", kJob, OutputKind::BandMw},
        {kToolB2, "/jobs/Chart.H2O", kJob, OutputKind::BandMw},
        {kToolB2, "null", kJob, OutputKind::BandMw},
        {kToolB2, "s:Chart.prn", kJob, OutputKind::BandMw},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(OutputOf(c.variant, c.out, c.jobFile), c.kind)
            << c.out << " " << c.jobFile << " " << (&c.variant == &kToolB2 ? "B2" : "B1");
    }
}

TEST(ToolTextTest, WordHelpers) {
    Argv argv({"1", "-2", "3x", "4"});
    // Counting stops at the first word that is not wholly a number. "1" and "-2" count, "3x" ends
    // the run, and the "4" behind it is not reached, hence 2.
    EXPECT_EQ(num_str_ar_chk(argv.get()), 2);
    // The match starts at index 2, where "ca" begins. If the second argument were taken as a set
    // of characters, the 'a' at index 0 would already match.
    EXPECT_STREQ(mstrchr("abcabc", "ca"), "cabc");
    EXPECT_EQ(mstrchr("abc", "x"), nullptr);
    EXPECT_STREQ(CntDOutFName(InputKind::Pattern), "duty_pat.txt");
}

} // namespace
} // namespace hl::genB
