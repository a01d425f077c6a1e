// The engine wrapper against a recording fake of the handle API: the records it fills, the
// option list, the resource pulls and their failures, and the band loop's calls and lines.
#include "halftone-tool/tool/Mrht26.h"

#include "TiffTestFiles.h"
#include "common/MemoryManager.h"
#include "engine-b/colour/ColorConversion.h"
#include "engine-b/kernels/BandJobs.h"
#include "engine-b/halftone/InkId.h"
#include "foundation/ByteOrder.h"
#include "foundation/Portability.h"
#include "foundation/WorkerPool.h"
#include "halftone-tool/tool/Ht2Para.h"
#include "halftone-tool/tool/ToolSetUp.h"
#include "reswriter/DotSizeWriter.h"
#include "reswriter/HalftoneWriter.h"
#include "reswriter/LutWriter.h"
#include "support/FailingAllocation.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <new>
#include <thread>

namespace hl::genB {
namespace {

using Bytes = std::vector<uint8_t>;

// Records every call; the colour and halftone engines ask for the scripted resource numbers.
class RecordingApi final : public EngineApi {
public:
    std::vector<std::string> calls;
    std::vector<int32_t> cmWants = {};
    std::vector<int32_t> htWants = {};
    int32_t cmNewResult = 0;
    int32_t halftoneResult = 0;
    CMM_INFO cmm{};
    std::vector<std::pair<int32_t, Bytes>> options; // first bytes of each entry, at CmNew
    HT_INFO ht{};
    std::vector<std::pair<uint32_t, uint32_t>> bands; // (lines, line number)
    std::vector<Bytes> resources;

    int32_t CmNew(const CMM_INFO* c, const HT_INFO* h, int32_t* next, void** handle) override {
        calls.push_back("CmNew");
        cmm = *c;
        ht = *h;
        options.clear();
        if (c->options != nullptr) {
            for (int32_t i = 0; i < c->options->count; ++i) {
                const int32_t tag = c->options->entries[i].tag;
                const auto* p = static_cast<const uint8_t*>(c->options->entries[i].data);
                const size_t n = tag == kTagInkIdWeights  ? size_t{1} + p[0]
                                 : tag == kTagClearInkOff ? 1
                                                          : 4;
                options.push_back({tag, Bytes(p, p + n)});
            }
        }
        if (cmNewResult != 0) {
            return cmNewResult;
        }
        m_cmStep = 0;
        *next = cmWants.empty() ? -1 : cmWants[0];
        *handle = &m_cmHandle;
        return 0;
    }
    int32_t CmSetResource(void*, const uint8_t* r, size_t n, int32_t* next) override {
        calls.push_back("CmSetResource");
        resources.emplace_back(r, r + n);
        ++m_cmStep;
        *next = m_cmStep < cmWants.size() ? cmWants[m_cmStep] : -1;
        return 0;
    }
    CM_LUT_REF* CmGetLut(void*) override {
        calls.push_back("CmGetLut");
        return &m_lut;
    }
    int32_t CmDelete(void*) override {
        calls.push_back("CmDelete");
        return 0;
    }
    int32_t HalftoneNew(const HT_INFO* h, CM_LUT_REF* const* luts, int32_t* next,
                        void** handle) override {
        calls.push_back("HalftoneNew");
        EXPECT_EQ(luts[0], &m_lut);
        ht = *h;
        m_htStep = 0;
        *next = htWants.empty() ? -1 : htWants[0];
        *handle = &m_htHandle;
        return 0;
    }
    int32_t HalftoneSetResource(void*, const uint8_t*, size_t, int32_t* next) override {
        calls.push_back("HalftoneSetResource");
        ++m_htStep;
        *next = m_htStep < htWants.size() ? htWants[m_htStep] : -1;
        return 0;
    }
    int32_t Halftone(void*, const uint8_t* const* src, uint8_t* const* dst, uint32_t planeBytes,
                     uint32_t pixels, uint32_t lines, uint32_t lineNo) override {
        bands.push_back({lines, lineNo});
        checkIntent(src, pixels);
        // Each output line carries its source line's first byte.
        for (uint32_t i = 0; i < lines; ++i) {
            std::fill_n(dst[i], planeBytes, src[i][0]);
        }
        (void)pixels;
        return halftoneResult;
    }
    int32_t HalftoneDelete(void*) override {
        calls.push_back("HalftoneDelete");
        return 0;
    }
    // The whole band, as the default does; with `leavesConversion`, the band's planes are also
    // left a conversion to run, as from an ordered step that did not convert.
    int32_t HalftoneSplit(void* handle, const uint8_t* const* src, uint8_t* const* dst,
                          uint32_t planeBytes, uint32_t pixels, uint32_t lines, uint32_t lineNo,
                          bool idle, HtBandPlanes& planes) override {
        const int32_t rc = EngineApi::HalftoneSplit(handle, src, dst, planeBytes, pixels, lines,
                                                    lineNo, idle, planes);
        if (leavesConversion) {
            planes.Jobs().convert = [](kern::BandJobs&) {};
        }
        return rc;
    }
    bool leavesConversion = false;
    // With `readsIntent`, each band's intent lines (src[2] and src[3]) are read: bands that had
    // them, and their bytes that were not the zeros the loop gives.
    bool readsIntent = false;
    int32_t intentBands = 0;
    int32_t intentWrong = 0;
    void checkIntent(const uint8_t* const* src, uint32_t pixels) {
        if (!readsIntent || src[2] == nullptr || src[3] == nullptr) {
            return;
        }
        ++intentBands;
        for (uint32_t i = 0; i < pixels; ++i) {
            intentWrong += (src[2][i] != 0 ? 1 : 0) + (src[3][i] != 0 ? 1 : 0);
        }
    }

private:
    int m_cmHandle = 0, m_htHandle = 0;
    size_t m_cmStep = 0, m_htStep = 0;
    CM_LUT_REF m_lut{kCmKindStandard, nullptr};
};

// Keeps the first byte of every line it is handed.
class RecordingOutput final : public OutputCL {
public:
    explicit RecordingOutput(size_t lineBytes) : m_line(lineBytes) {}
    uint8_t** GetBuffer() override { return m_slot; }
    uint8_t** Out(uint8_t** slot) override {
        lines.push_back(slot[0][0]);
        return failAfter >= 0 && static_cast<int32_t>(lines.size()) >= failAfter ? nullptr : slot;
    }
    int32_t Flush() override {
        ++flushes;
        return 1;
    }
    std::vector<int32_t> lines;
    int32_t flushes = 0;
    int32_t failAfter = -1;

private:
    Bytes m_line;
    uint8_t* m_slot[1] = {m_line.data()};
};

// Lines numbered 0, 1, 2, ...; can fail a read and refuse to rewind.
class NumberedSource final : public InSrcCL {
public:
    NumberedSource(int32_t x, int32_t y) {
        m_xDots = x;
        m_yDots = m_linesLeft = y;
        m_bytesPerPixel = 3;
        m_colorType = ColorType::kRgb;
    }
    bool GetData(uint8_t* buffer) override {
        const int32_t line = m_yDots - m_linesLeft;
        if (m_linesLeft <= 0 || line == failAt) {
            return false;
        }
        std::fill_n(buffer, m_xDots * 3, static_cast<uint8_t>(line));
        --m_linesLeft;
        return true;
    }
    bool Rewind() override { return rewinds; }
    int32_t failAt = -1;
    bool rewinds = true;
};

class Mrht26Test : public ::testing::Test {
protected:
    // Road settings over an image of `lines` lines of 8 pixels; resources in a scratch folder.
    NumberedSource* Image(int32_t lines) {
        auto src = std::make_unique<NumberedSource>(8, lines);
        NumberedSource* raw = src.get();
        EXPECT_EQ(m_input->SetSrc(std::move(src)), 1);
        m_input->SetYExpand(1);
        EXPECT_TRUE(m_input->AllocBuffer());
        m_r.ht.output_type = 9;
        m_r.ht.output_bits = m_r.ip.output_bits = 2;
        m_r.ip.out_width = 8;
        m_r.ip.plane_stride = 2;
        m_r.ip.page_lines = lines;
        m_r.ip.SetRcDirectry(m_dir.path().string());
        m_r.ip.SetRcBaseName("Pyr");
        m_r.ip.SetRcExtention("bin");
        return raw;
    }
    void Resource(int32_t n, const std::string& text) {
        char name[32];
        std::snprintf(name, sizeof name, "Pyr%03d.bin", n);
        hl::test::WriteFileText(m_dir / name, text);
    }
    pd::PdCode Loop(Mrht26& engine, RecordingOutput& out) {
        ::testing::internal::CaptureStderr();
        const pd::PdCode rc = engine.HalftoneMainLoop(m_input.get(), &out, m_r.ip, nullptr, 0);
        m_messages = ::testing::internal::GetCapturedStderr();
        return rc;
    }

