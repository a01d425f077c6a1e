// Chart composition: the record block (frozen as golden bytes), the chaining of records, the
// replacement tables, the refusals, and the block drawn by the application's chart composer.

#include "instruments/common/ChartCompose.h"

#include "ChartFileTexts.h"
#include "ChartTestSupport.h"
#include "chart/MHLMakeTiff.h"
#include "foundation/StringUtil.h"
#include "instruments/common/ChartFiles.h"
#include "instruments/common/InstrumentCodes.h"
#include "instruments/common/PlugInSettings.h"
#include "support/Golden.h"
#include "support/TestSupport.h"

#include <cstdlib>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <span>

namespace hl::instr {
namespace {

using test::CrLf;
using test::Join;

// The bundle the image object's picture is found beside (never opened while composing).
const std::filesystem::path kBundle = "/PlugIns/Spectrophotometer/MRHLi1.bundle";

// A target of `sets` patches in lines of `rowLength`, read as the i1 reads it.
Value TargetOf(int32_t sets, int32_t rowLength, const std::string& userDefine = "") {
    test::TargetParts parts;
    parts.sets = "NUMBER_OF_SETS " + std::to_string(sets);
    parts.rowLength = "LGOROWLENGTH " + std::to_string(rowLength);
    parts.rows.clear();
    for (int32_t p = 0; p < sets; ++p) {
        parts.rows.push_back(std::to_string(p + 1) + " 50 0 0");
    }
    Value target = MakeTargetDic(parts.Text(), {"DTP20"}, "Eye-One");
    EXPECT_EQ(ErrValue(DescriptionError(target)), 0);
    if (!userDefine.empty()) {
        target["UserDefine"] = userDefine;
    }
    return target;
}

// The objects of one chart: the gradation patches, the chart-ID text, a fixed text of odd
// length, a replacement group of two members (720 x 720, 1440 x 720), an image.
std::string SettingsText() {
    return CrLf({"NOIF=6",   "PMID=QM",   "PRID=04",   "LANG=EN", "CTRV=A1",
                 "[INFO1]",  "IFNO=0",    "QHID=0",    "UNNO=1",  "PTSX=10",
                 "PTSY=20",  "PTUN=1",    "PATW=6",    "PATH=6",  "GAPR=2",
                 "GAPB=2",   "FILL=1",    "ORDX=0",    "ORDY=0",  "DIRS=1",
                 "[INFO2]",  "IFNO=1",    "QHID=3",    "UNNO=1",  "LOID=Chart_Calib,Chart_Confirm",
                 "FONS=12",  "POSX=0",    "STSX=10",   "STSY=5",  "WRUN=1",
                 "WRTW=120", "WRTH=6",    "ROTA=0",    "[INFO3]", "IFNO=1",
                 "QHID=4",   "UNNO=1",    "LOID=Keep", "FONS=10", "POSX=1",
                 "STSX=200", "STSY=5",    "WRUN=1",    "WRTW=-1", "WRTH=-1",
                 "ROTA=2",   "[INFO4]",   "IFNO=2",    "QHID=10", "UNNO=0",
                 "RESX=720", "RESY=720",  "WRSX=0",    "WRSY=0",  "WRUN=0",
                 "WRTW=-1",  "WRTH=-1",   "[INFO5]",   "IFNO=2",  "QHID=10",
                 "UNNO=0",   "RESX=1440", "RESY=720",  "WRSX=4",  "WRSY=8",
                 "WRUN=0",   "WRTW=100",  "WRTH=50",   "[INFO6]", "IFNO=3",
                 "QHID=5",   "UNNO=1",    "WRSX=150",  "WRSY=10"});
}

std::string TiffGradText() {
    return CrLf({"NUMBER_OF_OBJECTS 4",
                 "BEGIN_DATA_FORMAT",
                 "C M Y K",
                 "END_DATA_FORMAT",
                 "OBJECT_INFO 2",
                 "COLOR_NUM 1",
                 "BEGIN_DATA",
                 "0 0 0 255",
                 "END_DATA",
                 "OBJECT_INFO 3",
                 "COLOR_NUM 2",
                 "BEGIN_DATA",
                 "10 20 30 40",
                 "1 2 3 4",
                 "END_DATA",
                 "OBJECT_INFO 4",
                 "COLOR_NUM 2",
                 "BEGIN_DATA",
                 "0 0 0 0",
                 "255 0 0 0",
                 "END_DATA",
                 "OBJECT_INFO 5",
                 "COLOR_NUM 2",
                 "BEGIN_DATA",
                 "0 0 0 0",
                 "0 255 0 0",
                 "END_DATA"});
}

class Composition : public ::testing::Test {
protected:
    Value Input(const std::string& settings, const std::string& tiffGrad, Value target,
                int32_t sets) {
        test::WriteFileText(dir / "TiffSettings.ini", settings);
        const StringTable localize = {{"Chart_Calib", "Calibration"}, {"Keep", "Dry"}};
        Value input = Value::dictionary();
        input["TiffSettingDic"] =
            SetTiffSettingsIni(dir / "TiffSettings.ini", "040120", &localize, kBundle, 0);
        EXPECT_EQ(ErrValue(DescriptionError(input["TiffSettingDic"])), 0);
        input["TiffGradDic"] = MakeTiffGradationDicFromData(tiffGrad);
        EXPECT_EQ(ErrValue(DescriptionError(input["TiffGradDic"])), 0);
        input["GradDic"] = MakeGradationDic(test::GradText(sets, 4));
        input["TargetDic"] = std::move(target);
        input["TiffInFilePath"] = "/charts/i1.tif";
        return input;
    }
    Value StandardInput() { return Input(SettingsText(), TiffGradText(), TargetOf(120, 12), 120); }

