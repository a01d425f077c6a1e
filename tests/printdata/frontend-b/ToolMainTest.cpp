/*
 * Checks the tool's command-line road at three depths: the word parser get_params alone, exemain
 * with fake stages, and exemain with the built stages on a small TIFF. Argv turns word lists into
 * the argument vector both functions take. The fake stages and the engine they create write to one
 * shared call log, so a test can compare the order of the run as well as its result. Result
 * members set before the call steer a fake run to one outcome. The last tests cover the text
 * helpers.
 */
#include "frontend-b/tool/ToolMain.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <tiffio.h>
#include <vector>

namespace hl::genB {
namespace {

// Words as a null-terminated argument vector.
class Argv {
public:
    // The words are moved into the member before their addresses are taken. The pointers lead into
    // m_words, so the list must not change afterwards and the object must stay where it was built.
    Argv(std::vector<std::string> words) : m_words(std::move(words)) {
        for (std::string& w : m_words) {
            m_ptrs.push_back(w.data());
        }
        // get_params receives no count, so this null is how it can find the end of the words.
        m_ptrs.push_back(nullptr);
    }
    char** get() { return m_ptrs.data(); }
    // Leaves out the closing null, as argc does.
    int32_t count() const { return static_cast<int32_t>(m_words.size()); }

private:
    std::vector<std::string> m_words;
    std::vector<char*> m_ptrs;
};

// One command line and what get_params makes of it. A refused case (result 0) fills kind and
// inputWords with None and 0, which are not compared.
struct FormCase {
    const char* name;
    std::vector<std::string> words;
    int32_t result;
    InputKind kind;
    std::size_t inputWords;
};

class GetParamsForms : public ::testing::TestWithParam<FormCase> {};

TEST_P(GetParamsForms, InputForm) {
    const FormCase& c = GetParam();
    Argv argv(c.words);
    ToolRecords r;
    EXPECT_EQ(get_params(argv.get(), r), c.result);
    if (c.result == 1) {
        EXPECT_EQ(r.ip.input_kind, c.kind);
        EXPECT_EQ(r.ip.input_words.size(), c.inputWords);
    }
}

// The input takes the leading words and the keywords follow: CHART.TIF counts as 1 input word
// although h_res 360 comes after it, while p.pat 64 32 counts as 3.
INSTANTIATE_TEST_SUITE_P(
    Words, GetParamsForms,
    ::testing::Values(
        FormCase{"TiffUpperCase", {"CHART.TIF", "h_res", "360"}, 1, InputKind::Tiff, 1},
        FormCase{"SecondTiffIsHalftoneDivision", {"a.tif", "b.tif"}, 0, InputKind::None, 0},
        FormCase{"PatternWithTwoNumbers", {"p.pat", "64", "32"}, 1, InputKind::Pattern, 3},
        FormCase{"PatternWithOneNumber", {"p.pat", "64"}, 0, InputKind::None, 0},
        FormCase{"PatternWithThreeNumbers", {"p.pat", "1", "2", "3"}, 0, InputKind::None, 0},
        FormCase{"ConstantColour", {"255", "0", "0", "64", "64"}, 1, InputKind::Constant, 5},
        // Two numbers are no input: they are read as keywords and the first is refused.
        FormCase{"TwoNumbersRefused", {"1", "2"}, 0, InputKind::None, 0},
        FormCase{"Empty", std::vector<std::string>{}, 0, InputKind::None, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Both sources set o_type, 3 in the file and 9 in the words, and 9 stays. The file's v_res 360 has
// no rival and is kept.
TEST(GetParamsTest, CommandLineWinsOverTheParameterFile) {
    hl::test::ScratchDir dir;
    hl::test::WriteFileText(dir / "p.txt", "o_type 3\nv_res 360\n");
    Argv argv({"a.tif", "parafile", (dir / "p.txt").string(), "o_type", "9"});
    ToolRecords r;
    ASSERT_EQ(get_params(argv.get(), r), 1);
    EXPECT_EQ(r.ht.output_type, 9);
    EXPECT_EQ(r.ht.v_res, 360);

    Argv missing({"a.tif", "parafile", (dir / "none.txt").string()});
    ToolRecords r2;
    EXPECT_EQ(get_params(missing.get(), r2), 0);
    EXPECT_FALSE(r2.ip.para_str.has_value()); // the raw texts are freed on refusal
}

// Stages that record the run and answer as told.
class FakeOutput final : public OutputCL {
public:
    // The value handed back by Flush: 1 lets the run succeed, 0 makes exemain report
    // kToolWriteFailed.
    explicit FakeOutput(int32_t flush) : m_flush(flush) {}
    uint8_t** GetBuffer() override { return nullptr; }
    uint8_t** Out(uint8_t**) override { return nullptr; }
    int32_t Flush() override { return m_flush; }

private:
    int32_t m_flush;
};

class FakeStages final : public ToolStages {
public:
    // Success is 1 here, unlike SetPaperSize below, where 0 lets the run go on.
    int32_t setUp = 1;
    int32_t flushResult = 1;
    std::vector<std::string> calls;
    int32_t SetOtherPara(ToolRecords&) override {
        calls.push_back("SetOtherPara");
        return setUp;
    }
    int32_t SetPaperSize(ToolRecords&) override {
        calls.push_back("SetPaperSize");
        return 0;
    }
    bool AllocateLineBuffer() override { return true; }
    InputCL* Input() override { return nullptr; }
    std::unique_ptr<OutputCL> CreateOutput(OutputKind kind, ToolRecords&, const char*) override {
        // The log tells just the universal microweave kind from the rest, which is enough for the
        // expected road.
        calls.push_back(kind == OutputKind::UniversalMw ? "UniversalMw" : "Other");
        return std::make_unique<FakeOutput>(flushResult);
    }
    // Defined after FakeEngine, because make_unique needs the complete class.
    std::unique_ptr<MrhtInterface> CreateEngine() override;
    int32_t loopResult = 0;
    int32_t releaseResult = 0;
};

class FakeEngine final : public MrhtInterface {
public:
    // Holds a reference to the stages, which must outlive the engine.
    explicit FakeEngine(FakeStages& s) : m_s(s) {}
    int32_t ProcCm(HtCmmInfo& cmm, HtHtInfo&, HtInternalParamST&, int32_t table) override {
        // Logs the table number with auto_black, so the test sees which intent reached which
        // table: intent 3 gives "ProcCm0 mode 3", intent2 5 gives "ProcCm1 mode 5".
        m_s.calls.push_back("ProcCm" + std::to_string(table) + " mode " +
                            std::to_string(cmm.auto_black));
        return 0;
    }
    int32_t MkTestLut(HtHtInfo&, int32_t) override { return 1; }
    // Touches neither input nor output, so the null Input() and null buffers of the fakes do no
    // harm.
    int32_t HalftoneMainLoop(InputCL*, OutputCL*, HtInternalParamST&, char**, int32_t) override {
        m_s.calls.push_back("HalftoneMainLoop");
        return m_s.loopResult;
    }
    int32_t ReleaseMrht() override {
        m_s.calls.push_back("ReleaseMrht");
        return m_s.releaseResult;
    }
    void ChangeHtHtType(int32_t) override {}
    int32_t DispLut(int32_t, int32_t) override { return 0; }
    void LutDump(int32_t) override {}

private:
    FakeStages& m_s;
};

std::unique_ptr<MrhtInterface> FakeStages::CreateEngine() {
    return std::make_unique<FakeEngine>(*this);
}

TEST(ExemainTest, RoadOrderAndResults) {
    Argv argv({"a.tif", "out", "/jobs/Chart.prn", "intent", "3", "intent2", "5"});
    FakeStages stages;
    EXPECT_EQ(exemain(argv.count(), argv.get(), "/res/MW", stages), 0);
    const std::vector<std::string> expected = {
        "SetOtherPara",   "SetPaperSize",     "UniversalMw", "ProcCm0 mode 3",
        "ProcCm1 mode 5", "HalftoneMainLoop", "ReleaseMrht"};
    EXPECT_EQ(stages.calls, expected);

    // Fresh stages for each run keep the call log and the results from carrying over.
    FakeStages refused;
    refused.setUp = 0;
    EXPECT_EQ(exemain(argv.count(), argv.get(), "/res/MW", refused), 1);

    FakeStages release;
    release.releaseResult = 512; // a release failure becomes the result of a good run
    EXPECT_EQ(exemain(argv.count(), argv.get(), "/res/MW", release), 512);

    // When both fail, the main loop's 2 wins over the release's 512.
    FakeStages loop;
    loop.loopResult = 2;
    loop.releaseResult = 512;
    EXPECT_EQ(exemain(argv.count(), argv.get(), "/res/MW", loop), 2);

    FakeStages fullDisk;
    fullDisk.flushResult = 0; // the end of the output failed: the job must not succeed
    EXPECT_EQ(exemain(argv.count(), argv.get(), "/res/MW", fullDisk), kToolWriteFailed);

    // Refused words end the run before the first stage, hence the empty log.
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
    test::ScratchDir dir;
    TIFF* tiff = TIFFOpen((dir / "a.tif").c_str(), "w");
    ASSERT_NE(tiff, nullptr);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, 4);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, 2);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    // One row of 4 pixels with 3 samples of 8 bits: 12 bytes.
    uint8_t row[12] = {};
    TIFFWriteScanline(tiff, row, 0, 0);
    TIFFWriteScanline(tiff, row, 1, 0);
    // Closing writes the directory, so it must come before exemain opens the file.
    TIFFClose(tiff);
    const std::string job = (dir / "Chart.prn").string();
    Argv argv({(dir / "a.tif").string(), "o_type", "9", "output_bit", "2", "out", job});
    ::testing::internal::CaptureStderr();
    // Called without a stages argument, exemain runs the built stages.
    EXPECT_EQ(exemain(argv.count(), argv.get(), "/res/MW"), kToolRefused);
    // Reading the text also ends the capture, which must happen before the next one starts.
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("Error in mw_init()\n"),
              std::string::npos);
    // A refused run leaves the job file in place with what was already written.
    EXPECT_EQ(test::ReadFileBytes(job).size(), 35u); // the three page-size records

    Argv missing({(dir / "none.tif").string(), "out", job});
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(exemain(missing.count(), missing.get(), "/res/MW"), kToolRefused);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("can not open"), std::string::npos);
}

// Letter case matters for "null" and for %d against %D, but not for the .TIF ending. A name that
// fits no other form gives UniversalMw.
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

TEST(ToolTextTest, WordHelpers) {
    Argv argv({"1", "-2", "3x", "4"});
    // Counting stops at the first word that is not wholly a number: 1 and -2 count, 3x ends it,
    // and the 4 behind it is not reached.
    EXPECT_EQ(num_str_ar_chk(argv.get()), 2);
    // The match starts at index 2, not at the earlier a, so this is no search for whichever listed
    // character comes first.
    EXPECT_STREQ(mstrchr("abcabc", "ca"), "cabc");
    EXPECT_EQ(mstrchr("abc", "x"), nullptr);
    EXPECT_STREQ(CntDOutFName(InputKind::Pattern), "duty_pat.txt");
}

} // namespace
} // namespace hl::genB