    hl::test::ScratchDir m_dir;
    ToolRecords m_r;
    std::unique_ptr<InputCL> m_input = std::make_unique<InputCL>();
    RecordingApi m_api;
    std::string m_messages;
};

TEST_F(Mrht26Test, RecordsAsTheEngineGetsThem) {
    Image(3);
    HtCmmInfo& c = m_r.cmm;
    c = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 50};
    HtHtInfo& h = m_r.ht;
    h.ht_type = 3;
    h.ht_sub_type = 11;
    h.input_type = 1;
    h.h_res = 1440;
    h.v_res = 720;
    h.h_conversion = 1;
    h.v_conversion = 0;
    h.h_size_max = 8;
    h.edge = 1;
    m_r.ip.border_unit = 1;
    m_r.ip.border = {5, 6, 7, 8};
    m_r.ip.border_value = 0xAB;
    m_r.ip.gamma_flag = 1;
    m_r.ip.gamma = 180;
    m_r.ip.duty_flag = 1;
    m_r.ip.duty_factor = 900;
    m_r.ip.clear_off = 1;
    m_r.ip.iw_id_count = 2;
    m_r.ip.iw_id = {9, 8};
    m_r.ip.ink_id_flag = 1;
    m_r.ip.ink_id_data[0] = 'C';
    Mrht26 engine(m_api);
    ASSERT_EQ(engine.ProcCm(m_r.cmm, m_r.ht, m_r.ip, 0), pd::kPdOk);
    for (int32_t w = 0; w < 12; ++w) {
        EXPECT_EQ(m_api.cmm.word[w], w == 11 ? 50 : w) << w;
    }
    EXPECT_EQ(m_api.cmm.word[12], 0);
    EXPECT_EQ(m_api.cmm.word[13], 0);
    ASSERT_NE(m_api.cmm.tone_params, nullptr);
    EXPECT_EQ(engine.ToneBlock(), (OmvoToneParams{0, 0, 220, 0, 0, 0, 0, 0, 0}));
    const int32_t expected[20] = {3, 11,      1, 9, 1440, 720, 2, 1, 0, 8,
                                  1, 0x50000, 0, 3, 16,   5,   6, 7, 8, 0xAB};
    for (int32_t w = 0; w < 20; ++w) {
        EXPECT_EQ(m_api.ht.word[w], expected[w]) << w;
    }
    // The option list in its fixed order.
    ASSERT_EQ(m_api.options.size(), 5u);
    EXPECT_EQ(m_api.options[0].first, kTagInkIds);
    EXPECT_EQ(m_api.options[0].second[0], 'C');
    EXPECT_EQ(m_api.options[1].first, kTagInkIdWeights);
    EXPECT_EQ(m_api.options[1].second, (Bytes{2, 9, 8}));
    EXPECT_EQ(m_api.options[2].first, kTagPreviewGamma);
    EXPECT_EQ(hl::LoadLE32(m_api.options[2].second.data()), 180u);
    EXPECT_EQ(m_api.options[3].first, kTagDutyControl);
    EXPECT_EQ(hl::LoadLE32(m_api.options[3].second.data()), 900u);
    EXPECT_EQ(m_api.options[4].first, kTagClearInkOff);
    EXPECT_EQ(m_api.options[4].second[0], 1);

