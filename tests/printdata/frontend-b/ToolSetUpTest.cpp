// The tool set-up: sources of the input forms, modifiers by input and output type, enlargement
// and geometry with their bounds, and the page-size records.
#include "frontend-b/tool/ToolSetUp.h"

#include "TiffTestFiles.h"
#include "frontend-b/tool/Ht2Para.h"
#include "frontend-b/tool/ToolStages.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace hl::genB {
namespace {

using test::Bytes;

// Runs one set-up on fresh records and keeps its standard error text, so a test can check the
// result, messages and changed records together. `input` outlives run(), so the built chain can
// still be read afterwards.
struct SetUpRun {
    ToolRecords r;
    InputCL input;
    std::string messages;
    int32_t run() {
        ::testing::internal::CaptureStderr();
        // The result waits in a local because the capture must be closed before returning; an open
        // one would make the next CaptureStderr abort.
        const int32_t result = SetOtherPara(r.cmm, r.ht, r.ip, input);
        messages = ::testing::internal::GetCapturedStderr();
        return result;
    }
};

// A constant colour of the given words (values then x and y).
void Constant(SetUpRun& s, std::vector<std::string> words) {
    // The last two words are the size, so the word count picks the colour form: five words give
    // RGB, six give CMYK.
    s.r.ip.input_kind = InputKind::Constant;
    s.r.ip.input_words = std::move(words);
}

TEST(ToolSetUpTest, ConstantColours) {
    {
        SetUpRun s;
        Constant(s, {"255", "0", "0", "64", "64"});
        s.r.ht.output_type = 1;
        ASSERT_EQ(s.run(), 1) << s.messages;
        EXPECT_EQ(s.input.Source()->m_colorType, ColorType::kRgb);
        EXPECT_EQ(s.r.ht.input_type, 1);
        EXPECT_EQ(s.r.ip.page_lines, 64);
        // The order matters: the line buffer is allocated, the position is reset, and then GetData
        // fills the buffer with one line.
        ASSERT_TRUE(s.input.AllocBuffer());
        ASSERT_TRUE(s.input.ResetYPos());
        ASSERT_EQ(s.input.GetData(), 1);
        EXPECT_EQ(Bytes(s.input.Buffer(), s.input.Buffer() + 6), (Bytes{255, 0, 0, 255, 0, 0}));
    }
    struct Case {
        std::vector<std::string> words;
        int32_t result;
        const char* message;
        uint8_t first;
    };
    // Negative values count down from 255: "-10" gives 255 - 10 = 245. The refusals are a value
    // out of range (300, -300), too many values (thirteen) and a size of 0 or less.
    const Case cases[] = {
        {{"-10", "-255", "0", "4", "4"}, 1, "", 245},
        {{"300", "0", "0", "4", "4"}, 0, "は-255<値<255の範囲を越えています", 0},
        {{"-300", "0", "0", "4", "4"}, 0, "は-255<値<255の範囲を越えています", 0},
        {{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "4", "4"},
         0,
         "は大きすぎます",
         0},
        {{"1", "2", "3", "0", "4"}, 0, "一定値のサイズ指定が0以下です", 0},
    };
    for (const Case& c : cases) {
        SetUpRun s;
        Constant(s, c.words);
        s.r.ht.output_type = 1;
        EXPECT_EQ(s.run(), c.result) << c.words[0];
        EXPECT_NE(s.messages.find(c.message), std::string::npos) << s.messages;
        if (c.result == 1) {
            ASSERT_TRUE(s.input.AllocBuffer());
            ASSERT_TRUE(s.input.ResetYPos());
            ASSERT_EQ(s.input.GetData(), 1);
            EXPECT_EQ(s.input.Buffer()[0], c.first);
            EXPECT_EQ(s.input.Buffer()[1], 0); // -255 counts as 0
        }
    }
    // Seven values become eight channels with the last 0.
    SetUpRun seven;
    Constant(seven, {"1", "2", "3", "4", "5", "6", "7", "2", "2"});
    seven.r.ht.output_type = 4;
    ASSERT_EQ(seven.run(), 1) << seven.messages;
    EXPECT_EQ(seven.input.Source()->m_bytesPerPixel, 8);
    EXPECT_EQ(seven.r.ht.input_type, 8);
}

TEST(ToolSetUpTest, ModifiersByInputAndOutputType) {
    hl::test::ScratchDir dir;
    test::TiffForm f;
    ASSERT_TRUE(test::WriteWithLibTiff(dir / "rgb.tif", f, test::Pattern(f)));
    // Output type 0 with an RGB image: Rgb2Mono256CL and kind 0.
    SetUpRun mono;
    mono.r.ip.input_kind = InputKind::Tiff;
    mono.r.ip.input_words = {(dir / "rgb.tif").string()};
    mono.r.ht.output_type = 0;
    ASSERT_EQ(mono.run(), 1) << mono.messages;
    EXPECT_EQ(mono.r.ht.input_type, 0);
    EXPECT_EQ(mono.input.m_bytesPerPixel, 1);
    EXPECT_EQ(mono.r.ip.plane_stride, 0);

    // Output type 9 with a CMYK constant: "15263478" adds the order change and kind 9; without
    // a map the eight-colour text refuses it.
    SetUpRun eight;
    Constant(eight, {"1", "2", "3", "4", "8", "2"});
    eight.r.ht.output_type = 9;
    eight.r.ip.cnv_mode = 2;
    eight.r.ip.cnv4n_len = 8;
    // The map has cnv4n_len = 8 entries, one per output channel, which widens the four-byte CMYK
    // pixels to eight bytes.
    eight.r.ip.cnv_map = {1, 5, 2, 6, 3, 4, 7, 8};
    ASSERT_EQ(eight.run(), 1) << eight.messages;
    EXPECT_EQ(eight.r.ht.input_type, 9);
    EXPECT_EQ(eight.input.m_bytesPerPixel, 8);
    SetUpRun noMap;
    Constant(noMap, {"1", "2", "3", "4", "8", "2"});
    noMap.r.ht.output_type = 9;
    // The same input without the map is refused; the message says that CMYK input cannot be used
    // for eight-colour output.
    EXPECT_EQ(noMap.run(), 0);
    EXPECT_NE(noMap.messages.find("8色出力のときはCMYK入力は使用できません"), std::string::npos);

    // The plug-in road: RGB TIFF, output type 9, 2 bits, expand 4: no colour modifier.
    SetUpRun road;
    road.r.ip.input_kind = InputKind::Tiff;
    road.r.ip.input_words = {(dir / "rgb.tif").string()};
    road.r.ht.output_type = 9;
    road.r.ht.output_bits = road.r.ip.output_bits = 2;
    road.r.ip.x_expand = road.r.ip.y_expand = 4;
    road.r.ht.h_conversion = 1;
    ASSERT_EQ(road.run(), 1) << road.messages;
    EXPECT_EQ(road.r.ht.input_type, 1);
    EXPECT_EQ(road.r.ip.in_width, 20);
    EXPECT_EQ(road.r.ip.out_width, 40);
    EXPECT_EQ(road.r.ht.h_size_max, 40);
    // 40 output pixels at 2 bits are 80 bits, so one plane line takes 10 bytes.
    EXPECT_EQ(road.r.ip.plane_stride, 10);
    EXPECT_EQ(road.r.ip.page_lines, 28);

    SetUpRun unknown;
    Constant(unknown, {"1", "2", "3", "8", "2"});
    unknown.r.ht.output_type = 11;
    EXPECT_EQ(unknown.run(), 0);
    EXPECT_NE(unknown.messages.find("Output Type Error !! output_type == 11"), std::string::npos);
}

TEST(ToolSetUpTest, EnlargementAndItsBounds) {
    // "a4" at 1440 x 720 on 4000 x 5000 pixels: both factors 1.
    SetUpRun a4;
    Constant(a4, {"1", "2", "3", "4000", "5000"});
    a4.r.ht.output_type = 1;
    a4.r.ht.h_res = 1440;
    a4.r.ip.res_cnv_mode = 4;
    ASSERT_EQ(a4.run(), 1) << a4.messages;
    EXPECT_EQ(a4.r.ip.x_expand, 1);
    EXPECT_EQ(a4.r.ip.y_expand, 1);

    struct Case {
        int32_t x, y, hRes;
        const char* message;
    };
    // 65 and 0 sit just outside the accepted factors, and -3 covers the negative side. Each row
    // spoils one value and keeps the others valid, which ties the message to that value.
    const Case refused[] = {
        {65, 1, 720, "out of range (1 to 64)"},
        {1, 0, 720, "out of range (1 to 64)"},
        {-3, 1, 720, "out of range (1 to 64)"},
        {1, 1, 0, "resolution 0 x 720 out of range"},
    };
    for (const Case& c : refused) {
        SetUpRun s;
        Constant(s, {"1", "2", "3", "8", "2"});
        s.r.ht.output_type = 1;
        s.r.ip.x_expand = c.x;
        s.r.ip.y_expand = c.y;
        s.r.ht.h_res = c.hRes;
        EXPECT_EQ(s.run(), 0) << c.x;
        EXPECT_NE(s.messages.find(c.message), std::string::npos) << s.messages;
    }
    // Width x expand x channels beyond what a line may hold, and a conversion that multiplies
    // the width past the output limit, are refused before any buffer is sized.
    SetUpRun wide;
    // 2000000 x 64 x 3 is 384000000 bytes, which still fits in 32 bits: a line limit refuses it,
    // not an overflow. The factor 64 is itself allowed.
    Constant(wide, {"1", "2", "3", "2000000", "2"});
    wide.r.ht.output_type = 1;
    wide.r.ip.x_expand = 64;
    EXPECT_EQ(wide.run(), 0);
    EXPECT_NE(wide.messages.find("image size out of range"), std::string::npos);
    SetUpRun conv;
    Constant(conv, {"1", "2", "3", "2000000", "2"});
    conv.r.ht.output_type = 1;
    // Before the conversion the line is a modest 2000000 x 3 = 6000000 bytes, so the refusal
    // depends on the converted width.
    conv.r.ht.h_conversion = 15;
    EXPECT_EQ(conv.run(), 0);
    SetUpRun lines;
    // The height has its own bound: the line is two pixels wide, but 2000000 x 64 gives 128000000
    // lines.
    Constant(lines, {"1", "2", "3", "2", "2000000"});
    lines.r.ht.output_type = 1;
    lines.r.ip.y_expand = 64;
    EXPECT_EQ(lines.run(), 0);
    EXPECT_NE(lines.messages.find("image size out of range"), std::string::npos);
}

TEST(ToolSetUpTest, PageSizeRecords) {
    hl::test::ScratchDir dir;
    struct Case {
        int32_t pPath;
        uint32_t extension;
        int32_t vRes;
        int32_t result;
        int32_t top;
        int32_t length;
    };
    // The length is the 100 page lines plus a margin that follows the vertical resolution: 84 at
    // 720, 168 at 1440, 336 at 2880. The extension adds 182 in the third case. Path 3 has top 0;
    // paths 1 and 2 have a negative top, 168 - 1600 = -1432 at 1440 and, for path 1 at 720, half
    // of that. At 2880 path 1 is refused and path 3 accepted.
    const Case cases[] = {
        {3, 0, 1440, 0, 0, 100 + 168},           {1, 0, 1440, 0, -1432, 100 + 168},
        {2, 1, 1440, 0, -1432, 100 + 168 + 182}, {1, 0, 720, 0, 84 - 800, 100 + 84},
        {1, 0, 2880, kToolRefused, 0, 0},        {3, 0, 2880, 0, 0, 100 + 336},
    };
    for (const Case& c : cases) {
        ToolRecords r;
        ParaInit(r.ip);
        r.ip.out = (dir / "job.prn").string();
        // The cases share one file name; removing the old file ensures that the 35 bytes come from
        // this call, whether the writer appends or replaces.
        std::filesystem::remove(r.ip.out);
        r.ip.page_lines = 100;
        r.ip.in_width = 77;
        r.ip.p_path = c.pPath;
        r.ip.extension_param = c.extension;
        r.ht.v_res = c.vRes;
        ASSERT_EQ(SetPaperSize(r.ht, r.ip), c.result) << c.vRes;
        if (c.result != 0) {
            EXPECT_FALSE(r.ip.para_str.has_value()); // the raw texts were freed
            continue;
        }
        const Bytes bytes = hl::test::ReadFileBytes(r.ip.out);
        ASSERT_EQ(bytes.size(), 35u);
        const auto expected = PageSizeRecords(c.length, c.top, 77);
        EXPECT_EQ(bytes, Bytes(expected.begin(), expected.end()));
        // The comparison above shows that the file and PageSizeRecords agree; decoding the bytes
        // pins the layout itself. The first record is ESC ( C, a two-byte count of 4 and the
        // length at offset 5. The top can be negative, hence the signed casts.
        EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 5), (Bytes{0x1B, 0x28, 0x43, 0x04, 0x00}));
        EXPECT_EQ(static_cast<int32_t>(LoadLE32(bytes.data() + 5)), c.length);
        EXPECT_EQ(static_cast<int32_t>(LoadLE32(bytes.data() + 14)), c.top);
        EXPECT_EQ(static_cast<int32_t>(LoadLE32(bytes.data() + 18)), c.length);
        EXPECT_EQ(LoadLE32(bytes.data() + 27), 77u);
    }
    ToolRecords r;
    // The directory "missing" is not created, so the file cannot be opened, which is reported as a
    // write failure and not as a refusal.
    r.ip.out = (dir / "missing" / "job.prn").string();
    r.ip.page_lines = 1;
    EXPECT_EQ(SetPaperSize(r.ht, r.ip), kToolWriteFailed);
}

} // namespace
} // namespace hl::genB
