// The tool set-up: sources of the input forms, modifiers by input and output type, enlargement
// and geometry with their bounds, and the page-size records.
#include "halftone-tool/tool/ToolSetUp.h"

#include "FrontendBTestSupport.h"
#include "TiffTestFiles.h"
#include "halftone-tool/input/InkLimit.h"
#include "halftone-tool/tool/Ht2Para.h"
#include "halftone-tool/tool/ToolMain.h"
#include "halftone-tool/tool/ToolStages.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <typeindex>

namespace hl::genB {
namespace {

using test::Bytes;

struct SetUpRun {
    ToolRecords r;
    InputCL input;
    std::string messages;
    pd::PdCode run() {
        ::testing::internal::CaptureStderr();
        const pd::PdCode result = SetOtherPara(r.cmm, r.ht, r.ip, input);
        messages = ::testing::internal::GetCapturedStderr();
        return result;
    }
};

// A constant colour of the given words (values then x and y).
void Constant(SetUpRun& s, std::vector<std::string> words) {
    s.r.ip.input_kind = InputKind::Constant;
    s.r.ip.input_words = std::move(words);
}

TEST(ToolSetUpTest, ConstantColours) {
    {
        SetUpRun s;
        Constant(s, {"255", "0", "0", "64", "64"});
        s.r.ht.output_type = 1;
        ASSERT_EQ(s.run(), pd::kPdOk) << s.messages;
        EXPECT_EQ(s.input.Source()->m_colorType, ColorType::kRgb);
        EXPECT_EQ(s.r.ht.input_type, 1);
        EXPECT_EQ(s.r.ip.page_lines, 64);
        ASSERT_TRUE(s.input.AllocBuffer());
        ASSERT_TRUE(s.input.ResetYPos());
        ASSERT_EQ(s.input.GetData(), 1);
        EXPECT_EQ(Bytes(s.input.Buffer(), s.input.Buffer() + 6), (Bytes{255, 0, 0, 255, 0, 0}));
    }
    struct Case {
        std::vector<std::string> words;
        pd::PdCode result;
        const char* message;
        uint8_t first;
    };
    const Case cases[] = {
        {{"-10", "-255", "0", "4", "4"}, pd::kPdOk, "", 245},
        {{"300", "0", "0", "4", "4"}, pd::kPdInvalid, "は-255<値<255の範囲を越えています", 0},
        {{"-300", "0", "0", "4", "4"}, pd::kPdInvalid, "は-255<値<255の範囲を越えています", 0},
        {{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "4", "4"},
         pd::kPdInvalid,
         "は大きすぎます",
         0},
        {{"1", "2", "3", "0", "4"}, pd::kPdInvalid, "一定値のサイズ指定が0以下です", 0},
    };
    for (const Case& c : cases) {
        SetUpRun s;
        Constant(s, c.words);
        s.r.ht.output_type = 1;
        EXPECT_EQ(s.run(), c.result) << c.words[0];
        EXPECT_NE(s.messages.find(c.message), std::string::npos) << s.messages;
        if (c.result == pd::kPdOk) {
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
    ASSERT_EQ(seven.run(), pd::kPdOk) << seven.messages;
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
    ASSERT_EQ(mono.run(), pd::kPdOk) << mono.messages;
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
    eight.r.ip.cnv_map = {1, 5, 2, 6, 3, 4, 7, 8};
    ASSERT_EQ(eight.run(), pd::kPdOk) << eight.messages;
    EXPECT_EQ(eight.r.ht.input_type, 9);
    EXPECT_EQ(eight.input.m_bytesPerPixel, 8);
    SetUpRun noMap;
    Constant(noMap, {"1", "2", "3", "4", "8", "2"});
    noMap.r.ht.output_type = 9;
    EXPECT_EQ(noMap.run(), pd::kPdInvalid);
    EXPECT_NE(noMap.messages.find("8色出力のときはCMYK入力は使用できません"), std::string::npos);

    // The plug-in road: RGB TIFF, output type 9, 2 bits, expand 4: no colour modifier.
    SetUpRun road;
    road.r.ip.input_kind = InputKind::Tiff;
    road.r.ip.input_words = {(dir / "rgb.tif").string()};
    road.r.ht.output_type = 9;
    road.r.ht.output_bits = road.r.ip.output_bits = 2;
    road.r.ip.x_expand = road.r.ip.y_expand = 4;
    road.r.ht.h_conversion = 1;
    ASSERT_EQ(road.run(), pd::kPdOk) << road.messages;
    EXPECT_EQ(road.r.ht.input_type, 1);
    EXPECT_EQ(road.r.ip.in_width, 20);
    EXPECT_EQ(road.r.ip.out_width, 40);
    EXPECT_EQ(road.r.ht.h_size_max, 40);
    EXPECT_EQ(road.r.ip.plane_stride, 10);
    EXPECT_EQ(road.r.ip.page_lines, 28);

    SetUpRun unknown;
    Constant(unknown, {"1", "2", "3", "8", "2"});
    unknown.r.ht.output_type = 11;
    EXPECT_EQ(unknown.run(), pd::kPdInvalid);
    EXPECT_NE(unknown.messages.find("Output Type Error !! output_type == 11"), std::string::npos);
}

// The records of a command line (input words, then keyword pairs), through the keyword parser.
void Params(SetUpRun& s, std::vector<std::string> words) {
    test::Argv argv(std::move(words));
    ASSERT_EQ(get_params(argv.get(), s.r), pd::kPdOk);
}

// The next `count` bytes the chain delivers.
Bytes NextLine(InputCL& input, size_t count) {
    if (input.GetData() != 1) {
        return {};
    }
    return Bytes(input.Buffer(), input.Buffer() + count);
}

// The modifiers of the chain, in the order they run.
std::vector<std::type_index> ModifierTypes(const InputCL& input) {
    std::vector<std::type_index> out;
    for (const auto& m : input.Modifiers()) {
        const IbModCL& modifier = *m;
        out.emplace_back(typeid(modifier));
    }
    return out;
}

// A CMYK TIFF of the given pixels on one line.
std::string CmykTiff(const hl::test::ScratchDir& dir, const Bytes& pixels, uint32_t lines = 1) {
    test::TiffForm f;
    f.samples = 4;
    f.photometric = PHOTOMETRIC_SEPARATED;
    f.width = static_cast<uint32_t>(pixels.size() / 4);
    f.length = lines;
    Bytes image;
    for (uint32_t y = 0; y < lines; ++y) {
        image.insert(image.end(), pixels.begin(), pixels.end());
    }
    const auto path = dir / "cmyk.tif";
    EXPECT_TRUE(test::WriteWithLibTiff(path, f, image));
    return path.string();
}

// A pattern file: a 2 x 1 grid of three planes over 5 x 2 pixels, pixels 0 to 2 of the first
// cell (2.5 rounds to 3); refusals of the pattern source before and after reading the file.
TEST(ToolSetUpTest, PatternInput) {
    hl::test::ScratchDir dir;
    hl::test::WriteFileText(dir / "grid.pat", "2 1 3\n1 0\n10 20\n30 40\n50 60\n");
    SetUpRun s;
    Params(s, {(dir / "grid.pat").string(), "5", "2", "o_type", "1"});
    ASSERT_EQ(s.run(), pd::kPdOk) << s.messages;
    EXPECT_EQ(s.input.Source()->m_colorType, ColorType::kRgb);
    EXPECT_EQ(s.r.ht.input_type, 1);
    EXPECT_EQ(s.r.ip.in_width, 5);
    EXPECT_EQ(s.r.ip.page_lines, 2);
    ASSERT_TRUE(s.input.AllocBuffer());
    ASSERT_TRUE(s.input.ResetYPos());
    const Bytes line = {10, 30, 50, 10, 30, 50, 10, 30, 50, 20, 40, 60, 20, 40, 60};
    EXPECT_EQ(NextLine(s.input, 15), line);
    EXPECT_EQ(NextLine(s.input, 15), line);
    EXPECT_EQ(s.input.LineCnt(), 0);

    struct Case {
        const char* text; // null: no file
        std::vector<std::string> size;
        const char* message;
    };
    const Case cases[] = {
        {nullptr, {"0", "4"}, "Error: patファイルのサイズ指定が0以下です\n"},
        {"2 1 3\n1 0\n10 20\n30 40\n50 60\n", {"5", "-1"}, "patファイルのサイズ指定が0以下です"},
        {nullptr, {"5", "2"}, "Error: ハーフトーン元画像指定が間違っています。\n"},
        // Five colour planes are no colour type.
        {"1 1 5\n1 0\n1\n2\n3\n4\n5\n", {"5", "2"}, "ハーフトーン元画像指定が間違っています"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const auto path = dir / ("case" + std::to_string(n++) + ".pat");
        if (c.text != nullptr) {
            hl::test::WriteFileText(path, c.text);
        }
        SetUpRun bad;
        Params(bad, {path.string(), c.size[0], c.size[1], "o_type", "1"});
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(bad.run(), pd::kPdInvalid) << path;
        const std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_NE(bad.messages.find(c.message), std::string::npos) << bad.messages;
        if (c.text == nullptr && c.size[0] != "0") {
            EXPECT_NE(out.find("Pattern file '" + path.string() + "' open error !"),
                      std::string::npos)
                << out;
        } else {
            EXPECT_EQ(out, ""); // a size of 0 is refused before the file is read
        }
    }
}

// Ink limits of CMYK input for the four-ink output types: on every line as a modifier for a
// file source, once on the data of an in-memory source, with the gradation parameters kept.
TEST(ToolSetUpTest, InkLimitThroughTheChain) {
    hl::test::ScratchDir dir;
    // Per-ink 100, pairs 150, total 400 on (255, 255, 0, 0): the C+M pair limit gives 191
    // before the inverse of the (250, 100) gradation.
    const std::string tiff = CmykTiff(dir, {255, 255, 0, 0, 0, 0, 0, 128});
    SetUpRun five;
    Params(five, {tiff, "o_type", "1", "input_cmyk", "4", "ink_1", "100,100,100,100", "ink_2",
                  "150,150,150", "ink_t", "400"});
    ASSERT_EQ(five.run(), pd::kPdOk) << five.messages;
    EXPECT_EQ(five.r.ht.input_type, 4);
    EXPECT_EQ(five.r.ip.ink_limit_a, 250);
    EXPECT_EQ(five.r.ip.ink_limit_b, 100);
    EXPECT_EQ(five.r.ip.ink_limits[7], 400);
    EXPECT_EQ(ModifierTypes(five.input), std::vector<std::type_index>{typeid(InkLimit5CL)});
    ASSERT_TRUE(five.input.AllocBuffer());
    ASSERT_TRUE(five.input.ResetYPos());
    const Gradation g = dgcfunc_new(250, 100);
    const auto inv = [&](double v) { return static_cast<uint8_t>(g.Inverse(v)); };
    EXPECT_EQ(NextLine(five.input, 8), (Bytes{inv(191), inv(191), 0, 0, 0, 0, 0, inv(128)}));

    // Clustered dither on a constant colour: (200, 100, 50, 80) gives (255, 180, 130, 80), applied
    // to the constant pixel, so no modifier runs per line.
    SetUpRun da;
    Params(da, {"200", "100", "50", "80", "3", "2", "o_type", "2", "input_cmyk", "1", "ht_type",
                "2", "ink_1", "85"});
    ASSERT_EQ(da.run(), pd::kPdOk) << da.messages;
    EXPECT_TRUE(da.input.Modifiers().empty());
    EXPECT_EQ(da.r.ip.ink_limit_a, 350); // 85 percent: (350, 117)
    EXPECT_EQ(da.r.ip.ink_limit_b, 117);
    ASSERT_TRUE(da.input.AllocBuffer());
    ASSERT_TRUE(da.input.ResetYPos());
    EXPECT_EQ(NextLine(da.input, 8), (Bytes{255, 180, 130, 80, 255, 180, 130, 80}));

    // The same limit on a four-plane pattern limits its cells once.
    hl::test::WriteFileText(dir / "cmyk.pat", "1 1 4\n1 0\n200\n100\n50\n80\n");
    SetUpRun pat;
    Params(pat, {(dir / "cmyk.pat").string(), "2", "1", "o_type", "5", "input_cmyk", "1", "ht_type",
                 "2"});
    ASSERT_EQ(pat.run(), pd::kPdOk) << pat.messages;
    EXPECT_TRUE(pat.input.Modifiers().empty());
    ASSERT_TRUE(pat.input.AllocBuffer());
    ASSERT_TRUE(pat.input.ResetYPos());
    EXPECT_EQ(NextLine(pat.input, 8), (Bytes{255, 180, 130, 80, 255, 180, 130, 80}));

    // Values of the wrong form for the limiter are refused with the keyword's name.
    struct Case {
        std::vector<std::string> keywords;
        const char* message;
    };
    const Case refused[] = {
        {{"input_cmyk", "1", "ink_1", "90,90,90,90"}, "ink_1 parameter number error\n"},
        {{"input_cmyk", "1", "ink_2", "150,150,150"}, "ink_2 parameter number error\n"},
        {{"input_cmyk", "4", "ink_2", "150,150,150"}, "ink_1 parameter number error\n"},
        {{"input_cmyk", "4", "ink_1", "90,90,90,90"}, "ink_2 parameter number error\n"},
        // Two bits per dot read the variable-dot gradation from resource 0, which is missing.
        {{"input_cmyk", "1", "output_bit", "2", "rc_dir", dir.path().string()},
         "resource 000 error\n"},
    };
    for (const Case& c : refused) {
        SetUpRun s;
        std::vector<std::string> words = {tiff, "o_type", "1"};
        words.insert(words.end(), c.keywords.begin(), c.keywords.end());
        Params(s, words);
        EXPECT_EQ(s.run(), pd::kPdInvalid) << c.message;
        EXPECT_NE(s.messages.find(c.message), std::string::npos) << s.messages;
    }

    // Variable dots: the two gradation values of resource 0's row are used and kept.
    hl::test::WriteFileText(dir / "qzvc000.hrc",
                            "header //3 ink limits\r\n"
                            "column names\r\n"
                            "r 2 ht1 gp 720 720 auto 0 2 x x x x x x x x x 120 80\r\n"
                            "/\r\n"
                            "ht0 ht1\r\n"
                            "pl fine sf ohp gf gp\r\n"
                            "auto photo x x auto2\r\n");
    const std::vector<std::string> vd = {"o_type",     "1", "output_bit", "2",
                                         "media_type", "5", "rc_dir",     dir.path().string()};
    SetUpRun vd1;
    std::vector<std::string> words = {tiff, "input_cmyk", "1"};
    words.insert(words.end(), vd.begin(), vd.end());
    Params(vd1, words);
    ASSERT_EQ(vd1.run(), pd::kPdOk) << vd1.messages;
    EXPECT_EQ(ModifierTypes(vd1.input), std::vector<std::type_index>{typeid(InkLimitVdCL)});
    EXPECT_EQ(vd1.r.ip.ink_limit_a, 120);
    EXPECT_EQ(vd1.r.ip.ink_limit_b, 80);
    SetUpRun vd5;
    words = {tiff, "input_cmyk", "4", "ink_1", "100,100,100,100", "ink_2", "150,150,150"};
    words.insert(words.end(), vd.begin(), vd.end());
    Params(vd5, words);
    ASSERT_EQ(vd5.run(), pd::kPdOk) << vd5.messages;
    EXPECT_EQ(ModifierTypes(vd5.input), std::vector<std::type_index>{typeid(InkLimit5VdCL)});
    EXPECT_EQ(vd5.r.ip.ink_limit_a, 120);
    // No row for 360 dpi.
    SetUpRun noRow;
    words.insert(words.end(), {"v_res", "360"});
    Params(noRow, words);
    EXPECT_EQ(noRow.run(), pd::kPdInvalid);
    EXPECT_NE(noRow.messages.find("ink limit VD parameter error\n"), std::string::npos)
        << noRow.messages;
}

// The modifiers a CMYK input gets, in order: the conversion to RGB or the ink limit first,
// then the colour modifier of the output type, the enlargement last.
TEST(ToolSetUpTest, ModifierOrder) {
    hl::test::ScratchDir dir;
    const std::string tiff = CmykTiff(dir, {255, 0, 0, 0, 0, 0, 0, 255}, 2);
    struct Case {
        const char* name;
        std::vector<std::string> keywords;
        std::vector<std::type_index> modifiers;
        int32_t kind;
    };
    const Case cases[] = {
        {"none", {"o_type", "1"}, {}, 4},
        {"limit then expand",
         {"o_type", "1", "input_cmyk", "1", "ex", "2"},
         {typeid(InkLimitCL), typeid(XExpandCL)},
         4},
        {"five-value limit then resolution",
         {"o_type", "2", "input_cmyk", "4", "ink_1", "90,90,90,90", "ink_2", "150,150,150",
          "res_cnv", "tst360"},
         {typeid(InkLimit5CL), typeid(DpiXExpandCL)},
         4},
        {"rgb then mono",
         {"o_type", "0", "input_cmyk", "cmyk2rgb"},
         {typeid(CmykExtRgb), typeid(Rgb2Mono256CL)},
         0},
        {"rgb for the colour engine then expand",
         {"o_type", "9", "input_cmyk", "3", "ex", "2"},
         {typeid(CmykExtRgb), typeid(XExpandCL)},
         1},
        {"limit is for four-ink outputs only",
         {"o_type", "3", "input_cmyk", "1", "cnv46", "func"},
         {typeid(Fn4to6CL)},
         6},
    };
    for (const Case& c : cases) {
        SetUpRun s;
        std::vector<std::string> words = {tiff};
        words.insert(words.end(), c.keywords.begin(), c.keywords.end());
        Params(s, words);
        ASSERT_EQ(s.run(), pd::kPdOk) << c.name << ": " << s.messages;
        EXPECT_EQ(ModifierTypes(s.input), c.modifiers) << c.name;
        EXPECT_EQ(s.r.ht.input_type, c.kind) << c.name;
        ASSERT_TRUE(s.input.AllocBuffer());
        ASSERT_TRUE(s.input.ResetYPos());
        ASSERT_EQ(s.input.GetData(), 1) << c.name;
    }
    // (255, 0, 0, 0) is (0, 255, 255) in RGB and K 255 is black, before the colour engine.
    SetUpRun rgb;
    Params(rgb, {tiff, "o_type", "9", "input_cmyk", "3"});
    ASSERT_EQ(rgb.run(), pd::kPdOk) << rgb.messages;
    EXPECT_EQ(rgb.input.m_bytesPerPixel, 3);
    ASSERT_TRUE(rgb.input.AllocBuffer());
    ASSERT_TRUE(rgb.input.ResetYPos());
    EXPECT_EQ(NextLine(rgb.input, 6), (Bytes{0, 255, 255, 0, 0, 0}));
    // The conversion needs CMYK input.
    SetUpRun notCmyk;
    Params(notCmyk, {"1", "2", "3", "4", "4", "o_type", "9", "input_cmyk", "3"});
    EXPECT_EQ(notCmyk.run(), pd::kPdInvalid);
    EXPECT_NE(notCmyk.messages.find("input_cmyk == 3 ERROR. Input data not CMYK\n"),
              std::string::npos);
}

TEST(ToolSetUpTest, EnlargementAndItsBounds) {
    // "a4" at 1440 x 720 on 4000 x 5000 pixels: both factors 1.
    SetUpRun a4;
    Constant(a4, {"1", "2", "3", "4000", "5000"});
    a4.r.ht.output_type = 1;
    a4.r.ht.h_res = 1440;
    a4.r.ip.res_cnv_mode = 4;
    ASSERT_EQ(a4.run(), pd::kPdOk) << a4.messages;
    EXPECT_EQ(a4.r.ip.x_expand, 1);
    EXPECT_EQ(a4.r.ip.y_expand, 1);

    struct Case {
        int32_t x, y, hRes;
        const char* message;
    };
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
        EXPECT_EQ(s.run(), pd::kPdInvalid) << c.x;
        EXPECT_NE(s.messages.find(c.message), std::string::npos) << s.messages;
    }
    // Width x expand x channels beyond what a line may hold, and a conversion that multiplies
    // the width past the output limit, are refused before any buffer is sized.
    SetUpRun wide;
    Constant(wide, {"1", "2", "3", "2000000", "2"});
    wide.r.ht.output_type = 1;
    wide.r.ip.x_expand = 64;
    EXPECT_EQ(wide.run(), pd::kPdInvalid);
    EXPECT_NE(wide.messages.find("image size out of range"), std::string::npos);
    SetUpRun conv;
    Constant(conv, {"1", "2", "3", "2000000", "2"});
    conv.r.ht.output_type = 1;
    conv.r.ht.h_conversion = 15;
    EXPECT_EQ(conv.run(), pd::kPdInvalid);
    SetUpRun lines;
    Constant(lines, {"1", "2", "3", "2", "2000000"});
    lines.r.ht.output_type = 1;
    lines.r.ip.y_expand = 64;
    EXPECT_EQ(lines.run(), pd::kPdInvalid);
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
    const Case cases[] = {
        {3, 0, 1440, 0, 0, 100 + 168},           {1, 0, 1440, 0, -1432, 100 + 168},
        {2, 1, 1440, 0, -1432, 100 + 168 + 182}, {1, 0, 720, 0, 84 - 800, 100 + 84},
        {1, 0, 2880, kToolRefused, 0, 0},        {3, 0, 2880, 0, 0, 100 + 336},
    };
    for (const Case& c : cases) {
        ToolRecords r;
        ParaInit(r.ip);
        r.ip.out = (dir / "job.prn").string();
        std::filesystem::remove(r.ip.out);
        r.ip.page_lines = 100;
        r.ip.in_width = 77;
        r.ip.p_path = c.pPath;
        r.ip.extension_param = c.extension;
        r.ht.v_res = c.vRes;
        ASSERT_EQ(pd::ToToolResult(SetPaperSize(r.ht, r.ip)), c.result) << c.vRes;
        if (c.result != 0) {
            EXPECT_FALSE(r.ip.para_str.has_value()); // the raw texts were freed
            continue;
        }
        const Bytes bytes = hl::test::ReadFileBytes(r.ip.out);
        ASSERT_EQ(bytes.size(), 35u);
        const auto expected = PageSizeRecords(c.length, c.top, 77);
        EXPECT_EQ(bytes, Bytes(expected.begin(), expected.end()));
        EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 5), (Bytes{0x1B, 0x28, 0x43, 0x04, 0x00}));
        EXPECT_EQ(static_cast<int32_t>(LoadLE32(bytes.data() + 5)), c.length);
        EXPECT_EQ(static_cast<int32_t>(LoadLE32(bytes.data() + 14)), c.top);
        EXPECT_EQ(static_cast<int32_t>(LoadLE32(bytes.data() + 18)), c.length);
        EXPECT_EQ(LoadLE32(bytes.data() + 27), 77u);
    }
    ToolRecords r;
    r.ip.out = (dir / "missing" / "job.prn").string();
    r.ip.page_lines = 1;
    EXPECT_EQ(pd::ToToolResult(SetPaperSize(r.ht, r.ip)), kToolWriteFailed);
}

} // namespace
} // namespace hl::genB