    // Without any option the list is null; a CMYK tone curve is refused.
    ToolRecords plain;
    Mrht26 second(m_api);
    ASSERT_EQ(second.ProcCm(plain.cmm, plain.ht, plain.ip, 0), pd::kPdOk);
    EXPECT_EQ(m_api.cmm.options, nullptr);
    plain.ip.tone_kind = 2;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(second.ProcCm(plain.cmm, plain.ht, plain.ip, 1), pd::kPdOptionRefused);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("CMYK tone curve not support"),
              std::string::npos);
}

TEST_F(Mrht26Test, ResourcePullsAndTheirFailures) {
    Image(3);
    Resource(7, "seven");
    Resource(12, "twelve");
    m_api.cmWants = {7, 12};
    {
        Mrht26 engine(m_api);
        ASSERT_EQ(engine.ProcCm(m_r.cmm, m_r.ht, m_r.ip, 0), pd::kPdOk);
        ASSERT_EQ(m_api.resources.size(), 2u);
        EXPECT_EQ(std::string(m_api.resources[1].begin(), m_api.resources[1].end()), "twelve");
        EXPECT_EQ(m_api.calls, (std::vector<std::string>{"CmNew", "CmSetResource", "CmSetResource",
                                                         "CmGetLut"}));
    }
    EXPECT_EQ(m_api.calls.back(), "CmDelete"); // released with the wrapper

    // A resource number with no file: 4 (the job driver reports -12), the handle deleted.
    m_api.calls.clear();
    m_api.cmWants = {7, 13};
    Mrht26 missing(m_api);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(missing.ProcCm(m_r.cmm, m_r.ht, m_r.ip, 0), pd::kPdMissingResource);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("Pyr013.bin can not open"),
              std::string::npos);
    EXPECT_EQ(m_api.calls.back(), "CmDelete");
    EXPECT_EQ(missing.Table(0), nullptr);

    // fast720 refuses the halftone settings; an engine that cannot be made gives 2; neither ends
    // the process.
    ToolRecords fast;
    fast.ht.fast720 = 1;
    Mrht26 refused(m_api);
    EXPECT_EQ(refused.ProcCm(fast.cmm, fast.ht, fast.ip, 0), pd::kPdInvalid);
    ToolRecords border;
    border.ip.border_unit = 2;
    EXPECT_EQ(refused.ProcCm(border.cmm, border.ht, border.ip, 0), pd::kPdInvalid);
    m_api.cmNewResult = kStatusAllocFailed;
    Mrht26 failing(m_api);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(failing.ProcCm(m_r.cmm, m_r.ht, m_r.ip, 0), pd::kPdEngineFailed);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("error CmNew. error code == 101h"),
              std::string::npos);
    // The loop then finds a colour set-up but no table: the halftone engine refuses it.
}

// The loop's stages run in line (false) or on pool threads of their own (true): the same calls,
// lines and failures either way.
class Mrht26LoopTest : public Mrht26Test, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        Mrht26Test::SetUp();
        m_env.Set(kHalftonePipelineVariable, GetParam() ? "1" : "0");
    }
    hl::test::ScopedEnv m_env;
};

INSTANTIATE_TEST_SUITE_P(InLineAndPipelined, Mrht26LoopTest, ::testing::Bool());

