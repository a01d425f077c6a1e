// Target parameters: gradation and L*a*b* arrays out of the descriptions and back, the
// strip reader's line-ID and target-ID colours.

#include "instruments/common/TargetParam.h"

#include "ChartFileTexts.h"
#include "foundation/StringUtil.h"
#include "instruments/common/ChartFiles.h"

#include <gtest/gtest.h>
#include <vector>

namespace hl::instr {
namespace {

using test::TargetParts;

Value Target(const std::string& format, std::vector<std::string> rows) {
    TargetParts parts;
    parts.format = format;
    parts.rows = std::move(rows);
    return MakeTargetDic(parts.Text(), {"DTP20"}, kDisplayNameDTP20);
}

TEST(TargetParam, GradationValuesInRowOrder) {
    const Value grad = MakeGradationDic(test::GradText(5, 4));
    std::vector<int32_t> values(20, -1);
    ASSERT_EQ(GetGradationParam(&grad, values), kInstrOk);
    EXPECT_EQ(values[4 * 4 + 0], 4); // patch 4 shows ink 0 at level 4
    EXPECT_EQ(values[4 * 4 + 1], 0);
    std::vector<int32_t> tooSmall(19);
    EXPECT_EQ(GetGradationParam(&grad, tooSmall), kInstrParameter); // never written past the output
    EXPECT_EQ(GetGradationParam(nullptr, values), kInstrParameter);

    const auto rows = SetGradationParam(2, 3, std::vector<int32_t>{1, -2, 3, 4, 5, 6});
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->at(0)->at(1)->toText(), "-2");
    EXPECT_EQ(rows->at(1)->size(), 3U);
    EXPECT_FALSE(SetGradationParam(0, 3, std::vector<int32_t>{1}));
    EXPECT_FALSE(SetGradationParam(2, 3, std::vector<int32_t>{1, 2}));
}

// L*, a* and b* are taken by their column names: a file that stores them in another order
// gives them in L*, a*, b* order all the same.
TEST(TargetParam, LabColumnsAreMappedByName) {
    const struct {
        const char* format;
        const char* row;
    } cases[] = {{"SAMPLE_ID LAB_L LAB_A LAB_B", "1 50.5 -20.25 30"},
                 {"SAMPLE_ID LAB_B LAB_A LAB_L", "1 30 -20.25 50.5"},
                 {"lab_a XYZ_X lab_l lab_b", "-20.25 0.1 50.5 30"}};
    for (const auto& c : cases) {
        const Value target = Target(c.format, {c.row, c.row, c.row});
        ASSERT_EQ(ErrValue(DescriptionError(target)), 0) << c.format;
        std::vector<double> lab(9);
        ASSERT_EQ(GetTargetParam(&target, lab), kInstrOk) << c.format;
        EXPECT_DOUBLE_EQ(lab[6], 50.5) << c.format;
        EXPECT_DOUBLE_EQ(lab[7], -20.25) << c.format;
        EXPECT_DOUBLE_EQ(lab[8], 30.0) << c.format;

        // And back: each value lands in its own column, every other column 0.00.
        const auto rows = SetTargetParam(&target, 3, lab);
        ASSERT_TRUE(rows);
        const auto columns = FindLabColumns(*target.find("DATA_FORMAT")->at(0));
        ASSERT_TRUE(columns);
        EXPECT_EQ(rows->at(2)->at(columns->l)->toText(), "50.50");
        EXPECT_EQ(rows->at(2)->at(columns->a)->toText(), "-20.25");
        EXPECT_EQ(rows->at(2)->at(columns->b)->toText(), "30.00");
        EXPECT_EQ(rows->at(2)->size(), 4U);
    }
    // A format without one of the fields is no source of L*a*b*.
    Value partial = Target("SAMPLE_ID LAB_L LAB_A LAB_B", {"1 1 2 3", "1 1 2 3", "1 1 2 3"});
    (*partial.find("DATA_FORMAT")->at(0)->at(2)->asText()) = "XYZ_Y";
    std::vector<double> lab(9);
    EXPECT_EQ(GetTargetParam(&partial, lab), kInstrParameter);
    EXPECT_FALSE(SetTargetParam(&partial, 3, lab));
    std::vector<double> small(8);
    const Value target = Target("SAMPLE_ID LAB_L LAB_A LAB_B", {"1 1 2 3", "1 1 2 3", "1 1 2 3"});
    EXPECT_EQ(GetTargetParam(&target, small), kInstrParameter);
}

TEST(TargetParam, LineIdTexts) {
    const struct {
        int32_t line;
        const char* text;
    } cases[] = {{1, "100"}, {7, "700"}, {8, "010"}, {9, "110"}, {12, "410"}};
    for (const auto& c : cases) {
        EXPECT_EQ(Get_LID_String(c.line), c.text);
    }
}

TEST(TargetParam, StripColoursAreTruncatedColourIds) {
    TargetParts parts;
    parts.colorId = ReplaceString(parts.colorId, 0, "1 55.2 -37.1 -50.3", "1 94.6 0.4 -2.7");
    const Value target = MakeTargetDic(parts.Text(), {"DTP20"}, kDisplayNameDTP20);
    ASSERT_EQ(ErrValue(DescriptionError(target)), 0);

    const Value texts = Get_Lab_Param(&target, "1x9");
    ASSERT_EQ(texts.size(), 6U); // "x" reads as 0, 9 has no row
    EXPECT_EQ(texts.at(0)->toText(), "94.6");
    EXPECT_EQ(texts.at(3)->toText(), "95.1");

    // Lines 1 and 2 only: "100" and "200", three patches each.
    std::vector<double> lid(2 * 9, -1);
    ASSERT_EQ(GetLIDLabParam(&target, lid), kInstrOk);
    EXPECT_EQ(lid[0], 94);
    EXPECT_EQ(lid[1], 0);
    EXPECT_EQ(lid[2], -2);
    EXPECT_EQ(lid[3], 95); // colour 0
    EXPECT_EQ(lid[9], 48); // line 2 starts with colour 2

    std::vector<double> tid(23 * 3 + 6, -1);
    ASSERT_EQ(GetTIDLabParam(&target, tid), kInstrOk);
    EXPECT_EQ(tid[0], 100);
    EXPECT_EQ(tid[3], 22);       // Start "7"
    EXPECT_EQ(tid[22 * 3], 100); // white closes the 23-patch strip
    EXPECT_EQ(tid[23 * 3], -1);  // nothing beyond it
    EXPECT_EQ(GetTIDLabParam(nullptr, tid), kInstrParameter);

    EXPECT_EQ(Get_TID_UserDefine(&target)->toText(), "0123456701");
    EXPECT_EQ(Get_SkipPatches_Left(&target)->toText(), "0");
    EXPECT_EQ(Get_LGOROWLENGTH(&target)->toInt(), 3);
    EXPECT_EQ(Get_TID_Stop(nullptr), nullptr);
    EXPECT_EQ(Get_White_Lab_Param().at(0)->toText(), "100");
}

} // namespace
} // namespace hl::instr