    // Composes and answers the code; the block (if any) is kept in `block`.
    InstrumentCode Compose(const Value& input) {
        header = SDataHeader{};
        const InstrumentCode rc = MakeTiffParameter(&header, &input);
        block.assign(header.m_pucData,
                     header.m_pucData + (header.m_pucData ? header.m_ulDataSize : 0));
        std::free(header.m_pucData);
        header.m_pucData = nullptr;
        return rc;
    }

    test::ScratchDir dir;
    SDataHeader header{};
    std::vector<uint8_t> block;
};

TEST_F(Composition, GoldenBlockOfSixObjects) {
    ASSERT_EQ(Compose(StandardInput()), kInstrOk);
    test::ExpectMatchesGolden("instruments/composition.bin", block);
    EXPECT_STREQ(header.m_szInTiffPath, "/charts/i1.tif");
    EXPECT_EQ(test::ByValue(header.m_usMagnifyX), 1);
    EXPECT_EQ(test::ByValue(header.m_usMagnifyY), 1);
    EXPECT_EQ(test::ByValue(header.m_usExtend), 0);
    EXPECT_EQ(test::ByValue(header.m_ulDataSize), block.size());
}

TEST_F(Composition, RecordsAndTheirChain) {
    ASSERT_EQ(Compose(StandardInput()), kInstrOk);
    // The grid: 120 patches in lines of 12, four inks: 1,920 bytes of values.
    SRectInfo rect;
    std::size_t size = 0;
    ASSERT_TRUE(ParseRectInfo(block, 0, rect, &size));
    EXPECT_EQ(rect.m_ulPatchCount, 120U);
    EXPECT_EQ(rect.m_usLineLength, 12);
    EXPECT_EQ(rect.m_ulColorSize, 1920U);
    EXPECT_EQ(rect.m_usColorNum, 4);
    EXPECT_EQ(rect.m_ulFrameSize, 0U);
    EXPECT_EQ(rect.colors[7 * 4 + 3], 7); // patch 7 shows ink 3 at level 7
    EXPECT_EQ(rect.m_ulNext, 74U + 1920U);

    // The chart-ID text: "Calibration QM04EN040120A1" (26 bytes) in the colour of its block.
    STextInfo text;
    std::size_t at = rect.m_ulNext;
    ASSERT_TRUE(ParseTextInfo(block, at, text, &size));
    EXPECT_EQ(text.text, "Calibration QM04EN040120A1");
    EXPECT_EQ(text.m_usFontSize, 10);
    EXPECT_EQ(text.m_lColor[3], 255);
    EXPECT_EQ(text.m_ulNext, at + 374 + 26);

    // The fixed text "Dry": three bytes, one of padding; the length keeps the odd value.
    at = text.m_ulNext;
    ASSERT_TRUE(ParseTextInfo(block, at, text, &size));
    EXPECT_EQ(text.m_ulStringSize, 3U);
    EXPECT_EQ(text.m_lColor[4], 1); // second colour row follows the first
    EXPECT_EQ(text.m_lColor[8], 0);
    EXPECT_EQ(block[at + 374 + 3], 0);
    EXPECT_EQ(text.m_ulNext, at + 374 + 4);

    // One table at object 4 with both members; object 5 adds nothing.
    at = text.m_ulNext;
    SRepInfoTable table;
    ASSERT_TRUE(ParseRepTable(block, at, table, &size));
    ASSERT_EQ(table.m_usCount, 2);
    EXPECT_EQ(table.m_usIndex, 0);
    EXPECT_EQ(table.entries[0].m_usResolutionX, 720);
    EXPECT_EQ(table.entries[1].m_usResolutionX, 1440);
    EXPECT_EQ(table.entries[1].m_stPoint.m_dY, 8.0);
    EXPECT_EQ(table.entries[1].m_lToColor[1], 255);
    EXPECT_EQ(table.entries[0].m_lToColor[0], 255);
    EXPECT_EQ(table.m_ulNext, at + 10 + 2 * 170);

    // The image closes the chain.
    at = table.m_ulNext;
    SImageInfo image;
    ASSERT_TRUE(ParseImageInfo(block, at, image, &size));
    EXPECT_EQ(image.path, "/PlugIns/Spectrophotometer/Resources/Testchart.tif");
    EXPECT_EQ(image.m_ulNext, 0U);
    EXPECT_EQ(at + GetSizeByPackingSize(image.m_ulPathSize, 2) + 28, block.size());
}

TEST_F(Composition, IdentificationStripAndColourRow) {
    const std::string settings =
        CrLf({"NOIF=2",  "[INFO1]", "IFNO=0", "QHID=1", "UNNO=0", "PTSX=0",  "PTSY=0", "PTUN=0",
              "PATW=10", "PATH=10", "GAPR=0", "GAPB=0", "FILL=1", "ORDX=0",  "ORDY=0", "DIRS=1",
              "[INFO2]", "IFNO=0",  "QHID=2", "UNNO=0", "PTSX=0", "PTSY=20", "PTUN=0", "PATW=10",
              "PATH=10", "GAPR=0",  "GAPB=0", "FILL=0", "ORDX=0", "ORDY=0",  "DIRS=1", "FRMS=3"});
    std::vector<std::string> lines = {"NUMBER_OF_OBJECTS 2", "BEGIN_DATA_FORMAT", "C M Y K",
                                      "END_DATA_FORMAT",     "OBJECT_INFO 1",     "COLOR_NUM 8",
                                      "BEGIN_DATA"};
    for (int32_t c = 0; c < 8; ++c) {
        lines.push_back(std::to_string(c * 10) + " 0 0 " + std::to_string(c));
    }
    lines.insert(lines.end(), {"END_DATA", "OBJECT_INFO 2", "COLOR_NUM 2", "BEGIN_DATA", "1 1 1 1",
                               "2 2 2 2", "END_DATA"});
    ASSERT_EQ(Compose(Input(settings, Join(lines), TargetOf(3, 3, "70162534"), 3)), kInstrOk);
    SRectInfo strip;
    ASSERT_TRUE(ParseRectInfo(block, 0, strip));
    ASSERT_EQ(strip.m_ulPatchCount, 8U);
    EXPECT_EQ(strip.m_usLineLength, 8);
    const int32_t digits[] = {7, 0, 1, 6, 2, 5, 3, 4};
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(strip.colors[i * 4], digits[i] * 10) << i;
        EXPECT_EQ(strip.colors[i * 4 + 3], digits[i]) << i;
    }
    SRectInfo row;
    ASSERT_TRUE(ParseRectInfo(block, strip.m_ulNext, row));
    EXPECT_EQ(row.m_ulPatchCount, 2U);
    EXPECT_EQ(row.m_ulFrameSize, 3U);
    EXPECT_EQ(row.colors, (std::vector<int32_t>{1, 1, 1, 1, 2, 2, 2, 2}));