// An image of 2k + 1 lines: k + 1 Halftone calls of two lines each and 2k + 1 output lines, in
// order; one line: one call and one line. The longest page goes round the pipelined loop's ring
// of source lines several times.
TEST_P(Mrht26LoopTest, BandsOfTwoLines) {
    ASSERT_EQ(HalftonePipelineEnabled(), GetParam());
    for (int32_t lines : {1, 2, 5, 9, 201}) {
        SCOPED_TRACE(lines);
        m_input = std::make_unique<InputCL>();
        m_api.bands.clear();
        Image(lines);
        Mrht26 engine(m_api);
        ASSERT_EQ(engine.ProcCm(m_r.cmm, m_r.ht, m_r.ip, 0), pd::kPdOk);
        RecordingOutput out(16 * 1);
        ASSERT_EQ(Loop(engine, out), pd::kPdOk) << m_messages;
        const size_t calls = static_cast<size_t>((lines + 1) / 2);
        ASSERT_EQ(m_api.bands.size(), calls);
        for (size_t i = 0; i < calls; ++i) {
            EXPECT_EQ(m_api.bands[i].first, 2u);
            EXPECT_EQ(m_api.bands[i].second, 2 * i);
        }
        std::vector<int32_t> expected(static_cast<size_t>(lines));
        for (int32_t i = 0; i < lines; ++i) {
            expected[static_cast<size_t>(i)] = i;
        }
        EXPECT_EQ(out.lines, expected);
        EXPECT_EQ(out.flushes, 1);
    }
    // Three repeats: the image three times into the same output. The pipelined stages (the
    // reader, the output and the plane workers) run on the pool the engine is given, on the
    // same threads pass after pass (the output's may be the reader's, once that has ended).
    m_input = std::make_unique<InputCL>();
    Image(3);
    m_r.ip.ht_repeat_num = 3;
    WorkerPool pool(2);
    Mrht26 engine(m_api, pool);
    ASSERT_EQ(engine.ProcCm(m_r.cmm, m_r.ht, m_r.ip, 0), pd::kPdOk);
    RecordingOutput out(16);
    ASSERT_EQ(Loop(engine, out), pd::kPdOk);
    EXPECT_EQ(out.lines, (std::vector<int32_t>{0, 1, 2, 0, 1, 2, 0, 1, 2}));
    if (GetParam()) {
        EXPECT_GE(pool.started(), 1 + HalftonePlaneThreads());
        EXPECT_LE(pool.started(), 2 + HalftonePlaneThreads());
    } else {
        EXPECT_EQ(pool.started(), 0);
    }
}

