// The engine link's page with the writer's dummy rasters: the blank rasters before and after the
// chart, each write checked, and the count of the chart's rasters checked without them.
#include "gen-d/job/CHTMW.h"

#include "GenDJobFixture.h"

#include <gtest/gtest.h>

#include <vector>

using namespace hl::genD;
namespace genB = hl::genB;
namespace pd = hl::pd;
namespace road = hl::road;

namespace {

// An input of eight-channel lines that ends after `given` of the `claimed` lines its size says.
class ShortInput final : public road::CDataInput {
public:
    ShortInput(uint32_t claimed, uint32_t given)
        : CDataInput(4, claimed, 8, 8, 1, 1, 0), m_given(given) {}

protected:
    road::LineResult read1Line(road::PdCode&) override {
        if (uint32_t(m_currentLine) >= m_given) {
            return road::LineResult::End;
        }
        std::fill(m_src.begin(), m_src.end(), uint8_t(0xC0));
        return road::LineResult::Line;
    }

private:
    uint32_t m_given;
};

// A writer that keeps, for each raster handed over, whether it was blank, and fails the n-th.
class Recorder final : public road::CCreatePrn {
public:
    explicit Recorder(const road::JobRequest& r) : CCreatePrn(r, "unused.prn") {}
    int32_t ReturnTopDummy() const override { return 3; }
    int32_t ReturnBottomDummy() const override { return 2; }
    road::PdCode WriteData(const uint8_t* line, size_t length) override {
        if (int32_t(blank.size()) == failAt) {
            return road::kPdFlushFailed;
        }
        blank.push_back(std::all_of(line, line + length, [](uint8_t b) { return b == 0; }));
        return road::kPdOk;
    }
    std::vector<bool> blank;
    int32_t failAt = -1;
};

TEST(CMRHTLinkTest, DummyRastersAroundTheChartAndTheCountWithoutThem) {
    struct Case {
        const char* what;
        uint32_t claimed, given;
        int32_t failAt;
        road::PdCode code;
        int32_t result; // the job's result code
        std::vector<bool> blank; // the rasters written, in order
    };
    const Case cases[] = {
        {"whole", 4, 4, -1, road::kPdOk, 0, {1, 1, 1, 0, 0, 0, 0, 1, 1}},
        {"odd", 3, 3, -1, road::kPdOk, 0, {1, 1, 1, 0, 0, 0, 1, 1}},
        {"short of its count", 4, 3, -1, road::kPdFailure, -10, {1, 1, 1, 0, 0, 0}},
        {"a top dummy fails", 4, 4, 1, road::kPdFlushFailed, -6, {1}},
        {"a bottom dummy fails", 4, 4, 8, road::kPdFlushFailed, -6, {1, 1, 1, 0, 0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        test::FakeEngine engine;
        road::JobRequest request;
        Recorder writer(request);
        writer.failAt = c.failAt;
        ShortInput input(c.claimed, c.given);
        ASSERT_EQ(input.Prepare(), road::kPdOk);
        pd::CMM_INFO cmm{};
        pd::HT_INFO ht{};
        ht.word[pd::kHtInputType] = 9;
        ht.word[pd::kHtOutputType] = 9;
        ht.word[pd::kHtBitsPerDot] = 2;
        CMRHTLink link(engine, {});
        ASSERT_EQ(link.InitMRHT(&cmm, &ht, &input, &writer), road::kPdOk) << c.what;
        EXPECT_EQ(link.HalftoneExec(), c.code) << c.what;
        EXPECT_EQ(writer.blank, c.blank) << c.what;
        EXPECT_EQ(engine.pageEnds, 1) << c.what;
        EXPECT_EQ(hl::pd::ToJobResult(c.code), c.result) << c.what;
    }
}

} // namespace
