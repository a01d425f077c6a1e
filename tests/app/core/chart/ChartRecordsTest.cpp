// Records that cross plug-in boundaries: layouts, block encoding and bounds-checked parsing, and
// building a block from pieces.

#include "interfaces/ChartRecords.h"

#include "ChartTestSupport.h"
#include "interfaces/HTMWProtocol.h"
#include "interfaces/MRDEntryProtocol.h"
#include "interfaces/PrintEngineProtocol.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace hl {
namespace {

// Pins the byte layout of the print job record by copying it into plain bytes and reading values
// back at fixed offsets. Moving or resizing a field would break plug-ins built against this
// layout.
TEST(PrintJobRecord, FieldsLandAtTheirContractOffsets) {
    HTMW_INFO_EX info;
    // Clearing the whole record also clears the gaps between fields, which assigning the fields
    // one by one would not guarantee. The padding check below depends on it.
    std::memset(&info, 0, sizeof info);
    info.h_res = 1440;
    info.extension_param = kHTMWCalibRecordPath | kHTMWSuperMode;
    info.version = kHTMWInfoVersion;
    info.driver_mode_id = 92;
    std::strcpy(info.app_name, "MIRAL HueLedger");
    std::vector<uint8_t> bytes(sizeof info);
    std::memcpy(bytes.data(), &info, sizeof info);

    EXPECT_EQ(bytes.size(), 3172U);
    EXPECT_EQ(LoadLE32(&bytes[2048]), 1440U);
    // The two flags are combined into one 32-bit word, and 0x28 fixes their joint value.
    EXPECT_EQ(LoadLE32(&bytes[2092]), 0x28U);
    EXPECT_EQ(LoadLE16(&bytes[2096]), 0x220);
    // The 16-bit version ends at 2098 and the next 32-bit field starts at 2100, which leaves two
    // bytes of padding.
    EXPECT_EQ(LoadLE16(&bytes[2098]), 0); // padding stays zero
    EXPECT_EQ(LoadLE32(&bytes[2100]), 92U);
    // The name has 15 characters, so comparing 16 bytes includes the terminator.
    EXPECT_EQ(std::memcmp(&bytes[3128], "MIRAL HueLedger", 16), 0);
    EXPECT_EQ(offsetof(HTMW_INFO_EX, data_path), 2104U);
    // The sizes of the two shorter records equal the offsets in the longer one where
    // extension_param (2092) and version (2096) begin.
    EXPECT_EQ(sizeof(HTMW_INFO), 2092U);
    EXPECT_EQ(sizeof(HTMW_INFO2), 2096U);
}

TEST(InstrumentRecord, VersionWordAndChartFieldsBeforeTheFirstPointer) {
    mrdplg_info info;
    std::memset(&info, 0, sizeof info);
    info.m_usVersion = kMRDVersion;
    info.m_stTextRect.bottom = 12.5;
    std::vector<uint8_t> bytes(sizeof info);
    std::memcpy(bytes.data(), &info, sizeof info);
    EXPECT_EQ(LoadLE16(&bytes[4]), 560);
    // The text rectangle starts at 344 and holds doubles, so bottom, the fourth, lies 24 bytes in.
    EXPECT_EQ(LoadLEF64(&bytes[344 + 24]), 12.5);
    // Both protocols and the record carry the same number, 560, so a change to one of them has to
    // be made in all three.
    EXPECT_EQ(MRDEntryProtocol::kProtocolVersion, 560U);
    EXPECT_EQ(PrintEngineProtocol::kProtocolVersion, 560U);
    EXPECT_EQ(sizeof(SUPPORT_CALIB_ENTRY), 10U);
}

TEST(GetSizeByPackingSize, RaisesToTheNextMultiple) {
    // The edge cases are a length of 0, which stays 0 so an empty body gets no padding, and a
    // packing of 0, which gives 0 instead of dividing by it. A length that already fits, such as 6
    // by 2, is not raised.
    struct Case {
        uint32_t length, packing, expected;
    } cases[] = {{0, 2, 0}, {5, 0, 0}, {5, 2, 6}, {6, 2, 6}, {1, 4, 4}, {9, 4, 12}};
    for (const Case& c : cases) {
        EXPECT_EQ(GetSizeByPackingSize(c.length, c.packing), c.expected)
            << c.length << " packed by " << c.packing;
    }
}

// Supplies three empty pieces and a cleared header. The tests fill the pieces with malloc memory,
// and TearDown gives up all three slots even when a test used just one.
class CreateTiffParamTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::memset(&header, 0, sizeof header);
        pieces = static_cast<SObjectAddr*>(std::calloc(3, sizeof(SObjectAddr)));
    }
    void TearDown() override {
        FreeObjectAddress(pieces, 3);
        std::free(header.m_pucData);
    }
    // The memory comes from malloc because FreeObjectAddress later takes charge of it; memory from
    // new or from the stack must not be put in a piece.
    static void* Bytes(std::initializer_list<uint8_t> b) {
        void* p = std::malloc(b.size());
        std::memcpy(p, b.begin(), b.size());
        return p;
    }
    SDataHeader header;
    SObjectAddr* pieces = nullptr;
};