// A read that fails ends the run with 2 after the lines read so far: the line before is not
// halftoned again in its place. The output is still ended.
TEST_P(Mrht26LoopTest, FailedReadOutputAndRewind) {
    NumberedSource* src = Image(6);
    src->failAt = 3;
    Mrht26 engine(m_api);
    ASSERT_EQ(engine.ProcCm(m_r.cmm, m_r.ht, m_r.ip, 0), pd::kPdOk);
    RecordingOutput out(16);
    EXPECT_EQ(Loop(engine, out), pd::kPdEngineFailed);
    EXPECT_EQ(out.lines, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(out.flushes, 1);
    EXPECT_NE(m_messages.find("could not be read at line 2"), std::string::npos) << m_messages;
    EXPECT_EQ(m_api.calls.back(), "HalftoneDelete");

    // An output that fails, and a halftone call that fails.
    src->failAt = -1;
    RecordingOutput failing(16);
    failing.failAfter = 3;
    EXPECT_EQ(Loop(engine, failing), pd::kPdEngineFailed);
    EXPECT_EQ(failing.lines, (std::vector<int32_t>{0, 1, 2})); // nothing after the failure
    EXPECT_EQ(failing.flushes, 1);
    EXPECT_NE(m_messages.find("Memory error in output_cl.Out error"), std::string::npos);
    m_api.halftoneResult = kStatusBadArgument;
    RecordingOutput refused(16);
    EXPECT_EQ(Loop(engine, refused), pd::kPdEngineFailed);
    EXPECT_TRUE(refused.lines.empty());
    EXPECT_NE(m_messages.find("Error 1h in Halftone() line 0"), std::string::npos);
    m_api.halftoneResult = 0;

    // A second pass over a source that cannot go back says so.
    src->rewinds = false;
    RecordingOutput again(16);
    EXPECT_EQ(Loop(engine, again), pd::kPdEngineFailed);
    EXPECT_NE(m_messages.find("cannot be read a second time"), std::string::npos);
}

// The pipelined loop gives a band's source lines back once its ordered step has run: a step
// that leaves the band's conversion to a plane worker, which would read them after that, fails
// the run rather than print from lines the reader is filling again. The in-line loop does not
// split its bands.
TEST_P(Mrht26LoopTest, AStepThatLeavesItsConversionFailsThePipelinedRun) {
    Image(5);
    m_api.leavesConversion = true;
    Mrht26 engine(m_api);
    ASSERT_EQ(engine.ProcCm(m_r.cmm, m_r.ht, m_r.ip, 0), pd::kPdOk);
    RecordingOutput out(16);
    if (!GetParam()) {
        EXPECT_EQ(Loop(engine, out), pd::kPdOk) << m_messages;
        EXPECT_EQ(out.lines, (std::vector<int32_t>{0, 1, 2, 3, 4}));
        return;
    }
    EXPECT_EQ(Loop(engine, out), pd::kPdEngineFailed);
    EXPECT_TRUE(out.lines.empty());
    EXPECT_NE(m_messages.find("A band's conversion was left to a worker"), std::string::npos)
        << m_messages;
    EXPECT_EQ(out.flushes, 1);
}

// The colour matching's intent lines, zeros the engine reads beside each band's source lines,
// stay through the whole page on both loops.
TEST_P(Mrht26LoopTest, TheIntentLinesStayThroughThePage) {
    Image(9);
    m_r.ip.intent2 = 5;
    m_api.readsIntent = true;
    Mrht26 engine(m_api);
    ASSERT_EQ(engine.ProcCm(m_r.cmm, m_r.ht, m_r.ip, 0), pd::kPdOk);
    RecordingOutput out(16);
    EXPECT_EQ(Loop(engine, out), pd::kPdOk) << m_messages;
    EXPECT_EQ(out.lines, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(m_api.intentBands, 5);
    EXPECT_EQ(m_api.intentWrong, 0);
}

// Memory that runs out at any one allocation of a run, in line or on the stage threads, fails the
// run, with the engine's code or with the exception (which the plug-in's entry turns into its
// code), or does not touch it at all: no thread is left unjoined, and the lines that went out are
// the page's first lines in order.
TEST_P(Mrht26LoopTest, MemoryThatRunsOutAnywhereFailsTheRunCleanly) {
    Image(5);
    Mrht26 engine(m_api);
    ASSERT_EQ(engine.ProcCm(m_r.cmm, m_r.ht, m_r.ip, 0), pd::kPdOk);
    const std::vector<int32_t> page = {0, 1, 2, 3, 4};
    int32_t failedRuns = 0;
    for (long n = 1;; ++n) {
        SCOPED_TRACE(testing::Message() << "allocation " << n << " fails");
        RecordingOutput out(16);
        out.lines.reserve(page.size()); // the recording itself does not allocate
        ::testing::internal::CaptureStderr();
        hl::test::FailAllocationAfter(n);
        pd::PdCode rc = pd::kPdFailure;
        try {
            rc = engine.HalftoneMainLoop(m_input.get(), &out, m_r.ip, nullptr, 0);
        } catch (const std::bad_alloc&) {
            rc = pd::kPdEngineFailed;
        }
        const bool failed = hl::test::AllocationFailed();
        hl::test::FailAllocationAfter(0);
        m_messages = ::testing::internal::GetCapturedStderr();
        ASSERT_LE(out.lines.size(), page.size());
        EXPECT_TRUE(std::equal(out.lines.begin(), out.lines.end(), page.begin()));
        if (rc == pd::kPdOk) {
            EXPECT_EQ(out.lines, page);
        } else {
            EXPECT_TRUE(failed);
            EXPECT_EQ(rc, pd::kPdEngineFailed);
        }
        if (!failed) {
            break; // every allocation of the run has failed once
        }
        failedRuns += rc != pd::kPdOk ? 1 : 0;
    }
    EXPECT_GT(failedRuns, 0);
}

TEST_F(Mrht26Test, TestTablesAndMissingColourSetUp) {
    Image(3);
    // f_module 0: test tables only; the loop finds no colour set-up.
    Mrht26 engine(m_api);
    m_r.ht.output_type = 3;
    EXPECT_EQ(engine.MkTestLut(m_r.ht, 0), pd::kPdOk);
    ASSERT_NE(engine.Table(0), nullptr);
    const auto* lut = static_cast<const LUT_STRUCT*>(engine.Table(0)->lut);
    EXPECT_EQ(lut->outputs, 6);
    EXPECT_EQ(lut->encode, 3);
    EXPECT_EQ(lut->axis_r[8], 255);
    EXPECT_EQ(lut->mono_table[0], 255);
    EXPECT_EQ(lut->data[((8 * 9 + 0) * 9 + 4) * 6 + 0], 0);  // 112 - 14 x 8
    EXPECT_EQ(lut->data[((8 * 9 + 0) * 9 + 4) * 6 + 2], 56); // 112 - 14 x 4
    RecordingOutput out(16);
    EXPECT_EQ(Loop(engine, out), pd::kPdNoColourSetUp);
    EXPECT_TRUE(out.lines.empty());
    EXPECT_EQ(engine.ReleaseMrht(), 0);
    EXPECT_EQ(engine.Table(0), nullptr);
}

// The colour table listing ("lut.txt", flag 1) and dump ("lutdmp.dmp") of the working folder,
// on the test table: node (r, g, b) holds 112 - 14 r, 112 - 14 g, 112 - 14 b and 0, its grid
// values are 0, 31, 62, 93, 124, 155, 186, 217 and 255.
TEST_F(Mrht26Test, ColourTableListingAndDump) {
    namespace fs = std::filesystem;
    const fs::path before = fs::current_path();
    fs::current_path(m_dir.path());
    struct Restore {
        fs::path folder;
        ~Restore() { fs::current_path(folder); }
    } restore{before};

    Mrht26 engine(m_api);
    EXPECT_EQ(engine.MkTestLut(m_r.ht, 0), pd::kPdOk);
    EXPECT_EQ(engine.DispLut(0, 0), pd::kPdOk); // flag 0: nothing
    EXPECT_EQ(engine.DispLut(0, 2), pd::kPdInvalid);
    EXPECT_FALSE(fs::exists("lut.txt"));

    ::testing::internal::CaptureStderr();
    ASSERT_EQ(engine.DispLut(0, 1), pd::kPdOk);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "lut output to lut.txt...\n");
    std::vector<std::string> lines;
    {
        const auto bytes = hl::test::ReadFileBytes("lut.txt");
        std::string line;
        for (const uint8_t b : bytes) {
            if (b == '\n') {
                lines.push_back(line);
                line.clear();
            } else {
                line += char(b);
            }
        }
        EXPECT_TRUE(line.empty()); // every row ends with its line end
    }
    // Eight sections: a title and four channel rows each, the grey scale headed by 255 minus
    // the grid values, the mono scales three paths of four rows.
    ASSERT_EQ(lines.size(), 1 + 1 + 4 + 6 * 5 + 1 + 12u);
    const std::pair<size_t, const char*> titles[] = {
        {0, "Grid(C,M,Y,K in Gray Scale):"}, {6, "Grid(R Dark Scale):"},
        {11, "Grid(G Dark Scale):"},         {16, "Grid(B Dark Scale):"},
        {21, "Grid(M,Y in R Scale):"},       {26, "Grid(C,Y in G Scale):"},
        {31, "Grid(C,M in B Scale):"},       {36, "Grid(C,M,Y in C,M,Y Mono Scale):"}};
    for (const auto& [at, title] : titles) {
        EXPECT_EQ(lines[at], title);
    }
    // Grey: the grid values 255, 217 .. 155 take one and three places, 124 .. 31 a blank and
    // three, 0 three places.
    EXPECT_EQ(lines[1], "0 38 69100 131 162 193 224255");
    EXPECT_EQ(lines[2], "0 14 28 42  56  70  84  98112"); // cyan along the grey
    EXPECT_EQ(lines[5], "0  0  0  0   0   0   0   0  0");
    // Red dark scale: points 8, 4, 2 and 0 (7, 6, 5, 3 and 1 are left out).
    EXPECT_EQ(lines[7], "  0  56  84 112");
    EXPECT_EQ(lines[8], "112 112 112 112");
    // White to red: magenta falls along the green axis.
    EXPECT_EQ(lines[23], "  0  14  28  42  56  70  84  98 112");
    EXPECT_EQ(lines[22], "  0   0   0   0   0   0   0   0   0");
    // White to yellow (blue falls), yellow's row.
    EXPECT_EQ(lines[37 + 8 + 2], "  0  14  28  42  56  70  84  98 112");

    // The dump: the grid table's first 9 x 9 x 9 four-byte elements.
    for (const int32_t outputs : {4, 6}) {
        SCOPED_TRACE(outputs);
        m_r.ht.output_type = outputs == 6 ? 3 : 1;
        Mrht26 dumped(m_api);
        EXPECT_EQ(dumped.MkTestLut(m_r.ht, 0), pd::kPdOk);
        ::testing::internal::CaptureStdout();
        dumped.LutDump(0);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "grid count 9\n");
        const auto* table = static_cast<const LUT_STRUCT*>(dumped.Table(0)->lut);
        EXPECT_EQ(table->outputs, outputs);
        EXPECT_EQ(hl::test::ReadFileBytes("lutdmp.dmp"),
                  Bytes(table->data, table->data + 9 * 9 * 9 * 4));
    }

    // Refusals: no table, a grid too fine to list, files that cannot be written.
    const auto refusal = [&](const std::function<pd::PdCode()>& call) {
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(pd::ToToolResult(call()), kToolRefused);
        return ::testing::internal::GetCapturedStderr();
    };
    EXPECT_NE(refusal([&] { return engine.DispLut(1, 1); }).find("!!!!\n"), std::string::npos);
    fs::remove("lut.txt");
    fs::create_directory("lut.txt");
    EXPECT_NE(refusal([&] { return engine.DispLut(0, 1); })
                  .find("Error ! file: lut.txt can not open\n"),
              std::string::npos);
    auto* grid = static_cast<LUT_STRUCT*>(engine.Table(0)->lut);
    grid->grid_g = 31;
    EXPECT_NE(refusal([&] { return engine.DispLut(0, 1); }).find("Grid number to big !\n"),
              std::string::npos);
    grid->grid_g = 9;
    fs::remove("lutdmp.dmp");
    fs::create_directory("lutdmp.dmp");
    ::testing::internal::CaptureStderr();
    engine.LutDump(0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "file 'lutdmp.dmp' can not open\n");
}

