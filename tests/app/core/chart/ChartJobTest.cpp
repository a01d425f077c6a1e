// The chart-image side of a chart job: the application's records, joining blocks, choosing the
// colour replacement, the comment line, result codes, and a whole chart from a plug-in's block.

#include "chart/ChartJob.h"

#include "ChartTestSupport.h"
#include "chart/MakeTiffFile.h"
#include "foundation/SafeFiles.h"
#include "support/TestSupport.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>

namespace hl {
namespace {

using test::RecordPieces;

// Three tables of pairs are checked here: plug-in result to application code, composer result to
// application code, and application code to message key. Each check streams its input, so a
// failing pair can be identified in the test log.
TEST(ChartJobCodes, PrintDataResultsAndComposerResultsMapToApplicationCodes) {
    // Several plug-in results share one code: -6 and -3 both give 732, and -5 and -4 both give
    // 731. The positive 5 lands on 718 together with -7, so a positive result is not taken for
    // success.
    const std::pair<int32_t, int> plugIn[] = {{0, 0},    {-12, 700}, {-9, 702},  {-8, 733},
                                              {-6, 732}, {-3, 732},  {-5, 731},  {-4, 731},
                                              {-2, 730}, {-7, 718},  {-11, 719}, {5, 718}};
    for (const auto& [result, code] : plugIn) {
        EXPECT_EQ(GetHTMWErrorCode(result), code) << result;
    }
    // Three composer codes count as success and give 0: kCoreOK, kChartOKAlso and kChartEmptyText.
    // Disk full and out of memory keep codes of their own, while the other three failures here
    // fold into 718.
    const std::pair<CoreCode, int> composer[] = {
        {kCoreOK, 0},         {kChartOKAlso, 0},    {kChartEmptyText, 0},    {kChartDiskFull, 730},
        {kCoreNoMemory, 702}, {kChartInvalid, 718}, {kChartOpenFailed, 718}, {kChartNoPath, 718}};
    for (const auto& [result, code] : composer) {
        EXPECT_EQ(JobCodeOf(result), code) << result;
    }
    // For 700, 702, 730 and 738 the key ends in the code minus 700, so 738 gives ERR0038. The
    // codes 731, 718 and 719 break that pattern and share ERR0018, so the key cannot be computed
    // from the number.
    const std::pair<int, const char*> keys[] = {
        {700, "ERR0000"}, {702, "ERR0002"}, {730, "ERR0030"}, {738, "ERR0038"},
        {731, "ERR0018"}, {718, "ERR0018"}, {719, "ERR0018"}};
    for (const auto& [code, key] : keys) {
        EXPECT_EQ(GetMakeTiffErrorCodeKey(code), std::optional<std::string>(key)) << code;
    }
    // A code without a message key gives an empty optional, which a caller has to handle.
    EXPECT_FALSE(GetMakeTiffErrorCodeKey(799).has_value());
}

// Gives a complete set of additions, from which each test then takes one thing away. The text
// rectangle runs from (2, 10) to (30, 14) mm, so the comment record must come out 28 wide and 4
// high.
ChartAdditions Additions(const std::filesystem::path& logo, std::optional<std::string> comment) {
    ChartAdditions a;
    a.logoPosition = MRDPosition{20, 15};
    a.textRect = MRDRect{2, 10, 30, 14};
    a.logoPath = logo;
    a.colorNum = 4;
    a.commentText = std::move(comment);
    return a;
}

TEST(MakeTiffFileAddString, BuildsTheLogoAndCommentRecords) {
    SDataHeader extra;
    ASSERT_EQ(MakeTiffFileAddString(0, Additions("/r/MRHLLogo.tif", "abc"), extra), kJobOK);
    const std::span<const uint8_t> block(extra.m_pucData, extra.m_ulDataSize);
    ASSERT_EQ(block.size(), 28U + 16U + 374U + 4U); // path padded to 16, text "abc" to 4
    SImageInfo image;
    ASSERT_TRUE(ParseImageInfo(block, 0, image));
    // The link is a byte offset from the start of the block: 28 bytes of head plus the 16 bytes of
    // padded path put the comment record at 44, which is where it is parsed below.
    EXPECT_EQ(image.m_ulNext, 44U);
    EXPECT_EQ(image.m_ulPathSize, 15U); // the pad byte is not counted
    EXPECT_EQ(image.m_stPoint.m_usUnit, kUnitMillimetre);
    EXPECT_EQ(image.m_stPoint.m_dX, 20);
    STextInfo text;
    ASSERT_TRUE(ParseTextInfo(block, 44, text));
    EXPECT_EQ(text.m_ulNext, 0U);
    EXPECT_EQ(text.m_ulStringSize, 4U); // the pad byte is counted
    EXPECT_EQ(text.m_usFontSize, 9);
    // The record stores a size and not corners: 30 - 2 = 28 wide and 14 - 10 = 4 high.
    EXPECT_EQ(text.m_stSize.m_dWidth, 28);
    EXPECT_EQ(text.m_stSize.m_dHeight, 4);
    EXPECT_EQ(text.m_lColor[3], 255);
    EXPECT_EQ(text.m_usColorNum, 4);
    // The block is released before extra is filled again, because the next call puts a new block
    // into the same header.
    ReleaseChartBlock(extra);

    // Comment mode below 0: the logo alone, and no comment text is needed.
    ASSERT_EQ(MakeTiffFileAddString(-1, Additions("/r/logo.tif", std::nullopt), extra), kJobOK);
    // "/r/logo.tif" has 11 characters and is padded to 12. With no comment record behind it, the
    // logo is the last record and its link at byte 2 must be 0.
    EXPECT_EQ(test::ByValue(extra.m_ulDataSize), 28U + 12U);
    EXPECT_EQ(LoadLE32(extra.m_pucData + 2), 0U);
    ReleaseChartBlock(extra);

    // From here on each call lacks one required part: the comment text in mode 0, then the logo
    // path, then the text rectangle. The rectangle is required even in mode -1, where no comment
    // is drawn.
    EXPECT_EQ(MakeTiffFileAddString(0, Additions("/r/logo.tif", std::nullopt), extra), kJobFailure);
    ChartAdditions noLogo = Additions("", "abc");
    EXPECT_EQ(MakeTiffFileAddString(0, noLogo, extra), kJobFailure);
    ChartAdditions noRect = Additions("/r/logo.tif", "abc");
    noRect.textRect.reset();
    EXPECT_EQ(MakeTiffFileAddString(-1, noRect, extra), kJobFailure);
    // The last good block was released above, so a null pointer here shows that none of the
    // refused calls left a block behind for the caller to free.
    EXPECT_EQ(test::ByValue(extra.m_pucData), nullptr);
}

// Builds a replacement table with one entry per (horizontal, vertical) resolution pair, in the
// order given. The order matters to callers that later address an entry by its index.
SRepInfoTable TableFor(std::initializer_list<std::pair<uint16_t, uint16_t>> resolutions) {
    SRepInfoTable table;
    for (const auto& [h, v] : resolutions) {
        SRepInfo entry;
        entry.m_usResolutionX = h;
        entry.m_usResolutionY = v;
        entry.m_stSize = {kUnitPixel, -1, -1};
        entry.m_usColorNum = 4;
        table.entries.push_back(entry);
    }
    // The count is encoded as a field of its own, and a parser believes it over the bytes that
    // follow, so it has to agree with the number of entries.
    table.m_usCount = static_cast<uint16_t>(table.entries.size());
    return table;
}

TEST(ComposeTiffData, AppendsAndRelinksTheApplicationRecords) {
    SDataHeader main = test::MakeHeader("in.tif", "out.tif");
    // Each table takes 10 bytes of head and one entry of 170, so the second record starts at 180
    // and the block ends at 360.
    ASSERT_EQ(test::BuildBlock(main, {test::RepTableRecord(TableFor({{360, 360}})),
                                      test::RepTableRecord(TableFor({{720, 720}}))}),
              0);
    const uint32_t mainSize = main.m_ulDataSize; // 2 x 180
    SDataHeader extra;
    ASSERT_EQ(MakeTiffFileAddString(0, Additions("/r/logo.tif", "abcd"), extra), kJobOK);
    ASSERT_EQ(ComposeTiffData(main, extra), kJobOK);
    // The joined block is 360 + 418 = 778 bytes: the logo record takes 28 + 12 = 40 and the
    // comment record 374 + 4 = 378.
    EXPECT_EQ(test::ByValue(main.m_ulDataSize), mainSize + test::ByValue(extra.m_ulDataSize));
    EXPECT_EQ(test::ByValue(main.m_usMagnifyX), 1);
    // MakeHeader leaves m_usExtend at 0, so the 1 seen here was set by the joining step.
    EXPECT_EQ(test::ByValue(main.m_usExtend), 1);
    // The chain: 0 -> 180 -> 360 (logo) -> 360 + 40 (comment) -> end.
    std::vector<uint32_t> chain;
    // Follows the links as a reader of the block would: the 32-bit value at byte 2 of a record is
    // the offset of the next one, and 0 marks the last.
    for (uint32_t at = 0;;) {
        chain.push_back(at);
        at = LoadLE32(main.m_pucData + at + 2);
        if (at == 0) {
            break;
        }
    }
    // Two links had to change. The last main record pointed to 0 and now points to 360, and the
    // logo's link of 40, which counted from the start of its own block, became 360 + 40 = 400.
    EXPECT_EQ(chain, (std::vector<uint32_t>{0, 180, 360, 400}));
    EXPECT_EQ(LoadLE16(main.m_pucData + 400), kRecordText);

    // A main block whose chain leaves the block is refused and left as it was.
    SDataHeader broken = test::MakeHeader("in.tif", "out.tif");
    ASSERT_EQ(test::BuildBlock(broken, {test::RepTableRecord(TableFor({{360, 360}})),
                                        test::RepTableRecord(TableFor({{720, 720}}))}),
              0);
    // The first link now points to 5000 in a block of 360 bytes, so the last record, where the new
    // ones would be attached, cannot be reached.
    StoreLE32(broken.m_pucData + 2, 5000);
    uint8_t* before = broken.m_pucData;
    EXPECT_EQ(ComposeTiffData(broken, extra), kJobFailure);
    // Comparing the pointer itself shows that the block was not reallocated or replaced before the
    // refusal.
    EXPECT_EQ(test::ByValue(broken.m_pucData), before);
    EXPECT_EQ(test::ByValue(broken.m_usExtend), 0);

    SDataHeader none;
    std::memset(&none, 0, sizeof none);
    // An empty addition succeeds even though the main block still has its bad link.
    EXPECT_EQ(ComposeTiffData(broken, none), kJobOK); // nothing to add
    ReleaseChartBlock(broken);
    // Joining leaves the added block with the caller: extra was used for two calls and still has
    // to be released here, separately from main.
    ReleaseChartBlock(extra);
    ReleaseChartBlock(main);
}

TEST(SelectReplacementEntry, SetsOnlyTheFirstMatchingTable) {
    SDataHeader header = test::MakeHeader("in.tif", "out.tif");
    ASSERT_EQ(test::BuildBlock(header, {test::RepTableRecord(TableFor({{360, 360}, {720, 720}})),
                                        test::RepTableRecord(TableFor({{360, 360}, {720, 720}}))}),
              0);
    // The second table follows the first one's 10-byte head and two 170-byte entries, at offset
    // 350.
    const uint32_t second = 10 + 2 * 170;
    ASSERT_EQ(SelectReplacementEntry(header, 720, 720), kJobOK);
    // Byte 6 of a table holds the selection. The value 1 matches the zero-based place of the 720 x
    // 720 entry; the second table has the same entry but keeps its encoded 0.
    EXPECT_EQ(LoadLE16(header.m_pucData + 6), 1);
    EXPECT_EQ(LoadLE16(header.m_pucData + second + 6), 0);
    // No entry for the job's resolution: the chart cannot be made.
    EXPECT_EQ(SelectReplacementEntry(header, 1440, 720), kJobFailure);
    ReleaseChartBlock(header);

    SDataHeader noTable = test::MakeHeader("in.tif", "out.tif");
    SRectInfo rect;
    rect.m_usColorNum = 1;
    // The block is well formed but holds just a patch rectangle. Having no table at all is refused
    // in the same way as having a table without a matching entry.
    ASSERT_EQ(test::BuildBlock(noTable, {test::RectRecord(rect, {1})}), 0);
    EXPECT_EQ(SelectReplacementEntry(noTable, 720, 720), kJobFailure);
    ReleaseChartBlock(noTable);
}

TEST(SetChartOutputPath, RefusesAPathThatDoesNotFit) {
    SDataHeader header;
    std::memset(&header, 0, sizeof header);
    EXPECT_EQ(SetChartOutputPath(header, "/tmp/x/TempChart.tif"), kJobOK);
    EXPECT_STREQ(header.m_szOutTiffPath, "/tmp/x/TempChart.tif");
    // This path is 1024 characters long before its terminator. It is refused whole, not cut short,
    // and the next check shows that the earlier path survives the refusal.
    EXPECT_EQ(SetChartOutputPath(header, "/" + std::string(1023, 'a')), kJobFailure);
    EXPECT_STREQ(header.m_szOutTiffPath, "/tmp/x/TempChart.tif");
}

class CommentTest : public ::testing::Test {
protected:
    // A job with all the entries the comment line needs. Each call builds a fresh one, so a test
    // can change or erase an entry without touching another test's job.
    Value Job() {
        Dictionary d;
        d["status"] = 0;
        d["serial_no"] = "SN123";
        d["ink_info"] = 0;
        d["mes_machine"] = "DTP70";
        d["media_name"] = "Gloss";
        d["quality"] = "Fine";
        d["temperature"] = 20;
        d["humidity"] = 45;
        return Value(d);
    }
    // The lookup function puts the key in angle brackets in place of a translation. The expected
    // lines therefore show which key was asked for and where its text went, whatever the language
    // files say.
    ChartCommentSource source{"2.1", "QM04",
                              [](std::string_view key) { return "<" + std::string(key) + ">"; }};
};

TEST_F(CommentTest, CalibrationChartShowsTenItems) {
    const std::optional<std::string> line = MakeTiffCommentString(Job(), 0, source);
    ASSERT_TRUE(line.has_value());
    // Labels and values join without a space, and items are separated by a comma and a space. The
    // print time item is a label with nothing after it, and ink_info 0 appears as a looked-up
    // name, not as a number.
    EXPECT_EQ(*line,
              "<Tiff_Info_Ver>2.1, <Tiff_Info_Model>QM04, <Tiff_Info_SN>SN123, "
              "<Tiff_Info_BKInk><BInk_Photo>, <Tiff_Info_PrintTime>, "
              "<Tiff_Info_Spectrometer>DTP70, <Tiff_Info_MediaType>Gloss, "
              "<Tiff_Info_Quality>Fine, <Tiff_Info_Temperature>20<Print_Temperature_Unit_C>, "
              "<Tiff_Info_Humidity>45<Print_Humidity_Unit>");
    // The second argument selects the temperature unit. With 1 the job's 20 degrees Celsius are
    // converted, 20 * 9 / 5 + 32 = 68, and the unit key changes with the number.
    const std::optional<std::string> fahrenheit = MakeTiffCommentString(Job(), 1, source);
    ASSERT_TRUE(fahrenheit.has_value());
    EXPECT_NE(fahrenheit->find("68<Print_Temperature_Unit_F>"), std::string::npos);
}

TEST_F(CommentTest, ConfirmationChartOmitsClimateButNeedsIt) {
    Value job = Job();
    // Status 1 selects the confirmation form of the line; the other entries stay as they were for
    // the calibration chart.
    job.asDictionary()->at("status") = 1;
    const std::optional<std::string> line = MakeTiffCommentString(job, 0, source);
    ASSERT_TRUE(line.has_value());
    EXPECT_EQ(line->find("Temperature"), std::string::npos);
    // The expected ending is exactly 23 characters long. Checking the end of the line also rules
    // out a humidity item after the quality, which the search for "Temperature" would not notice.
    EXPECT_EQ(line->substr(line->size() - 23), "<Tiff_Info_Quality>Fine");

    // Humidity is not shown on this chart, yet a job without it gets no line at all. The same goes
    // for an ink_info of 2: the whole line is refused and the item is not just left out.
    job.asDictionary()->erase("humidity");
    EXPECT_FALSE(MakeTiffCommentString(job, 0, source).has_value());
    Value inks = Job();
    inks.asDictionary()->at("ink_info") = 2;
    EXPECT_FALSE(MakeTiffCommentString(inks, 0, source).has_value());
}

// A whole chart: a drawing block as an instrument plug-in's DoPrepare makes it (patch row and a
// colour replacement table per print resolution), plus the application's logo and comment line.
class WholeChartTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The private temporary folder is looked up through this variable, so the default chart
        // path falls inside the scratch folder. It must be set before a chart is made.
        env.Set("XDG_RUNTIME_DIR", dir.path().c_str());
        test::TiffForm canvas;
        canvas.width = 500;
        canvas.length = 300;
        test::WriteTiff(dir / "DTP70.tif", canvas);
        test::TiffForm logo;
        logo.width = logo.length = 10;
        // The logo has half the canvas's 360 dpi, so its 10 pixels must become 20 on the chart.
        // The ink value 77 makes its pixels easy to tell from the comment's black of 255.
        logo.xResolution = logo.yResolution = 180;
        logo.background = {0, 0, 0, 77};
        test::WriteTiff(dir / "MRHLLogo.tif", logo);
    }
    // The returned header holds a block that the caller must pass on for release; in these tests
    // MakeChartImage does that on success and on failure.
    SDataHeader PlugInDescription() {
        SDataHeader header;
        std::memset(&header, 0, sizeof header);
        std::strcpy(header.m_szInTiffPath, (dir / "DTP70.tif").c_str());
        header.m_usMagnifyX = header.m_usMagnifyY = 1;
        SRectInfo rect;
        rect.m_usLineLength = 5;
        rect.m_ulPatchCount = 5;
        rect.m_stStart = {kUnitMillimetre, 2, 2};
        rect.m_usPatchUnit = kUnitMillimetre;
        rect.m_dPatchWidth = rect.m_dPatchHeight = 5;
        rect.m_usColorNum = 4;
        std::vector<int32_t> colors;
        for (int32_t p = 0; p < 5; ++p) {
            // The first ink runs 10, 50, 90, 130, 170 across the five patches, so each patch can
            // be recognised by its colour and a replacement can aim at exactly one.
            colors.insert(colors.end(), {10 + 40 * p, 0, 0, 0});
        }
        SRepInfoTable table = TableFor({{360, 360}, {720, 720}});
        // Each entry replaces a different patch, so the finished chart shows which one was
        // applied. A 720 dpi job must turn (50, 0, 0, 0) into (0, 0, 200, 0) and leave the 90
        // patch alone.
        table.entries[0].m_lFromColor[0] = 90; // patch 2, for 360 dpi jobs only
        table.entries[0].m_lToColor[1] = 111;
        table.entries[1].m_lFromColor[0] = 50; // patch 1, for 720 dpi jobs
        table.entries[1].m_lToColor[2] = 200;
        EXPECT_EQ(
            test::BuildBlock(header, {test::RectRecord(rect, colors), test::RepTableRecord(table)}),
            0);
        // The application works on its own copy of the plug-in's block.
        uint8_t* plugInBlock = header.m_pucData;
        // CopyChartBlock puts the new copy's address into the header, so the old address has to be
        // saved first or the original block could no longer be freed.
        EXPECT_EQ(CopyChartBlock(header), kJobOK);
        std::free(plugInBlock);
        return header;
    }
    // Members are destroyed in reverse order, so env goes before the folder that its variable
    // names.
    test::ScratchDir dir{"hl-chart-job"};
    test::ScopedEnv env;
};

