// The generation-C engine link over a stand-in engine: set-up and its failures, the line
// buffers, the page with its page end, and the release.
#include "gen-c/job/CMRHTLink.h"

#include "LinkTestSupport.h"
#include "StandInEngine.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

namespace hl::genC {
namespace {

namespace fs = std::filesystem;
using test::LineWriter;
using test::MemoryInput;
using test::StandInEngine;

// Fixture for the link tests. GoogleTest builds a new one for each test, so changes to m_ht or
// m_engine in one test don't reach the next.
class LinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each temporary stream closes at the end of its statement, so the file is complete on
        // disk before a test has the link read it.
        std::ofstream(m_dir / "Nob000.bin", std::ios::binary) << "first";
        std::ofstream(m_dir / "Nob991.bin", std::ios::binary) << "calibration";
        // The case tables set or rely on three words: bits per dot here, and the two-line and
        // expansion words, which stay 0 unless a test writes them.
        m_ht.word[pd::kHtBitsPerDot] = 2;
        m_ht.word[pd::kHtInputType] = 9;
    }
    // The pattern pads the resource number to three digits: 0 gives Nob000.bin and 991 gives
    // Nob991.bin, the two files SetUp writes. Another number, such as 7, names a file that doesn't
    // exist.
    ResourceTemplate resources() const { return {m_dir.path(), "Nob%3.3d.bin"}; }

    hl::test::ScratchDir m_dir{"hl-genc-link"};
    StandInEngine m_engine;
    pd::CMM_INFO m_cmm{};
    pd::HT_INFO m_ht{};
    road::JobRequest m_request;
};