// The real handle layer: a monochrome-photo colour mode has no engine in this build; the colour
// set-up answers 2 and the process goes on.
TEST(Mrht26HandleLayerTest, UnusableColourSetUpReturnsACode) {
    Ht2MemchkCL memory;
    ToolRecords r;
    r.cmm.auto_black = kCmmColourModeMonoPhoto;
    Mrht26 engine;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(engine.ProcCm(r.cmm, r.ht, r.ip, 0), pd::kPdEngineFailed);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("error CmNew"), std::string::npos);
    EXPECT_EQ(engine.ReleaseMrht(), 0);
}

} // namespace
} // namespace hl::genB

namespace hl::genB {
namespace {

// The resource set of a 2-bit CMYK job written by the resource writer: the LUT-ID text (0), an
// RGB to CMYK table (2001), the dot-size rates (2500), the halftone's first resource (7) and the
// 1x1 dither mask (701).
void WriteResourceSet(const std::filesystem::path& dir) {
    res::LutIdText t;
    res::LutIdRow row;
    row.lut_id = 2001;
    row.smb_a = 2500;
    row.ht_id = 7;
    row.halftone = "HT_DITHER";
    row.media = "PLAIN";
    row.h_res = row.v_res = 720;
    row.doc_type = "DOC0";
    row.out_bit = 2;
    t.rows.push_back(row);
    std::map<int32_t, Bytes> set;
    const std::string text = res::WriteLutIdText(t);
    set[0] = Bytes(text.begin(), text.end());
    res::Lut2 lut;
    lut.grid = res::NearIdentityGrid(5, 4);
    lut.ink_codes = {1, 2, 3, 0};
    set[2001] = res::WriteLut2(lut);
    set[2500] = res::WriteSmbV0(res::FlatTable({100, 50, 20}, {10, 20, 40}));
    set[7] = Bytes(4, 0);
    res::DitherMaskRes mask;
    mask.width = 8;
    mask.height = 4;
    for (int32_t i = 0; i < 32; ++i) {
        mask.rows.push_back(static_cast<int16_t>((i * 37) % 4096));
    }
    mask.starts4 = {{1, 0}, {2, 1}, {3, 2}, {4, 3}};
    mask.starts6 = {{1, 1}, {2, 2}, {3, 3}, {4, 0}, {5, 1}, {6, 2}};
    mask.starts7 = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 1}, {5, 2}, {6, 3}};
    mask.starts8 = {{7, 0}, {6, 1}, {5, 2}, {4, 3}, {3, 0}, {2, 1}, {1, 2}, {0, 3}};
    set[701] = res::WriteDitherMask(mask);
    for (const auto& [number, bytes] : set) {
        char name[32];
        std::snprintf(name, sizeof name, "Pyr%03d.bin", number);
        hl::test::WriteFileBytes(dir / name, bytes);
    }
}