    // A digit without a colour row is refused, not read past the palette.
    EXPECT_EQ(Compose(Input(settings, Join(lines), TargetOf(3, 3, "70182534"), 3)),
              kInstrParameter);
}

TEST_F(Composition, Refusals) {
    struct Case {
        const char* name;
        std::function<void(std::string& settings, std::string& tiffGrad)> change;
        InstrumentCode result;
    };
    const Case cases[] = {
        // Five colours of four inks: 20 values where a text carries 16.
        {"text colours beyond 16",
         [](std::string&, std::string& g) {
             g = ReplaceString(g, 0, "COLOR_NUM 2\r\nBEGIN_DATA\r\n10 20 30 40\r\n",
                               "COLOR_NUM 5\r\nBEGIN_DATA\r\n10 20 30 40\r\n1 1 1 1\r\n"
                               "1 1 1 1\r\n1 1 1 1\r\n");
         },
         kInstrNoMemory},
        {"no colour block for a text",
         [](std::string&, std::string& g) {
             g = ReplaceString(g, 0, "OBJECT_INFO 3", "OBJECT_INFO 7");
         },
         kInstrParameter},
        {"replacement members apart",
         [](std::string& s, std::string& g) {
             // Members 4 and 6: the image moves between them.
             s = ReplaceString(s, 0, "[INFO5]", "[INFO7]");
             s = ReplaceString(s, 0, "[INFO6]", "[INFO5]");
             s = ReplaceString(s, 0, "[INFO7]", "[INFO6]");
             g = ReplaceString(g, 0, "OBJECT_INFO 5", "OBJECT_INFO 6");
         },
         kInstrParameter},
        {"one replacement colour",
         [](std::string&, std::string& g) {
             g = ReplaceString(g, 0, "COLOR_NUM 2\r\nBEGIN_DATA\r\n0 0 0 0\r\n255 0 0 0\r\n",
                               "COLOR_NUM 1\r\nBEGIN_DATA\r\n0 0 0 0\r\n");
         },
         kInstrParameter},
    };
    for (const Case& c : cases) {
        std::string settings = SettingsText();
        std::string grad = TiffGradText();
        c.change(settings, grad);
        EXPECT_EQ(Compose(Input(settings, grad, TargetOf(120, 12), 120)), c.result) << c.name;
        EXPECT_STREQ(header.m_szInTiffPath, "") << c.name;
    }

    Value input = StandardInput();
    input.find("TiffSettingDic")->find("InfoDicArray")->asArray()->pop_back();
    EXPECT_EQ(Compose(input), kInstrParameter); // count and list disagree
    input = StandardInput();
    input.find("TiffSettingDic")->find("RepCountDic")->erase("10_2");
    EXPECT_EQ(Compose(input), kInstrParameter); // a member the group does not list
    input = StandardInput();
    input.erase("GradDic");
    EXPECT_EQ(Compose(input), kInstrParameter);
    EXPECT_EQ(MakeTiffParameter(nullptr, &input), kInstrParameter);
    EXPECT_EQ(MakeTiffParameter(&header, nullptr), kInstrParameter);
}

// The block's running size is no 16-bit number: a chart that would reach 64 KiB is refused
// instead of being announced with a wrapped size.
TEST_F(Composition, BlockOf64KiBIsRefused) {
    const std::string settings =
        CrLf({"NOIF=1", "[INFO1]", "IFNO=0", "QHID=0", "UNNO=0", "PTSX=0", "PTSY=0", "PTUN=0",
              "PATW=1", "PATH=1", "GAPR=0", "GAPB=0", "FILL=1", "ORDX=0", "ORDY=0", "DIRS=1"});
    const std::string grad =
        CrLf({"NUMBER_OF_OBJECTS 1", "BEGIN_DATA_FORMAT", "C M Y K", "END_DATA_FORMAT",
              "OBJECT_INFO 9", "COLOR_NUM 1", "BEGIN_DATA", "0 0 0 0", "END_DATA"});
    // 4,091 patches: 74 + 65,456 = 65,530 bytes fit; 4,092 patches (65,546 bytes) do not.
    ASSERT_EQ(Compose(Input(settings, grad, TargetOf(4091, 1), 4091)), kInstrOk);
    EXPECT_EQ(block.size(), 65530U);
    EXPECT_EQ(Compose(Input(settings, grad, TargetOf(4092, 1), 4092)), kInstrNoMemory);
    EXPECT_EQ(test::ByValue(header.m_ulDataSize), 0U);
    EXPECT_STREQ(header.m_szInTiffPath, "");
}

// The base picture's path keeps its terminator in the header's 1,024-byte field or is refused.
TEST_F(Composition, PathMustFitTheHeader) {
    Value input = StandardInput();
    input["TiffInFilePath"] = "/" + std::string(1022, 'p');
    ASSERT_EQ(Compose(input), kInstrOk);
    EXPECT_EQ(std::string(header.m_szInTiffPath).size(), 1023U);
    input["TiffInFilePath"] = "/" + std::string(1023, 'p');
    EXPECT_EQ(Compose(input), kInstrParameter);
    EXPECT_STREQ(header.m_szInTiffPath, "");
    input["TiffInFilePath"] = "";
    EXPECT_EQ(Compose(input), kInstrParameter);
}

TEST_F(Composition, NoObjectsGiveNoData) {
    ASSERT_EQ(Compose(Input(CrLf({"NOIF=0"}), TiffGradText(), TargetOf(3, 3), 3)), kInstrOk);
    EXPECT_EQ(test::ByValue(header.m_ulDataSize), 0U);
    EXPECT_TRUE(block.empty());
    EXPECT_STREQ(header.m_szInTiffPath, "/charts/i1.tif");
}

// The block drawn by the application's chart composer: every patch shows the colour the
// composition gave it, and the replacement for the print mode's resolution applies.
TEST_F(Composition, DrawnChartShowsTheComposedColours) {
    const std::string settings = CrLf(
        {"NOIF=3",   "[INFO1]", "IFNO=0",  "QHID=0",  "UNNO=0",   "PTSX=10",  "PTSY=10", "PTUN=0",
         "PATW=8",   "PATH=8",  "GAPR=2",  "GAPB=2",  "FILL=1",   "ORDX=0",   "ORDY=0",  "DIRS=1",
         "[INFO2]",  "IFNO=2",  "QHID=10", "UNNO=0",  "RESX=360", "RESY=360", "WRSX=0",  "WRSY=0",
         "WRUN=0",   "WRTW=-1", "WRTH=-1", "[INFO3]", "IFNO=2",   "QHID=10",  "UNNO=0",  "RESX=720",
         "RESY=720", "WRSX=0",  "WRSY=0",  "WRUN=0",  "WRTW=-1",  "WRTH=-1"});
    const std::string grad =
        CrLf({"NUMBER_OF_OBJECTS 2", "BEGIN_DATA_FORMAT", "C M Y K", "END_DATA_FORMAT",
              "OBJECT_INFO 2", "COLOR_NUM 2", "BEGIN_DATA", "4 0 0 0", "0 0 0 99", "END_DATA",
              "OBJECT_INFO 3", "COLOR_NUM 2", "BEGIN_DATA", "4 0 0 0", "0 0 99 0", "END_DATA"});
    // Twelve patches of the gradation file in lines of four: patch p shows ink p % 4 at level p.
    Value input = Input(settings, grad, TargetOf(12, 4), 12);
    header = SDataHeader{};
    ASSERT_EQ(MakeTiffParameter(&header, &input), kInstrOk);

    test::TiffForm form;
    form.width = 60;
    form.length = 50;
    const auto templatePath = dir / "i1.tif";
    test::WriteTiff(templatePath, form);
    std::strcpy(header.m_szInTiffPath, templatePath.c_str());
    std::strcpy(header.m_szOutTiffPath, (dir / "TempChart.tif").c_str());
    // The application picks the entry of the print mode's resolution (here the second table
    // entry, 720 x 720).
    SRepInfoTable table;
    SRecordHead head = *ParseRecordHead({header.m_pucData, header.m_ulDataSize}, 0);
    ASSERT_TRUE(ParseRepTable({header.m_pucData, header.m_ulDataSize}, head.m_ulNext, table));
    StoreLE16(header.m_pucData + head.m_ulNext + chartrec::reptable::kIndex, 1);

    CMHLMakeTiff composer;
    const CoreCode drawn = composer.MakeTiff(header);
    std::free(header.m_pucData);
    ASSERT_EQ(drawn, kCoreOK);
    const auto chart = test::ReadTiff(dir / "TempChart.tif");
    ASSERT_TRUE(chart);
    for (uint32_t p = 0; p < 12; ++p) {
        const uint32_t x = 10 + (p % 4) * 10 + 4;
        const uint32_t y = 10 + (p / 4) * 10 + 4;
        std::vector<uint32_t> expected(4, 0);
        expected[p % 4] = p;
        if (p == 4) {
            expected = {0, 0, 99, 0}; // ink 0 at level 4 is the colour replaced at 720 dpi
        }
        EXPECT_EQ(chart->Pixel(x, y), expected) << "patch " << p;
    }
    EXPECT_EQ(chart->Pixel(2, 2), (std::vector<uint32_t>{0, 0, 0, 0}));
}

} // namespace
} // namespace hl::instr
