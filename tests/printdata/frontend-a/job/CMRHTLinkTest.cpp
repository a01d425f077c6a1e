#include "frontend-a/job/CMRHTLink.h"

#include "gen-c/LinkTestSupport.h"
#include "road/BandPipeline.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace hl::frontA {
namespace {

namespace fs = std::filesystem;

TEST(ResourceTemplate, OnlyTheNameIsFormatted) {
    // A folder holding printf conversions is taken as it is.
    const ResourceTemplate t = ResourceTemplate::Split("/res/%s%n%3.3d/HT/Wumk%3.3d.bin");
    EXPECT_EQ(t.folder, fs::path("/res/%s%n%3.3d/HT"));
    EXPECT_EQ(t.namePattern, "Wumk%3.3d.bin");
    EXPECT_EQ(t.PathOf(7), fs::path("/res/%s%n%3.3d/HT/Wumk007.bin"));
    EXPECT_EQ(t.PathOf(123), fs::path("/res/%s%n%3.3d/HT/Wumk123.bin"));
    EXPECT_EQ(t.PathOf(1234), fs::path("/res/%s%n%3.3d/HT/Wumk1234.bin"));
    EXPECT_EQ(ResourceTemplate::Split("ZUpke%3.3d.bin").PathOf(0), fs::path("ZUpke000.bin"));
}

TEST(CMRHTLink, ReadingResources) {
    hl::test::ScratchDir dir("hl-link");
    std::ofstream(dir / "R005.bin", std::ios::binary) << "five";
    std::ofstream(dir / "R006.bin", std::ios::binary);
    const CMRHTLink link({dir.path(), "R%3.3d.bin"});
    std::vector<uint8_t> data = {1};
    EXPECT_EQ(link.ReadRSC(-1, data), kPdInvalid);
    ASSERT_EQ(link.ReadRSC(5, data), kPdOk);
    EXPECT_EQ(std::string(data.begin(), data.end()), "five");
    ASSERT_EQ(link.ReadRSC(6, data), kPdOk); // an empty file reads as 0 bytes
    EXPECT_TRUE(data.empty());
    EXPECT_EQ(link.ReadRSC(7, data), kPdMissingResource);
    EXPECT_EQ(ReadWholeFile("", data), kPdInvalid);
}

TEST(CMRHTLink, RefusesNullArgumentsAndRunsNothingUnprepared) {
    CMRHTLink link({"/nonexistent", "R%3.3d.bin"});
    EXPECT_EQ(link.InitMRHT(nullptr, nullptr, nullptr, nullptr), kPdInvalid);
    EXPECT_EQ(link.HalftoneExec(), kPdInvalid);
    EXPECT_FALSE(link.Ready());
    EXPECT_EQ(link.FinishMRHT(), kPdOk);
}

// Both roads of a page, in line (HalftoneBatch) and pipelined (HalftonePipelined), over an input
// whose lines all differ: every line of every batch reaches the engine as it was read (also when
// the next line of the batch is read over the input's buffer), and every output line reaches the
// writer in order with only the engine's dots of its own batch (a line place used again starts
// cleared). The stand-in engine checks each given line against the source line it must be and
// adds its output line's number + 1 to every byte of that line.
TEST(LinkRoads, EveryLineOfABatchReachesTheEngineAndTheWriterAsItsOwn) {
    struct Case {
        const char* name;
        uint32_t lines; // source lines
        uint32_t expY;
        int32_t twoLines; // HT_INFO word 8: 0 two input lines a batch, 1 one giving two
    } cases[] = {
        {"each line of a batch read anew, a short last batch", 81, 1, 0},
        {"a batch repeats one line", 40, 2, 0},
        {"batches across a repeat", 50, 3, 0},
        {"one line a batch giving two", 70, 1, 1},
    };
    constexpr uint32_t kPixels = 5;
    const road::JobRequest request;
    for (const Case& c : cases) {
        for (const bool pipelined : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (pipelined ? ", pipelined" : ", in line"));
            genC::test::MemoryInput input(kPixels, c.lines, c.lines, 1, c.expY);
            ASSERT_EQ(input.Prepare(), kPdOk);
            pd::HT_INFO ht{};
            ht.word[pd::kHtBitsPerDot] = 2;
            ht.word[pd::kHtInputType] = 9;
            ht.word[pd::kHtTwoLines] = c.twoLines;
            LinkLines lines;
            lines.Allocate(input, ht);
            genC::test::LineWriter writer(request);
            const uint32_t inputLines = c.lines * c.expY;
            const uint64_t expected = uint64_t(inputLines) * (uint32_t(c.twoLines) + 1);
            uint32_t read = 0;   // input lines given so far
            uint32_t output = 0; // output lines filled so far
            int32_t wrong = 0;
            auto halftone = [&](const uint8_t* const* src, uint8_t* const* dst, uint32_t given) {
                for (uint32_t k = 0; k < given; ++k) {
                    // A short last batch repeats the last line read.
                    const uint32_t source = std::min(read + k, inputLines - 1) / c.expY;
                    for (size_t i = 0; i < input.GetDstLineSize(); ++i) {
                        wrong += src[k][i] != uint8_t(source * 16 + i) ? 1 : 0;
                    }
                }
                const uint32_t perLine = uint32_t(c.twoLines) + 1;
                const uint32_t outputs =
                    std::min<uint32_t>(std::min(given, inputLines - read) * perLine, 2);
                for (uint32_t k = 0; k < outputs; ++k, ++output) {
                    for (size_t i = 0; i < lines.out[0].size(); ++i) {
                        dst[k][i] = uint8_t(dst[k][i] + output + 1);
                    }
                }
                read += given;
                return 0;
            };
            PdCode code = kPdFailure;
            if (pipelined) {
                code = HalftonePipelined(
                    input, writer, ht, lines, expected,
                    [&](const uint8_t* const* src, uint8_t* const* dst, uint32_t given, uint32_t,
                        bool, genB::HtBandPlanes&) { return halftone(src, dst, given); },
                    road::ReadHalftoneThreads());
            } else {
                uint32_t written = 0;
                bool ended = false;
                do {
                    code = HalftoneBatch(input, writer, ht, lines, expected, written, ended,
                                         halftone);
                } while (code == kPdOk && !ended);
            }
            EXPECT_EQ(code, kPdOk);
            EXPECT_EQ(wrong, 0);
            EXPECT_EQ(writer.lines.size(), expected);
            size_t others = 0; // lines with more than their own dots, or other ones
            for (size_t n = 0; n < writer.lines.size(); ++n) {
                const std::vector<uint8_t> own(lines.out[0].size(), uint8_t(n + 1));
                others += writer.lines[n] != own ? 1 : 0;
            }
            EXPECT_EQ(others, 0u);
        }
    }
}

