/*
 * Feeds small pattern texts to PatternGrid and checks the cells, messages and image lines that
 * result. A text gives columns, rows and planes, then a factor and an offset for the values, then
 * the cell rows plane by plane, with keywords among them. Loading comes first and fixes the image
 * size; Cell then reads single cells, while GetLine delivers image lines from top to bottom and
 * keeps its position between calls. An ink limiter can change the cells after loading.
 */
#include "halftone-tool/input/PatInput.h"

#include "halftone-tool/input/InkLimit.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace hl::genB {
namespace {

using Bytes = std::vector<uint8_t>;

// Loads the text quietly; the messages are returned in `out`.
bool LoadQuiet(PatternGrid& g, const std::string& text, int32_t w, int32_t h,
               std::string* out = nullptr) {
    // Both streams are captured because the reader uses both: a file that cannot be opened is
    // reported on standard output, surplus data on standard error. The joined text puts standard
    // output first, whatever the order of printing.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const bool ok = g.LoadText(text, w, h);
    const std::string o = testing::internal::GetCapturedStdout();
    const std::string e = testing::internal::GetCapturedStderr();
    if (out != nullptr) {
        *out = o + e;
    }
    return ok;
}

Bytes Row(PatternGrid& g, int32_t r, int32_t planes) {
    Bytes out;
    for (int32_t c = 0; c < g.XdviQ(); ++c) {
        out.push_back(g.Cell(planes, r, c));
    }
    return out;
}

// A 2 x 1 grid of three planes; at width 5 the first cell covers pixels 0 to 2.
TEST(PatInput, GridAndDelivery) {
    test::ScratchDir dir;
    test::WriteFileText(dir / "grid.pat", "2 1 3\n1 0\n10 20\n30 40\n50 60\n");
    PatternGrid g;
    ASSERT_TRUE(g.Load((dir / "grid.pat").string(), 5, 2));
    EXPECT_EQ(g.PatColorNQ(), 3);
    // The units are the end positions of the cells, exclusive: pixels 0 to 2 and 3 to 4. The file
    // stores plane after plane, but a delivered line holds the three plane values of each pixel
    // side by side.
    EXPECT_EQ(g.RetXunit(), (std::vector<int32_t>{3, 5}));
    Bytes line(15);
    ASSERT_TRUE(g.GetLine(line.data()));
    EXPECT_EQ(line, (Bytes{10, 30, 50, 10, 30, 50, 10, 30, 50, 20, 40, 60, 20, 40, 60}));
    EXPECT_EQ(g.CountPatY(), 1);
    EXPECT_EQ(g.CountEndY(), 0);
    ASSERT_TRUE(g.GetLine(line.data()));
    // CountEndY turns 1 on the last of the two lines; a further GetLine returns false.
    EXPECT_EQ(g.CountEndY(), 1);
    EXPECT_FALSE(g.GetLine(line.data()));
    int32_t r = 0, gr = 0, b = 0;
    g.PatRGB(r, gr, b, 1, 0);
    EXPECT_EQ((std::array<int32_t, 3>{r, gr, b}), (std::array<int32_t, 3>{20, 40, 60}));
    testing::internal::CaptureStdout();
    EXPECT_FALSE(g.Load((dir / "none.pat").string(), 5, 2));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Pattern file '" + (dir / "none.pat").string() + "' open error !\n");
}

TEST(PatInput, ValuesAndKeywords) {
    struct Case {
        const char* text;
        Bytes row0;
    };
    for (const Case& c : {
             // Each value is multiplied by the first number, the second is added, and the sum is
             // held to 0..255: 200 x 2 - 10 = 390 gives 255, and 3 x 2 - 10 = -4 gives 0.
             Case{"2 1 1\n2 -10\n200 3\n", {255, 0}},
             Case{"6 1 1\n1 0\n0 STEP 50 6\n", {0, 50, 100, 150, 200, 250}},
             Case{"6 1 1\n1 0\nLOOP 2 3 10 20\n", {10, 20, 10, 20, 10, 20}},
             Case{"3 1 1\n1 0\n#a=12\n#ab=3\nA ab -5\n", {12, 3, 0}},
             Case{"3 1 1\n1 0\n; comment\n\n# other\n1 2 3 4 5\n", {1, 2, 3}},
             Case{"3 1 1\n1 0\nMAX_DATA 9 7 8 9\n", {7, 8, 9}},
             Case{"4 1 1\n1 0\n5 LOOP 1 2 9 1\n", {5, 9, 9, 1}},
         }) {
        PatternGrid g;
        std::string msg;
        ASSERT_TRUE(LoadQuiet(g, c.text, 12, 1, &msg)) << c.text << msg;
        EXPECT_EQ(Row(g, 0, 0), c.row0) << c.text;
    }
    PatternGrid g;
    // SAME_LINE fills the rest of a row from the row above, so "3 SAME_LINE" keeps its own 3 and
    // copies the 2.
    ASSERT_TRUE(LoadQuiet(g, "2 3 1\n1 0\n1 2\nSAME_LINE\n3 SAME_LINE\n", 2, 3));
    EXPECT_EQ(Row(g, 1, 0), (Bytes{1, 2}));
    EXPECT_EQ(Row(g, 2, 0), (Bytes{3, 2}));
    ASSERT_TRUE(LoadQuiet(g, "2 4 1\n1 0\n1 2\nSAME_LINE_REPEAT 3\n", 2, 4));
    EXPECT_EQ(Row(g, 3, 0), (Bytes{1, 2}));
    // Too much data is reported on the standard error stream; the file still succeeds.
    std::string msg;
    ASSERT_TRUE(LoadQuiet(g, "1 1 1\n1 0\n1\n2\n", 1, 1, &msg));
    EXPECT_EQ(msg, "Too many pattern data !\n");
}

TEST(PatInput, FileErrors) {
    struct Case {
        const char* text;
        const char* message;
    };
    // Too few values in a row are an error, and so is a STEP or LOOP that runs past the last
    // column, although plain surplus values are ignored, as in the "1 2 3 4 5" row above.
    for (const Case& c : {
             Case{"", "Pattern file read error for xdiv,ydiv !"},
             Case{"2\n", "Pattern file read error for xdiv,ydiv !"},
             Case{"2 1\n", "Pattern file read error for k_a,k_b !"},
             Case{"3 1 1\n1 0\n1 2\n", "Pattern file read error !"},
             Case{"3 1 1\n1 0\n1 STEP 2\n", "Pattern file read error !"},
             Case{"3 1 1\n1 0\n1 STEP 1 4\n", "Pattern file error !"},
             Case{"3 1 1\n1 0\nLOOP\n", "Pattern file read error in LOOP !"},
             Case{"3 1 1\n1 0\nLOOP 2\n", "Pattern file read error !"},
             Case{"3 1 1\n1 0\nLOOP 2 2 1 2\n", "Pattern file error in LOOP 1 1 2!\n"},
             Case{"3 1 1\n1 0\nBOUNDARY 1 2 3\n", "Pattern file boundary parameter error !"},
             Case{"3 1 1\n1 0\nBOUNDARY 1x\n", "Pattern file boundary parameter error !"},
             Case{"3 1 6\n1 0\nDUTY_LIMIT 0 0\n", "Pattern file duty_limit parameter error !"},
             Case{"99999 99999 8\n1 0\n", "Pattern file read error for xdiv,ydiv !"},
         }) {
        PatternGrid g;
        std::string msg;
        EXPECT_FALSE(LoadQuiet(g, c.text, 8, 8, &msg)) << c.text;
        EXPECT_NE(msg.find(c.message), std::string::npos) << c.text << " gave " << msg;
    }
}

// The rows the reader refuses instead of reading outside the grid or using what is not there.
TEST(PatInput, RefusedRows) {
    struct Case {
        const char* text;
        const char* message;
    };
    // DUTY_LIMIT has its first two numbers checked as rows, so 2 and -1 both fail in a grid of two
    // rows. SAME_LINE needs a row above in the same plane: the REPEAT case stands at the start of
    // the second plane. 4096 x 4096 x 6 is about 100 million cells, which overflows nothing and is
    // refused for its size.
    for (const Case& c : {
             Case{"1 2 6\n1 0\nDUTY_LIMIT 0 2 100\n", "duty_limit row error"},
             Case{"1 2 6\n1 0\nDUTY_LIMIT -1 0 100\n", "duty_limit row error"},
             Case{"1 2 3\n1 0\nDUTY_LIMIT 0 0 100\n", "needs six colour planes"},
             Case{"2 2 1\n1 0\nSAME_LINE\n", "SAME_LINE error"},
             Case{"2 2 2\n1 0\n1 2\n3 4\nSAME_LINE_REPEAT 2\n", "SAME_LINE error"},
             Case{"2 1 1\n1 0\n1 q\n", "undefined name 'q'"},
             Case{"2 1 1\n1 0\n#ab=4\n1 AC\n", "undefined name 'AC'"},
             // A grid too large to hold, even where its size overflows 64 bits.
             Case{"9223372036854775807 2 6\n1 0\n", "xdiv,ydiv"},
             Case{"4096 4096 6\n1 0\n", "xdiv,ydiv"},
         }) {
        PatternGrid g;
        std::string msg;
        EXPECT_FALSE(LoadQuiet(g, c.text, 8, 8, &msg)) << c.text;
        EXPECT_NE(msg.find(c.message), std::string::npos) << c.text << " gave " << msg;
    }
}

// The duty limit clears a six-plane cell whose values sum above the limit.
TEST(PatInput, DutyLimit) {
    PatternGrid g;
    ASSERT_TRUE(LoadQuiet(g,
                          "2 1 6\n1 0\nDUTY_LIMIT 0 0 100\n"
                          "100 100\n100 100\n56 55\n0 0\n0 0\n0 0\n",
                          2, 1));
    // The sum runs over the six planes of one column: 100 + 100 + 56 here, 100 + 100 + 55 in the
    // next. A limit of 100 stands for 255, and a sum equal to it passes.
    EXPECT_EQ(g.Cell(0, 0, 0), 0);   // 256 > 255
    EXPECT_EQ(g.Cell(0, 0, 1), 100); // 255 kept
}

// With BOUNDARY 255 255 255 4 the last 4 pixels of every cell and the last 4 lines of every
// cell row are boundary colour, and those lines are no pattern lines.
TEST(PatInput, Boundary) {
    PatternGrid g;
    ASSERT_TRUE(LoadQuiet(g, "2 1 3\n1 0\nBOUNDARY 255 255 255 4\n1 2\n3 4\n5 6\n", 16, 8));
    EXPECT_EQ(g.BoundaryWidthQ(), 4);
    Bytes line(48);
    for (int32_t y = 0; y < 8; ++y) {
        ASSERT_TRUE(g.GetLine(line.data()));
        EXPECT_EQ(g.CountPatY(), y < 4 ? 1 : 0) << y;
        for (int32_t x = 0; x < 16; ++x) {
            // 16 pixels over two columns make cells 8 wide, so pixels 4 to 7 and 12 to 15 are
            // boundary.
            const bool edge = y >= 4 || x % 8 >= 4;
            const uint8_t want = edge ? 255 : uint8_t(x < 8 ? 1 : 2);
            EXPECT_EQ(line[size_t(x) * 3], want) << x << "," << y;
        }
    }
}

TEST(PatInput, LimitAppliesToCells) {
    PatternGrid g;
    ASSERT_TRUE(LoadQuiet(g, "1 1 4\n1 0\n200\n100\n50\n80\n", 1, 1));
    int32_t a = 0, b = 0;
    InkLimitCL da(100, 400, 2, a, b);
    // The limiter works on the stored cells. With mode 2 it adds the black value 80 to the other
    // planes: 200 + 80 is held at 255, 100 becomes 180, and black stays 80.
    g.Limit(da);
    EXPECT_EQ(g.Cell(0, 0, 0), 255);
    EXPECT_EQ(g.Cell(1, 0, 0), 180);
    EXPECT_EQ(g.Cell(3, 0, 0), 80);
}

} // namespace
} // namespace hl::genB