// A chart image of the resource set's job, set up through the real handle layer, engines and
// colour kernels (2 bits, dot mode 1x1) with every resource pulled from the files.
class Mrht26RealEngineTest : public ::testing::Test {
protected:
    // Writes the resources and a width x length chart, and runs the set-up and the colour
    // set-up of table 0.
    void SetUpChart(uint32_t width, uint32_t length) {
        WriteResourceSet(m_dir.path());
        m_form.width = width;
        m_form.length = length;
        ASSERT_TRUE(test::WriteWithLibTiff(m_dir / "chart.tif", m_form, test::Pattern(m_form)));
        m_r.ip.input_kind = InputKind::Tiff;
        m_r.ip.input_words = {(m_dir / "chart.tif").string()};
        m_r.ht.output_type = 1;
        m_r.ht.ht_type = 1;
        m_r.ht.output_bits = m_r.ip.output_bits = 2;
        m_r.ip.SetRcDirectry(m_dir.path().string());
        m_r.ip.SetRcBaseName("Pyr");
        m_r.ip.SetRcExtention("bin");
        ::testing::internal::CaptureStderr();
        ASSERT_EQ(SetOtherPara(m_r.cmm, m_r.ht, m_r.ip, m_input), pd::kPdOk);
        ASSERT_TRUE(m_input.AllocBuffer());
        const pd::PdCode colour = m_engine.ProcCm(m_r.cmm, m_r.ht, m_r.ip, 0);
        const std::string messages = ::testing::internal::GetCapturedStderr();
        ASSERT_EQ(colour, pd::kPdOk) << messages;
    }

    hl::test::ScratchDir m_dir;
    test::TiffForm m_form;
    Ht2MemchkCL m_memory; // resets the handle memory manager before the engine's first handle
    ToolRecords m_r;
    InputCL m_input;
    Mrht26 m_engine;
};

// The chart runs to the end.
TEST_F(Mrht26RealEngineTest, ChartThroughTheRealEngine) {
    ASSERT_NO_FATAL_FAILURE(SetUpChart(16, 5));
    ASSERT_NE(m_engine.Table(0), nullptr);
    EXPECT_NE(m_engine.Table(0)->lut, nullptr);

    RecordingOutput out(static_cast<size_t>(m_r.ip.plane_stride) * 4);
    ::testing::internal::CaptureStderr();
    const pd::PdCode loop = m_engine.HalftoneMainLoop(&m_input, &out, m_r.ip, nullptr, 0);
    const std::string messages = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(loop, pd::kPdOk) << messages;
    EXPECT_EQ(out.lines.size(), 5u);
    EXPECT_EQ(out.flushes, 1);
    EXPECT_EQ(m_engine.ReleaseMrht(), 0);
}

// With the dot count's log on, the run's time and the halftone calls' time go into its last
// line, both read from the processor clock over the passes (so above zero), in line and
// pipelined.
TEST_F(Mrht26RealEngineTest, TheLogGetsThePassesTimes) {
    ASSERT_NO_FATAL_FAILURE(SetUpChart(16, 41));
    m_r.ip.count_dot_file_out = 1;
    // The log goes into the working folder.
    struct Back {
        std::filesystem::path to = std::filesystem::current_path();
        ~Back() { std::filesystem::current_path(to); }
    } back;
    std::filesystem::current_path(m_dir.path());
    for (const char* pipeline : {"0", "1"}) {
        SCOPED_TRACE(pipeline);
        hl::test::ScopedEnv env;
        env.Set(kHalftonePipelineVariable, pipeline);
        std::filesystem::remove(m_dir / "duty_tif.txt");
        ASSERT_TRUE(m_input.ResetYPos());
        RecordingOutput out(static_cast<size_t>(m_r.ip.plane_stride) * 4);
        ::testing::internal::CaptureStderr();
        const pd::PdCode loop = m_engine.HalftoneMainLoop(&m_input, &out, m_r.ip, nullptr, 0);
        const std::string messages = ::testing::internal::GetCapturedStderr();
        ASSERT_EQ(loop, pd::kPdOk) << messages;
        const std::vector<uint8_t> bytes = hl::test::ReadFileBytes(m_dir / "duty_tif.txt");
        const std::string log(bytes.begin(), bytes.end());
        const size_t at = log.rfind("Used time : ");
        ASSERT_NE(at, std::string::npos) << log;
        double used = 0, halftone = 0;
        ASSERT_EQ(std::sscanf(log.c_str() + at, "Used time : %lf    ht_time : %lf", &used,
                              &halftone),
                  2)
            << log;
        EXPECT_GT(used, 0.0);
        EXPECT_GT(halftone, 0.0);
        EXPECT_LE(halftone, used);
    }
}