// Runs set-up once per parameter mix and checks what the link derives from HT_INFO and the input:
// buffers per call, dots per line and bytes per plane.
TEST_F(LinkTest, SetUpPullsTheResourcesAndSizesTheBuffers) {
    struct Case {
        const char* name;
        // 0 means two lines a call and so two input buffers; 1 means one of each.
        int32_t twoLines;  // HT_INFO word 8
        int32_t expansion; // word 7
        int32_t bits;      // word 6
        uint32_t inputExpX;
        size_t inputBuffers;
        // Dots are the input width times the input expansion times the engine's factor. In the
        // last case, 5 pixels x 4 x 2 = 40.
        uint32_t dots;
        // Dots times bits, rounded up to whole bytes: 5 dots of 2 bits are 10 bits, so 2 bytes; 10
        // dots are 20 bits, so 3 bytes; 40 dots of 1 bit fill 5 bytes.
        uint32_t planeBytes;
    } cases[] = {
        {"two lines a call, 2-bit dots", 0, 0, 2, 1, 2, 5, 2},
        {"one line a call", 1, 0, 2, 1, 1, 5, 2},
        {"a factor of 2 left to the engine", 0, 1, 2, 1, 2, 10, 3},
        {"input expansion 4 and 1-bit dots", 0, 1, 1, 4, 2, 40, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new engine for each case, because `pulled` is compared as a complete list and would
        // otherwise still hold the previous case's resources.
        StandInEngine engine;
        engine.resources = {0, 991};
        m_ht.word[pd::kHtTwoLines] = c.twoLines;
        m_ht.word[pd::kHtExpansion] = c.expansion;
        m_ht.word[pd::kHtBitsPerDot] = c.bits;
        MemoryInput input(5, 3, 3, c.inputExpX);
        ASSERT_EQ(input.Prepare(), kPdOk);
        LineWriter writer(m_request);
        // The link is declared after the engine, input and writer, so it is destroyed before them,
        // even when an ASSERT leaves the test early.
        CMRHTLink link(engine, resources());
        ASSERT_EQ(link.InitMRHT(&m_cmm, &m_ht, &input, &writer), kPdOk);
        EXPECT_TRUE(link.Ready());
        EXPECT_EQ(engine.pulled, (std::vector<std::string>{"first", "calibration"}));
        // The parameter record: one colour conversion with its clear ink, the job's records,
        // a non-null resource context.
        EXPECT_EQ(engine.param.two_cm, 0);
        EXPECT_EQ(engine.param.cmm_info1, &m_cmm);
        EXPECT_EQ(engine.param.option1, 0);
        EXPECT_EQ(engine.param.cmm_info2, nullptr);
        EXPECT_EQ(engine.param.ht_info, &m_ht);
        EXPECT_NE(engine.param.resource_access, nullptr);
        EXPECT_EQ(link.InputBuffers(), c.inputBuffers);
        EXPECT_EQ(link.Dots(), c.dots);
        EXPECT_EQ(link.PlaneBytes(), c.planeBytes);
        link.FinishMRHT();
        EXPECT_EQ(engine.alive, 0);
    }
}

// Covers refusal before the engine is involved, then the mapping of engine status codes to PdCode.
// Input and writer can be shared because no case goes on to run a page.
TEST_F(LinkTest, SetUpFailures) {
    MemoryInput input(5, 3, 3);
    ASSERT_EQ(input.Prepare(), kPdOk);
    LineWriter writer(m_request);
    {
        // A null writer: refused before the engine is asked.
        CMRHTLink link(m_engine, resources());
        EXPECT_EQ(link.InitMRHT(&m_cmm, &m_ht, &input, nullptr), kPdInvalid);
        EXPECT_EQ(m_engine.initCalls, 0);
        // Running a page without a successful set-up is refused as well.
        EXPECT_EQ(link.HalftoneExec(), kPdInvalid);
    }
    struct Case {
        const char* name;
        // Resource numbers the engine asks for. In the first case initCode stays OK, so kPdFailure
        // comes from 7, whose file Nob007.bin was never written.
        std::vector<int32_t> resources;
        int32_t initCode;
        PdCode code;
    } cases[] = {
        {"a missing resource file", {0, 7}, pd::kStatusOk, kPdFailure},
        {"no memory", {0}, pd::kStatusAllocFailed, kPdNoMemory},
        {"locking failed", {0}, pd::kStatusLockFailed, kPdNoMemory},
        {"an argument refused", {0}, pd::kStatusBadArgument, kPdInvalid},
        {"a resource refused", {0}, pd::kStatusBadResource, kPdMissingResource},
        {"an unknown dot-size version", {0}, pd::kStatusSmbForm, kPdMissingResource},
        {"freeing failed", {0}, pd::kStatusFreeFailed, kPdFailure},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StandInEngine engine;
        engine.resources = c.resources;
        engine.initCode = c.initCode;
        CMRHTLink link(engine, resources());
        EXPECT_EQ(link.InitMRHT(&m_cmm, &m_ht, &input, &writer), c.code);
        EXPECT_FALSE(link.Ready());
        // A failed set-up reports no buffers, the same state as after FinishMRHT.
        EXPECT_EQ(link.InputBuffers(), 0u);
        EXPECT_EQ(engine.alive, 0); // nothing of the engine left
    }
}

// Runs a page of 5-pixel lines in two-line batches. With three lines the last batch holds a single
// line, which must still come out once and not as a pair.
TEST_F(LinkTest, RunsThePageAndEndsIt) {
    struct Case {
        const char* name;
        uint32_t declared;
        uint32_t available;
        uint32_t expY;
        int32_t halftoneCode;
        int32_t pageEndCode;
        PdCode writerCode;
        PdCode code;
        // Lines the writer received, counting one it refused: the failing writer holds 1 because
        // the page stops there. A failing page end still shows 3, since the lines are out before
        // it is called.
        size_t lines;
    } cases[] = {
        {"three lines, the last alone", 3, 3, 1, 0, 0, kPdOk, kPdOk, 3},
        {"vertical repeat 2", 3, 3, 2, 0, 0, kPdOk, kPdOk, 6},
        {"the input ends early", 3, 1, 1, 0, 0, kPdOk, kPdFailure, 1},
        {"the engine fails a batch", 3, 3, 1, pd::kStatusBadArgument, 0, kPdOk, kPdInvalid, 0},
        {"the page end fails", 3, 3, 1, 0, pd::kStatusBadResource, kPdOk, kPdMissingResource, 3},
        {"the writer fails", 3, 3, 1, 0, 0, kPdNoMemory, kPdNoMemory, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StandInEngine engine;
        engine.halftoneCode = c.halftoneCode;
        engine.pageEndCode = c.pageEndCode;
        // `declared` is the height the input announces and `available` what it can deliver; 3
        // against 1 makes the input run dry in mid-page.
        MemoryInput input(5, c.declared, c.available, 1, c.expY);
        ASSERT_EQ(input.Prepare(), kPdOk);
        LineWriter writer(m_request);
        writer.code = c.writerCode;
        CMRHTLink link(engine, resources());
        ASSERT_EQ(link.InitMRHT(&m_cmm, &m_ht, &input, &writer), kPdOk);
        // The expected count comes from the declared height, not from what arrives: 3 lines with a
        // vertical repeat of 2 give 6.
        EXPECT_EQ(link.ExpectedLines(), uint64_t(c.declared) * c.expY);
        EXPECT_EQ(link.HalftoneExec(), c.code);
        EXPECT_EQ(engine.pageEnds, 1); // also after a failed page
        ASSERT_EQ(writer.lines.size(), c.lines);
        for (const auto& line : writer.lines) {
            // One output line holds eight planes back to back, here 8 x 2 = 16 bytes.
            EXPECT_EQ(line.size(), 8u * link.PlaneBytes());
        }
    }
}

TEST_F(LinkTest, OutputLinesCarryTheEngineDots) {
    MemoryInput input(5, 2, 2);
    ASSERT_EQ(input.Prepare(), kPdOk);
    LineWriter writer(m_request);
    CMRHTLink link(m_engine, resources());
    ASSERT_EQ(link.InitMRHT(&m_cmm, &m_ht, &input, &writer), kPdOk);
    ASSERT_EQ(link.HalftoneExec(), kPdOk);
    ASSERT_EQ(writer.lines.size(), 2u);
    // Line 1, plane 0: pixels 0..4 have channel-0 bytes 16, 24, 32, 40, 48: top two bits 0.
    // Plane 7: bytes 23, 31, 39, 47, 55: 0, 0, 0, 0, 0. Line 0 plane 0 is all zero too, so look
    // at the whole line against the rule instead.
    for (size_t l = 0; l < 2; ++l) {
        for (uint32_t p = 0; p < 8; ++p) {
            for (uint32_t x = 0; x < 5; ++x) {
                const uint8_t source = uint8_t(l * 16 + x * 8 + p);
                // Dots are packed from the top of each byte, two bits apiece. Dot 3 starts at bit
                // 6, so it is byte 0 shifted by 0; dot 4 starts at bit 8, so it is byte 1 shifted
                // by 6.
                const uint32_t bit = x * 2;
                const uint8_t got = uint8_t(
                    (writer.lines[l][p * link.PlaneBytes() + bit / 8] >> (6 - bit % 8)) & 3);
                EXPECT_EQ(got, source >> 6) << "line " << l << " plane " << p << " dot " << x;
            }
        }
    }
}

// The inner scope makes the link's destructor run before the last two checks, which is how they
// see whether it ends the engine again.
TEST_F(LinkTest, FinishEndsTheEngineOnce) {
    MemoryInput input(5, 3, 3);
    ASSERT_EQ(input.Prepare(), kPdOk);
    LineWriter writer(m_request);
    {
        CMRHTLink link(m_engine, resources());
        ASSERT_EQ(link.InitMRHT(&m_cmm, &m_ht, &input, &writer), kPdOk);
        EXPECT_EQ(link.InitMRHT(&m_cmm, &m_ht, &input, &writer), kPdFailure); // a second set-up
        EXPECT_EQ(link.FinishMRHT(), kPdOk);
        // Finishing twice is allowed: the second call reports success without reaching the engine,
        // so `ends` stays at 1.
        EXPECT_EQ(link.FinishMRHT(), kPdOk);
        EXPECT_EQ(m_engine.ends, 1);
        EXPECT_EQ(link.InputBuffers(), 0u);
    }
    EXPECT_EQ(m_engine.ends, 1); // the destructor finds nothing to end
    EXPECT_EQ(m_engine.alive, 0);
}

} // namespace
} // namespace hl::genC