TEST_F(WholeChartTest, ComposesPatchesReplacementLogoAndComment) {
    SDataHeader header = PlugInDescription();
    // With no output path given, the chart goes to TempChart.tif in the private temporary folder,
    // which is where the test looks for it below.
    ASSERT_EQ(MakeChartImage(header, 0, Additions(dir / "MRHLLogo.tif", "Ver 2.1, Model QM04"), 720,
                             720, std::nullopt),
              kJobOK);
    // MakeChartImage releases the block and clears the pointer, so the test must not release it
    // again.
    EXPECT_EQ(test::ByValue(header.m_pucData), nullptr);
    std::error_code ec;
    const std::filesystem::path chartPath = PrivateTempFolder(ec) / "TempChart.tif";
    ASSERT_FALSE(ec);
    EXPECT_EQ(chartPath.parent_path().parent_path(), dir.path());
    const std::optional<test::TiffImage> chart = test::ReadTiff(chartPath);
    ASSERT_TRUE(chart.has_value());
    // The chart keeps the template's size. These are assertions that stop the test, because the
    // pixel reads below rely on 500 x 300.
    ASSERT_EQ(chart->width, 500U);
    ASSERT_EQ(chart->length, 300U);

    // Patches start at 2 mm = 28 px and are 71, 71, 71, 70, 71 px wide and 71 high.
    test::ExpectFivePatchRow(*chart);

    // The logo at (20 mm, 15 mm) = (283, 213), doubled from 180 to 360 dpi.
    EXPECT_EQ(chart->Pixel(283, 213), (std::vector<uint32_t>{0, 0, 0, 77}));
    // The logo covers 20 pixels each way, so (302, 232) is its last pixel and (303, 233) the first
    // one diagonally outside.
    EXPECT_EQ(chart->Pixel(302, 232), (std::vector<uint32_t>{0, 0, 0, 77}));
    EXPECT_EQ(chart->Pixel(303, 233), (std::vector<uint32_t>{0, 0, 0, 0}));

    // The comment line in its box (2, 10)-(30, 14) mm = x 28..425, y 142..199: black ink only.
    uint32_t inked = 0;
    // The scan starts at row 100, below the patch row that ends at 98, so the patches' coloured
    // inks do not disturb the check that the first ink is 0.
    for (uint32_t y = 100; y < 300; ++y) {
        for (uint32_t x = 0; x < 500; ++x) {
            const bool logo = x >= 283 && x < 303 && y >= 213 && y < 233;
            if (chart->At(x, y, 3) != 0 && !logo) {
                ++inked;
                EXPECT_TRUE(x >= 28 && x < 425 && y >= 142 && y < 199) << x << "," << y;
            }
            EXPECT_EQ(chart->At(x, y, 0), 0U);
        }
    }
    // The loop above would also pass on a chart without any text; this lower limit makes sure that
    // the comment was really drawn.
    EXPECT_GT(inked, 100U);
}

// The job asks for 1440 x 720, which the table lacks. The failure must leave no file at the
// requested path and must still release the block, as a successful run does.
TEST_F(WholeChartTest, NoReplacementForTheResolutionFailsWithoutAChart) {
    SDataHeader header = PlugInDescription();
    const std::filesystem::path out = dir / "chart.tif";
    EXPECT_EQ(
        MakeChartImage(header, -1, Additions(dir / "MRHLLogo.tif", std::nullopt), 1440, 720, out),
        kJobFailure);
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_EQ(test::ByValue(header.m_pucData), nullptr);
}

} // namespace
} // namespace hl