// The dots the loop counts through the real engine: the pipelined loop's workers count each
// group of bands apart, and the counts add up to the in-line loop's for the 2-bit and the phase
// counter, over two passes of an odd number of lines (the phase counter's line parity runs on
// from one pass to the next), and when the output fails in the middle of a group (the lines up
// to the failed one).
TEST_F(Mrht26RealEngineTest, PipelinedDotCountsAreTheInLineCounts) {
    ASSERT_NO_FATAL_FAILURE(SetUpChart(24, 41));
    // The statuses of the passes and every count of a counter of each kind (1: 2-bit sizes, 2:
    // phases), from a halftone engine of its own (whose draws go on from pass to pass).
    auto counts = [&](const char* pipeline, int32_t countDotMode, int32_t failAfter) {
        hl::test::ScopedEnv env;
        env.Set(kHalftonePipelineVariable, pipeline);
        m_r.ip.count_dot_mode = countDotMode;
        auto counter = InitCountDot(m_r.ip, 2, nullptr);
        void* handle = nullptr;
        EXPECT_NE(counter, nullptr);
        EXPECT_EQ(m_engine.init_halftone(m_r.ip, ReadHalftoneThreads(), &handle), pd::kPdOk);
        std::vector<int64_t> all;
        if (!counter || handle == nullptr) {
            return all;
        }
        RecordingOutput out(static_cast<size_t>(m_r.ip.plane_stride) * 4);
        out.failAfter = failAfter;
        HalftoneCL loop(HandleLayerApi(), m_engine.HtInfo(), m_r.ip, handle, m_input, out,
                        *counter, ReadHalftoneThreads());
        // The tool stops after a failed pass: a failure is tried in the first of one. The first
        // pass is timed (as for the log), the second not: the same work either way.
        for (int pass = 0; pass < (failAfter < 0 ? 2 : 1); ++pass) {
            double halftoneTime = 0, totalTime = 0;
            all.push_back(pass == 0 ? loop.RunHalftone(halftoneTime, totalTime)
                                    : loop.RunHalftone());
        }
        EXPECT_EQ(HandleLayerApi().HalftoneDelete(handle), 0);
        all.push_back(counter->Total());
        for (int32_t p = 0; p < counter->Planes(); ++p) {
            all.push_back(counter->PlaneCount(p));
            if (const auto* var = dynamic_cast<const VarCountDotCL*>(counter.get())) {
                const std::array<int64_t, 3> sizes = var->Sizes(p);
                all.insert(all.end(), sizes.begin(), sizes.end());
            }
            if (const auto* phases = dynamic_cast<const CountDot4pCL*>(counter.get())) {
                for (int32_t k = 0; k < 4; ++k) {
                    all.push_back(phases->Phase(p, k));
                }
            }
        }
        return all;
    };
    for (int32_t mode : {1, 2}) {
        for (int32_t failAfter : {-1, 21}) {
            SCOPED_TRACE(testing::Message() << "count_dot_mode " << mode << " fail " << failAfter);
            const std::vector<int64_t> inLine = counts("0", mode, failAfter);
            ASSERT_GT(inLine.size(), 3u);
            EXPECT_EQ(inLine[0], failAfter < 0 ? HalftoneCL::Ok : HalftoneCL::OutputFailed);
            EXPECT_EQ(inLine[failAfter < 0 ? 2 : 1],
                      int64_t{m_form.width} * (failAfter < 0 ? 82 : 21));
            EXPECT_EQ(counts("1", mode, failAfter), inLine);
        }
    }
    EXPECT_EQ(m_engine.ReleaseMrht(), 0);
}

// The set-up's threads: 1 when the loop runs in line, else the cap, at most 4.
TEST(HalftoneSetUpThreads, FollowTheLoopsThreadCap) {
    const int32_t cores = hl::UsableProcessors();
    const struct {
        const char* setting;
        int32_t threads;
    } cases[] = {
        {"0", 1}, {"2", std::min(cores, 2)}, {"3", std::min(cores, 3)}, {"64", std::min(cores, 4)}};
    for (const auto& c : cases) {
        hl::test::ScopedEnv env;
        env.Set(kHalftonePipelineVariable, c.setting);
        EXPECT_EQ(HalftoneSetUpThreads(), c.threads) << c.setting;
    }
}

// The loop's threads (the stages', the plane workers and the output's helpers) stay within the
// six that help however many processors there are, and within a cap the variable sets.
TEST(HalftonePlaneThreads, StayWithinTheThreadsThatHelp) {
    const int32_t cores = hl::UsableProcessors();
    const struct {
        const char* setting; // null: none
        int32_t most;
    } cases[] = {{nullptr, std::min(cores, 6)},
                 {"1", std::min(cores, 6)},
                 {"64", std::min(cores, 6)},
                 {"4", std::min(cores, 4)}};
    for (const auto& c : cases) {
        hl::test::ScopedEnv env;
        env.Set(kHalftonePipelineVariable, c.setting);
        const int32_t loop = 1 + HalftonePlaneThreads() + HalftoneOutputHelpers();
        EXPECT_LE(loop, std::max(c.most, 2)) << (c.setting ? c.setting : "none");
        EXPECT_GE(HalftonePlaneThreads(), 1);
    }
}

} // namespace
} // namespace hl::genB