// A link whose engine counts the batches it gets on each road, in line and split.
class RoadCountingLink final : public road::BandLink {
public:
    ~RoadCountingLink() override { FinishMRHT(); }
    PdCode FinishMRHT() override {
        m_ready = false;
        m_lines.Release();
        return kPdOk;
    }
    int32_t inLine = 0;
    int32_t split = 0;

private:
    PdCode CreateEngine(const pd::CMM_INFO&, const pd::HT_INFO&) override {
        m_ready = true;
        return kPdOk;
    }
    bool EngineReady() const override { return m_ready; }
    int32_t EngineHalftone(const uint8_t* const*, uint8_t* const*, uint32_t, uint32_t) override {
        ++inLine;
        return 0;
    }
    int32_t EngineSplit(const uint8_t* const*, uint8_t* const*, uint32_t, uint32_t, bool,
                        genB::HtBandPlanes& planes) override {
        planes.Clear();
        ++split;
        return 0;
    }
    bool m_ready = false;
};

// A job's page runs on the road its thread knobs chose when the job set up: a change of the
// variable between the set-up and the page changes neither the road nor the lines written.
TEST(LinkRoads, ThePageRunsOnTheRoadChosenAtTheSetUp) {
    const road::JobRequest request;
    for (const bool pipelined : {false, true}) {
        SCOPED_TRACE(pipelined ? "pipelined" : "in line");
        hl::test::ScopedEnv env;
        env.Set(road::kHalftonePipelineVariable, pipelined ? "2" : "0");
        genC::test::MemoryInput input(5, 9, 9);
        ASSERT_EQ(input.Prepare(), kPdOk);
        pd::CMM_INFO cmm{};
        pd::HT_INFO ht{};
        ht.word[pd::kHtBitsPerDot] = 2;
        ht.word[pd::kHtInputType] = 9;
        genC::test::LineWriter writer(request);
        RoadCountingLink link;
        ASSERT_EQ(link.InitMRHT(&cmm, &ht, &input, &writer), kPdOk);
        env.Set(road::kHalftonePipelineVariable, pipelined ? "0" : "2");
        EXPECT_EQ(link.HalftoneExec(), kPdOk);
        EXPECT_EQ(link.split > 0, pipelined);
        EXPECT_EQ(link.inLine > 0, !pipelined);
        EXPECT_EQ(writer.lines.size(), link.ExpectedLines());
    }
}

} // namespace
} // namespace hl::frontA