TEST_F(CreateTiffParamTest, CopiesHeadsAndBodiesBackToBackSkippingNullParts) {
    pieces[0] = {Bytes({1, 2}), 2, Bytes({3, 4}), 2};
    pieces[1] = {nullptr, 0, Bytes({5, 6}), 2}; // body only
    pieces[2] = {nullptr, 0, nullptr, 0};       // nothing
    // The caller states the total before the call: two bytes of head and two of body from the
    // first piece, two of body from the second, and none from the third.
    header.m_ulDataSize = 6;
    ASSERT_EQ(CreateTiffParam(&header, pieces, 3), 0);
    ASSERT_NE(test::ByValue(header.m_pucData), nullptr);
    EXPECT_EQ(std::vector<uint8_t>(header.m_pucData, header.m_pucData + 6),
              (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
}

TEST_F(CreateTiffParamTest, RefusesMissingArgumentsAndPiecesLargerThanTheBlock) {
    pieces[0] = {Bytes({1, 2, 3, 4}), 4, nullptr, 0};
    header.m_ulDataSize = 4;
    EXPECT_EQ(CreateTiffParam(nullptr, pieces, 1), -11);
    EXPECT_EQ(CreateTiffParam(&header, nullptr, 1), -11);
    // The piece holds 4 bytes but the block would have 2, so copying would run past its end. The
    // call is refused with the same code as a missing argument.
    header.m_ulDataSize = 2; // the writer's total is short of its pieces
    EXPECT_EQ(CreateTiffParam(&header, pieces, 1), -11);
    // None of the three refusals may leave an allocated block in the header.
    EXPECT_EQ(test::ByValue(header.m_pucData), nullptr);
}

TEST(ChartRecords, EncodedFieldsAreLittleEndianAtTheirOffsets) {
    SRectInfo rect;
    rect.m_usLineLength = 4;
    rect.m_ulPatchCount = 12;
    rect.m_stStart = {kUnitMillimetre, 5.0, 7.5};
    rect.m_usPatchUnit = kUnitInch;
    rect.m_dPatchWidth = 0.25;
    rect.m_usColorNum = 10;
    rect.m_ulColorSize = 480;
    const std::vector<uint8_t> head = EncodeRectHead(rect);
    ASSERT_EQ(head.size(), 74U);
    EXPECT_EQ(LoadLE16(&head[6]), 4);
    EXPECT_EQ(LoadLE32(&head[8]), 12U);
    EXPECT_EQ(LoadLE16(&head[16]), kUnitMillimetre);
    // The start point is packed without alignment gaps: the unit at 16, x at 18 and y at 26. A
    // double at 26 is not aligned, so it is read through a byte-wise loader.
    EXPECT_EQ(LoadLEF64(&head[26]), 7.5);
    EXPECT_EQ(LoadLE16(&head[34]), kUnitInch);
    EXPECT_EQ(LoadLEF64(&head[36]), 0.25);
    EXPECT_EQ(LoadLE16(&head[68]), 10);
    EXPECT_EQ(LoadLE32(&head[70]), 480U);

    STextInfo text;
    text.m_usFontSize = 9;
    text.m_lColor[3] = 255;
    text.m_ulStringSize = 6;
    const std::vector<uint8_t> textHead = EncodeTextHead(text);
    ASSERT_EQ(textHead.size(), 374U);
    EXPECT_EQ(LoadLE16(&textHead[0]), kRecordText);
    EXPECT_EQ(LoadLE16(&textHead[262]), 9);
    // The sixteen 32-bit colour values begin at 306, so value 3 is 12 bytes in and the array ends
    // at 370, where the string size follows.
    EXPECT_EQ(LoadLEI32(&textHead[306 + 12]), 255);
    EXPECT_EQ(LoadLE32(&textHead[370]), 6U);

    SRepInfoTable table;
    table.m_usCount = 2;
    table.entries.resize(2);
    table.entries[1].m_usResolutionX = 720;
    table.entries[1].m_lToColor[15] = -7;
    const std::vector<uint8_t> tableBytes = EncodeRepTable(table);
    ASSERT_EQ(tableBytes.size(), 10U + 2 * 170U);
    EXPECT_EQ(LoadLE16(&tableBytes[10 + 170]), 720);
    // This is the last value of the last entry: 10 of table head, 170 for entry 0, 106 to the
    // target colours and 15 * 4 = 60 within them. The negative number checks that the sign
    // survives.
    EXPECT_EQ(LoadLEI32(&tableBytes[10 + 170 + 106 + 60]), -7);
}

TEST(ChartRecords, ParsedRecordsEqualWhatWasEncoded) {
    STextInfo text;
    text.m_usFontSize = 12;
    text.m_usRotation = 3;
    text.m_stPoint = {kUnitMillimetre, 10.0, -1.0};
    text.m_stSize = {kUnitPixel, -1.0, 20.0};
    text.m_usColorNum = 4;
    text.m_lColor[0] = 200;
    test::RecordPieces pieces = test::TextRecord(text, "ID 42");
    std::vector<uint8_t> block = pieces.head;
    // The body is appended without padding, so the block is 379 bytes long. The last record may
    // therefore end on an odd length.
    block.insert(block.end(), pieces.body.begin(), pieces.body.end());

    STextInfo parsed;
    std::size_t size = 0;
    ASSERT_TRUE(ParseTextInfo(block, 0, parsed, &size));
    // The reported size covers head and text, 374 + 5, taken from the string size that TextRecord
    // stored in the head.
    EXPECT_EQ(size, 374U + 5U);
    EXPECT_EQ(parsed.text, "ID 42");
    EXPECT_EQ(parsed.m_usRotation, 3);
    EXPECT_EQ(parsed.m_stPoint.m_dY, -1.0);
    EXPECT_EQ(parsed.m_stSize.m_dHeight, 20.0);
    EXPECT_EQ(parsed.m_lColor[0], 200);
}

// Each record announces more variable data than the block holds, or is cut short: the parser
// refuses it instead of reading past the block.
TEST(ChartRecords, ParsersRefuseRecordsThatOverrunTheBlock) {
    SRectInfo rect;
    rect.m_usColorNum = 1;
    std::vector<uint8_t> rectBlock = EncodeRectHead(rect);
    StoreLE32(&rectBlock[70], 8); // claims two colour values, holds none
    SRectInfo r;
    EXPECT_FALSE(ParseRectInfo(rectBlock, 0, r));

    STextInfo text;
    std::vector<uint8_t> textBlock = EncodeTextHead(text);
    // The largest 32-bit size is the hard case: added to the 374-byte head in 32 bits it would
    // wrap to 373 and seem to fit the block.
    StoreLE32(&textBlock[370], 0xFFFFFFFF);
    STextInfo t;
    EXPECT_FALSE(ParseTextInfo(textBlock, 0, t));

    SImageInfo image;
    std::vector<uint8_t> imageBlock = EncodeImageHead(image);
    imageBlock.push_back('a');
    // The path size says 2 while one byte follows the 28-byte head, so the record overruns by a
    // single byte.
    StoreLE32(&imageBlock[24], 2);
    SImageInfo i;
    EXPECT_FALSE(ParseImageInfo(imageBlock, 0, i));

    SRepInfoTable table;
    table.m_usCount = 1;
    table.entries.resize(1);
    std::vector<uint8_t> tableBlock = EncodeRepTable(table);
    // The count now promises two entries, but the block holds bytes for one.
    StoreLE16(&tableBlock[8], 2);
    SRepInfoTable tt;
    EXPECT_FALSE(ParseRepTable(tableBlock, 0, tt));

    std::vector<uint8_t> cut = EncodeTextHead(text);
    cut.resize(100);
    EXPECT_FALSE(ParseTextInfo(cut, 0, t));
    // Starting at 96 in a block cut to 100 bytes leaves 4, fewer than the 6 that the record type
    // and the link need.
    EXPECT_FALSE(ParseRecordHead(cut, 96).has_value());
}

} // namespace
} // namespace hl
