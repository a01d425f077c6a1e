/*
 * Feeds keyword and value pairs to ChgPara and checks what ends up in the cmm, ht and ip records,
 * in the table of raw value texts and on the standard error stream. Apply is the usual path: words
 * become an argument vector, ParaArCL hands them out and ChgPara stores them; the ParaFileCL tests
 * read the words from a file instead. ParaInit has to run on the ip record before ChgPara. The
 * case tables are shared, so a row is run with the full keyword table and, unless it uses a
 * keyword missing there, again with the B2 table.
 */
#include "halftone-tool/tool/Ht2Para.h"

#include "support/TestSupport.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <span>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace hl::genB {
namespace {

// Applies the words as one argument-vector source to fresh records.
struct Applied {
    // 1 when all pairs were taken, -1 when one was refused. A refusal does not undo the pairs
    // before it: "h_res 360 v_res" gives -1 and still leaves h_res at 360.
    int32_t result;
    ToolRecords r;
};

// The words are taken by value because the source works on writable char pointers into them. These
// strings die when Apply returns, while the checks read the records afterwards, so a text kept in
// the records has to be a copy.
Applied Apply(std::vector<std::string> words, std::span<const Ht2ParaEntry> keywords = Ht2Para) {
    Applied a;
    std::vector<char*> argv;
    for (std::string& w : words) {
        argv.push_back(w.data());
    }
    // The null pointer ends the vector, as in the argv of main; without it the source would have
    // no end to stop at.
    argv.push_back(nullptr);
    // Sets up the record, including the raw value table; without that table HtGetParaInt answers
    // -1 for a keyword, as RawValueTable shows.
    ParaInit(a.r.ip);
    ParaArCL source(argv.data());
    a.result = ChgPara(source, a.r.cmm, a.r.ht, a.r.ip, keywords);
    return a;
}

// One row of the keyword tables: the words to apply, the expected result and the fields to look at
// afterwards.
struct Case {
    // Becomes part of the GoogleTest name, so it may hold letters and digits only and must be
    // unique within its table.
    const char* name;
    std::vector<std::string> words;
    int32_t result;
    // May be null, mostly for refused words where the result says enough; both users of the tables
    // test it before the call.
    std::function<void(const ToolRecords&)> check;
};

// Instantiated twice, once for each case table, with the same test body.
class ChgParaCases : public ::testing::TestWithParam<Case> {};

TEST_P(ChgParaCases, Applies) {
    const Case& c = GetParam();
    Applied a = Apply(c.words);
    EXPECT_EQ(a.result, c.result);
    if (c.check) {
        c.check(a.r);
    }
}

// clang-format off
const Case kCases[] = {
    {"KeywordInAnyCase", {"H_RES", "360"}, 1, [](const ToolRecords& r) { EXPECT_EQ(r.ht.h_res, 360); }},
    {"Alias", {"hst", "7"}, 1, [](const ToolRecords& r) { EXPECT_EQ(r.ht.ht_sub_type, 7); }},
    {"UnknownKeyword", {"nonsense", "1"}, -1, nullptr},
    {"KeywordWithoutValue", {"h_res", "360", "v_res"}, -1,
     [](const ToolRecords& r) { EXPECT_EQ(r.ht.h_res, 360); }},
    {"SecondValueWins", {"v_res", "360", "v_res", "1440"}, 1,
     [](const ToolRecords& r) {
         // Both the number in the record and the kept text follow the last value given. The text
         // is found under the id v_resolution although the word was "v_res", because aliases share
         // one id.
         EXPECT_EQ(r.ht.v_res, 1440);
         EXPECT_STREQ(HtGetParaStr(r.ip, Ht2ParaEN::v_resolution), "1440");
     }},
    {"ExpandTwoNumbers", {"expand", "2x3"}, 1,
     [](const ToolRecords& r) { EXPECT_EQ(r.ip.x_expand, 2); EXPECT_EQ(r.ip.y_expand, 3); }},
    {"ExpandOneNumber", {"ex", "4"}, 1,
     [](const ToolRecords& r) { EXPECT_EQ(r.ip.x_expand, 4); EXPECT_EQ(r.ip.y_expand, 4); }},
    {"ExpandThreeNumbersChangesNothing", {"expand", "2x3x4"}, 1,
     [](const ToolRecords& r) { EXPECT_EQ(r.ip.x_expand, 1); EXPECT_EQ(r.ip.y_expand, 1); }},
    {"ExpandZero", {"expand", "0"}, -1, nullptr},
    {"ExpandA4", {"expand", "a4"}, 1, [](const ToolRecords& r) { EXPECT_EQ(r.ip.res_cnv_mode, 4); }},
    {"ExpandLeftover", {"expand", "2y"}, -1, nullptr},
    {"Ink1OutOfRange", {"ink_1", "120"}, -1, nullptr},
    {"Ink1Single", {"ink_1", "80"}, 1,
     [](const ToolRecords& r) { EXPECT_EQ(r.ip.ink_1, 80); EXPECT_EQ(r.ip.ink_limits[0], -1); }},
    {"Ink1FourLimits", {"ink_1", "10:20:30:40"}, 1,
     [](const ToolRecords& r) {
         // A list and a single number exclude each other: four numbers fill ink_limits and put -1
         // in ink_1, while a single number sets ink_1 and leaves the limits at -1. The numbers of
         // ink_2 follow in the same array from index 4, so "1,2,3" puts its 3 at index 6.
         EXPECT_EQ(r.ip.ink_1, -1);
         EXPECT_EQ(r.ip.ink_limits[0], 10);
         EXPECT_EQ(r.ip.ink_limits[3], 40);
     }},
    {"Ink1CountError", {"ink_1", "10:20"}, -1, nullptr},
    {"Ink2Three", {"ink_2", "1,2,3"}, 1,
     [](const ToolRecords& r) { EXPECT_EQ(r.ip.ink_2, -1); EXPECT_EQ(r.ip.ink_limits[6], 3); }},
    {"VdotrateOrderFails", {"vdotrate", "2-4-0"}, -1, [](const ToolRecords& r) { EXPECT_EQ(r.ip.vdot_flag, 0); }},
    {"VdotrateThreeWeights", {"vdotrate", "1-2-4"}, 1,
     [](const ToolRecords& r) {
         // The three weights run from small to large and are divided by the largest: 1 / 4 = 0.25
         // for small and 2 / 4 = 0.5 for medium. "2-4-0" breaks the rising order and leaves the
         // flag at 0.
         EXPECT_EQ(r.ip.vdot_flag, 1);
         EXPECT_DOUBLE_EQ(r.ip.vdot_small, 0.25);
         EXPECT_DOUBLE_EQ(r.ip.vdot_medium, 0.5);
     }},
    {"VdotratePair", {"vdotrate", "0.5,0.25"}, 1,
     [](const ToolRecords& r) {
         // A pair is stored as given, without division, and with medium first, the reverse of the
         // order used by three weights.
         EXPECT_DOUBLE_EQ(r.ip.vdot_medium, 0.5);
         EXPECT_DOUBLE_EQ(r.ip.vdot_small, 0.25);
     }},
    {"VdotrateDash", {"vdotrate", "-"}, 1, [](const ToolRecords& r) { EXPECT_EQ(r.ip.vdot_flag, 0); }},
    {"Cnv4nDashKeepsMap", {"cnv4n", "15263478", "cnv4n", "-"}, 1,
     [](const ToolRecords& r) {
         // The dash resets the length alone. Mode 2 and the map survive from the first value,
         // whose second digit is 5, so code that uses the map must look at cnv4n_len as well.
         EXPECT_EQ(r.ip.cnv4n_len, 0);
         EXPECT_EQ(r.ip.cnv_mode, 2);
         EXPECT_EQ(r.ip.cnv_map[1], 5);
     }},
    {"Cnv4nBadDigit", {"cnv4n", "19"}, -1, nullptr},
    {"Cnv4nTooLong", {"cnv4n", "12345678123456781"}, -1, nullptr},
    {"MediaExactCaseOnly", {"media", "PL"}, -1, nullptr},
    {"MediaWord", {"media", "glossypaper"}, 1, [](const ToolRecords& r) { EXPECT_EQ(r.cmm.media_type, 5); }},
    {"OutputTypeExactCase", {"o_type", "MONO"}, -1, nullptr},
    {"OutputTypeWord", {"o_type", "ccmmyk"}, 1, [](const ToolRecords& r) { EXPECT_EQ(r.ht.output_type, 3); }},
    {"DpiCnvExactNo", {"dpi_cnv", "NO"}, -1, nullptr},
    {"DpiCnvSdpi", {"dpi_cnv", "SDPI360"}, 1,
     [](const ToolRecords& r) { EXPECT_EQ(r.ip.res_cnv_mode, 2); EXPECT_EQ(r.ip.res_cnv_dpi, 360); }},
    {"BkInkDash", {"bk_ink", "-"}, 1, [](const ToolRecords& r) { EXPECT_EQ(r.ip.bk_ink, 0); }},
    {"BkInk25", {"bk_ink", "25"}, 1, [](const ToolRecords& r) { EXPECT_EQ(r.ip.bk_ink, 2); }},
    {"BkInkOther", {"bk_ink", "30"}, -1, nullptr},
    {"MicroDotSize", {"micro_dot", "size16"}, 1, [](const ToolRecords& r) { EXPECT_EQ(r.ip.micro_dot, 116); }},
    {"PaperPathSigned", {"p_path", "+2"}, -1, nullptr},
    {"PaperPathRange", {"p_path", "4"}, -1, nullptr},
    {"ExtensionParam", {"extension_param", "25"}, 1,
     [](const ToolRecords& r) { EXPECT_EQ(r.ip.extension_param, 25u); }},
    {"ExtensionParamPlus", {"extension_param", "+25"}, -1, nullptr},
    {"TopMarginPair", {"top_margin", "10:20"}, 1,
     [](const ToolRecords& r) {
         // top_pair tells that a second number was given; top_margin holds the first one in either
         // form.
         EXPECT_EQ(r.ip.top_pair, 1);
         EXPECT_EQ(r.ip.top_margin, 10);
         EXPECT_EQ(r.ip.top_second, 20);
     }},
    {"OverlapModeRefused", {"overlap", "1"}, -1, nullptr},
    {"DblGammaFlat", {"dbl_gamma", "flat"}, -1, nullptr},
    {"InkId", {"ink_id", "cmy:1,2:3"}, 1,
     [](const ToolRecords& r) {
         // Each colon group becomes one record: 'C', 'W', ':', the byte 1, its ids and a closing
         // 0xFE. One 0xFF follows the last record. Here the first group holds ids 1 and 2 and the
         // second holds id 3.
         const std::vector<uint8_t> expected = {'C', 'W', ':', 1, 1, 2, 0xFE,
                                                'C', 'W', ':', 1, 3, 0xFE, 0xFF};
         EXPECT_EQ(r.ip.ink_id_flag, 1);
         // Compares as many bytes as are expected and no more; what follows the 0xFF in the array
         // is not looked at.
         EXPECT_TRUE(std::equal(expected.begin(), expected.end(), r.ip.ink_id_data.begin()));
     }},
    {"InkIdTooLarge", {"ink_id", "cmy:256"}, -1, nullptr},
    {"IwIdNine", {"iw_id", "1,2,3,4,5,6,7,8,9"}, -1, nullptr},
    {"MwtTiffCnvBadKeepsGoing", {"mwt_tiff_cnv", "1;2", "h_res", "360"}, 1,
     [](const ToolRecords& r) { EXPECT_EQ(r.ip.mwt_count, -3); EXPECT_EQ(r.ht.h_res, 360); }},
    {"BorderInfo", {"border_info", "ff:pix:1,2,3,4"}, 1,
     [](const ToolRecords& r) {
         // The first part is hexadecimal, so "ff" is 255. The word "pix" is stored as unit 1, and
         // the four numbers go to border in the order given.
         EXPECT_EQ(r.ip.border_value, 255);
         EXPECT_EQ(r.ip.border_unit, 1);
         EXPECT_EQ(r.ip.border[3], 4);
     }},
    {"OutputBits", {"output_bit", "2"}, 1,
     [](const ToolRecords& r) { EXPECT_EQ(r.ht.output_bits, 2); EXPECT_EQ(r.ip.output_bits, 2); }},
    {"CalibrationPresentAndAbsent", {"gradmender_data", "/r.clb", "smb_calib", "-"}, 1,
     [](const ToolRecords& r) {
         // A path sets present to 1 and is kept with it, while "-" gives present 0, so readers can
         // test the flag without comparing path texts.
         EXPECT_EQ(r.ip.gradmender_data.present, 1);
         EXPECT_EQ(r.ip.gradmender_data.path, "/r.clb");
         EXPECT_EQ(r.ip.smb_calib.present, 0);
     }},
    // A path longer than its field is refused, not cut.
    {"OutPathTooLong", {"out", std::string(1024, 'o')}, -1,
     [](const ToolRecords& r) { EXPECT_EQ(r.ip.out, "spool.tmp"); }},
    {"OutPathFits", {"out", std::string(1023, 'o')}, 1,
     [](const ToolRecords& r) { EXPECT_EQ(r.ip.out.size(), 1023u); }},
    {"RcDirTooLong", {"rc_dir", std::string(1023, 'd')}, -1, nullptr},
    {"MwTypeIsCut", {"mw_type", "abcdefghijklmnopq"}, 1,
     [](const ToolRecords& r) { EXPECT_EQ(r.ip.mw_type, "abcdefghijklmno"); }},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Keywords, ChgParaCases, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The keyword paths the cases above leave out: the other forms of each value grammar.
// clang-format off
const Case kMoreCases[] = {
    {"MediaNumber", {"media", "3"}, 1, [](const ToolRecords& r) { EXPECT_EQ(r.cmm.media_type, 3); }},
    {"OutputTypeNumber", {"o_type", "7"}, 1, [](const ToolRecords& r) { EXPECT_EQ(r.ht.output_type, 7); }},
    {"BkInkZeroAndFifty", {"bk_ink", "0"}, 1, [](const ToolRecords& r) { EXPECT_EQ(r.ip.bk_ink, 1); }},
    {"BkInkFifty", {"bk_ink", "50"}, 1, [](const ToolRecords& r) { EXPECT_EQ(r.ip.bk_ink, 3); }},
    {"InputCmykWordInAnyCase", {"input_cmyk", "CMYK2RGB"}, 1,
     [](const ToolRecords& r) { EXPECT_EQ(r.ip.input_cmyk, 3); EXPECT_EQ(r.ht.input_type, 4); }},
    {"InputCmykNumber", {"input_cmyk", "4"}, 1,
     [](const ToolRecords& r) { EXPECT_EQ(r.ip.input_cmyk, 4); EXPECT_EQ(r.ht.input_type, 4); }},
    {"InputCmykOutOfRange", {"input_cmyk", "-1"}, -1, [](const ToolRecords& r) { EXPECT_EQ(r.ht.input_type, 1); }},
    {"ResolutionOne", {"res", "360"}, 1,
     [](const ToolRecords& r) { EXPECT_EQ(r.ht.h_res, 360); EXPECT_EQ(r.ht.v_res, 360); }},
    {"ResolutionTwo", {"resolution", "1440,360"}, 1,
     [](const ToolRecords& r) { EXPECT_EQ(r.ht.h_res, 1440); EXPECT_EQ(r.ht.v_res, 360); }},
    {"ResolutionThreeChangesNothing", {"res", "1x2x3"}, 1,
     [](const ToolRecords& r) { EXPECT_EQ(r.ht.h_res, 720); EXPECT_EQ(r.ht.v_res, 720); }},
    {"Dpi7236One", {"h_conv", "3", "dpi7236", "1"}, 1,
     [](const ToolRecords& r) {
         // The value 1 sets four fields at once. It overwrites the h_conversion of 3 given just
         // before, so the order of the keywords matters; 720 is also the default of h_res, so
         // v_res is the resolution that visibly changes.
         EXPECT_EQ(r.ht.h_res, 720);
         EXPECT_EQ(r.ht.v_res, 360);
         EXPECT_EQ(r.ht.h_conversion, 0);
         EXPECT_EQ(r.ht.fast720, 1);
     }},
    {"Dpi7236OtherChangesNothing", {"dpi7236", "2"}, 1,
     [](const ToolRecords& r) { EXPECT_EQ(r.ht.v_res, 720); EXPECT_EQ(r.ht.fast720, 0); }},
    {"Fast720Positive", {"fast720", "5"}, 1, [](const ToolRecords& r) { EXPECT_EQ(r.ht.fast720, 1); }},
    {"Fast720Negative", {"fast720", "9", "fast720", "-1"}, 1, [](const ToolRecords& r) { EXPECT_EQ(r.ht.fast720, 0); }},
    {"VSizeOne", {"v_size", "1"}, 1, [](const ToolRecords& r) { EXPECT_EQ(r.ip.v_size_max, 1); }},
    {"VSizeThree", {"v_size_max", "3"}, -1, [](const ToolRecords& r) { EXPECT_EQ(r.ip.v_size_max, 2); }},
    {"OutBitOffsetBounds", {"out_bit_ofs", "0", "out_bit_ofs", "7"}, 1,
     [](const ToolRecords& r) { EXPECT_EQ(r.ip.out_bit_ofs, 7); }},
    {"OutBitOffsetNegative", {"out_bit_ofs", "-1"}, -1, nullptr},
    {"XAndYExpand", {"x_ex", "3", "y_ex", "-2"}, 1,
     [](const ToolRecords& r) { EXPECT_EQ(r.ip.x_expand, 3); EXPECT_EQ(r.ip.y_expand, -2); }},
    {"DpiCnvDash", {"dpi_cnv", "sdpi1", "res_cnv", "-"}, 1, [](const ToolRecords& r) { EXPECT_EQ(r.ip.res_cnv_mode, 0); }},
    {"DpiCnvTiffOnlyInAnyCase", {"dpi_cnv", "TiffOnly"}, 1, [](const ToolRecords& r) { EXPECT_EQ(r.ip.res_cnv_mode, 1); }},
    {"DpiCnvTst", {"dpi_cnv", "tst12"}, 1,
     [](const ToolRecords& r) { EXPECT_EQ(r.ip.res_cnv_mode, 3); EXPECT_EQ(r.ip.res_cnv_dpi, 12); }},
    {"Ink2Single", {"ink_2", "150"}, 1,
     [](const ToolRecords& r) { EXPECT_EQ(r.ip.ink_2, 150); EXPECT_EQ(r.ip.ink_limits[4], -1); }},
    {"Ink2NoNumber", {"ink_2", "x"}, -1, [](const ToolRecords& r) { EXPECT_EQ(r.ip.ink_2, 200); }},
    {"LeftMarginNumber", {"left", "a4xc", "left_margin", "12"}, 1,
     [](const ToolRecords& r) { EXPECT_EQ(r.ip.left_margin, 12); EXPECT_EQ(r.ip.a4xc, 0); }},
    {"LeftMarginA4InAnyCase", {"left", "A4XC"}, 1, [](const ToolRecords& r) { EXPECT_EQ(r.ip.a4xc, 1); }},
    {"TopMarginNumberWithBlanks", {"top", "1:2", "top", " 15 "}, 1,
     [](const ToolRecords& r) {
         // A plain number takes back the pair state left by "1:2", and blanks around the number
         // are accepted. Without the reset, the old second value would still count as given.
         EXPECT_EQ(r.ip.top_margin, 15);
         EXPECT_EQ(r.ip.top_pair, 0);
         EXPECT_EQ(r.ip.a4yc, 0);
     }},
    {"TopMarginA4", {"top_margin", "1:2", "top_margin", "A4YC"}, 1,
     [](const ToolRecords& r) { EXPECT_EQ(r.ip.a4yc, 1); EXPECT_EQ(r.ip.top_pair, 0); }},
    {"TopMarginThreeNumbers", {"top", "1:2:3"}, -1, nullptr},
    {"MarginA4", {"margin", "A4C"}, 1, [](const ToolRecords& r) { EXPECT_EQ(r.ip.a4xc, 1); EXPECT_EQ(r.ip.a4yc, 1); }},
    {"MarginPair", {"margin", "a4c", "margin", "3x4"}, 1,
     [](const ToolRecords& r) {
         // Two numbers clear both flags that "a4c" had set; otherwise the margins and the flags
         // would contradict each other.
         EXPECT_EQ(r.ip.left_margin, 3);
         EXPECT_EQ(r.ip.top_margin, 4);
         EXPECT_EQ(r.ip.a4xc, 0);
         EXPECT_EQ(r.ip.a4yc, 0);
     }},
    {"MicroDotNumber", {"micro", "5"}, 1, [](const ToolRecords& r) { EXPECT_EQ(r.ip.micro_dot, 5); }},
    {"MicroDotSizeWithoutDigit", {"micro_dot", "size"}, -1, nullptr},
    {"BiDirectionalWords", {"bi_d", "ON"}, 1, [](const ToolRecords& r) { EXPECT_EQ(r.ip.bi_d, 1); }},
    {"BiDirectionalOff", {"bi_d", "1", "bi_d", "Off"}, 1, [](const ToolRecords& r) { EXPECT_EQ(r.ip.bi_d, 0); }},
    {"PaperPath", {"p_path", "3"}, 1, [](const ToolRecords& r) { EXPECT_EQ(r.ip.p_path, 3); }},
    {"ExtensionParamNegative", {"extension_param", "-5"}, 1,
     [](const ToolRecords& r) { EXPECT_EQ(r.ip.extension_param, 4294967291u); }},
    {"FModuleBounds", {"f_module", "0"}, 1, [](const ToolRecords& r) { EXPECT_EQ(r.ip.f_module, 0); }},
    {"DblGammaNormalInAnyCase", {"dbl_gamma", "NORMAL"}, 1, [](const ToolRecords& r) { EXPECT_EQ(r.ip.dbl_gamma, 0); }},
    {"Cnv46Func", {"cnv46", "FUNC"}, 1, [](const ToolRecords& r) { EXPECT_EQ(r.ip.cnv_mode, 1); }},
    {"Cnv46Map", {"cnv46", "func", "cnv46", "432104"}, 1,
     [](const ToolRecords& r) {
         // A map replaces the "func" mode, so cnv_mode goes from 1 back to 0. Each of the six
         // digits is stored by value in its position: "432104" puts 4 in both the first and the
         // last.
         EXPECT_EQ(r.ip.cnv_mode, 0);
         EXPECT_EQ(r.ip.cnv_map[0], 4);
         EXPECT_EQ(r.ip.cnv_map[5], 4);
     }},
    {"InkIdDash", {"ink_id", "cmy:1", "ink_id", "-"}, 1, [](const ToolRecords& r) { EXPECT_EQ(r.ip.ink_id_flag, -1); }},
    {"InkIdIdForm", {"ink_id", "ID=2x7"}, 1,
     [](const ToolRecords& r) {
         // In the "ID=" form the number before the x takes the place of the 1 that "cmy:" writes,
         // and the number after it is the id: "2x7" gives 2, 7. The closing 0xFE and 0xFF are the
         // same in both forms.
         const std::vector<uint8_t> expected = {'C', 'W', ':', 2, 7, 0xFE, 0xFF};
         EXPECT_EQ(r.ip.ink_id_flag, 1);
         EXPECT_TRUE(std::equal(expected.begin(), expected.end(), r.ip.ink_id_data.begin()));
     }},
    {"GammaZero", {"gamma", "0"}, 1, [](const ToolRecords& r) { EXPECT_EQ(r.ip.gamma_flag, 1); EXPECT_EQ(r.ip.gamma, 0); }},
    {"GammaDash", {"gamma", "5", "gamma", "-"}, 1, [](const ToolRecords& r) { EXPECT_EQ(r.ip.gamma_flag, -1); }},
    {"ToneCurveRgb", {"tone_curve", "RGB:1,2,255"}, 1,
     [](const ToolRecords& r) {
         // tone_kind records which form was given: 1 for rgb with three numbers, 2 for cmyk with
         // four, -1 after a dash. The numbers fill the table from index 0 and 255 is the largest
         // taken; 256 is refused.
         EXPECT_EQ(r.ip.tone_kind, 1);
         EXPECT_EQ(r.ip.tone_table[0], 1);
         EXPECT_EQ(r.ip.tone_table[2], 255);
     }},
    {"ToneCurveCmyk", {"tone_curve", "cmyk:1,2,3,4"}, 1,
     [](const ToolRecords& r) { EXPECT_EQ(r.ip.tone_kind, 2); EXPECT_EQ(r.ip.tone_table[3], 4); }},
    {"ToneCurveDash", {"tone_curve", "-"}, 1, [](const ToolRecords& r) { EXPECT_EQ(r.ip.tone_kind, -1); }},
    {"ToneCurveTooLarge", {"tone_curve", "rgb:1,256,1"}, -1, nullptr},
    {"ToneCurveLeftover", {"tone_curve", "rgb:1,2,3x"}, -1, nullptr},
    {"CalibrationTextsCutAndCleared", {"caltag", std::string(300, 't'), "caltbl", "x", "caltbl", "-"}, 1,
     [](const ToolRecords& r) { EXPECT_EQ(r.ip.caltag, std::string(255, 't')); EXPECT_EQ(r.ip.caltbl, ""); }},
    {"CustomLutZero", {"custom_lut", "on", "custom_lut", "0x"}, 1,
     [](const ToolRecords& r) { EXPECT_EQ(r.ip.custom_lut_flag, 0); EXPECT_EQ(r.ip.custom_lut, -1); }},
    {"CustomLutNumber", {"custom_lut", "7"}, 1,
     [](const ToolRecords& r) { EXPECT_EQ(r.ip.custom_lut_flag, 1); EXPECT_EQ(r.ip.custom_lut, 7); }},
    {"CustomLutWord", {"custom_lut", "euro"}, 1,
     [](const ToolRecords& r) { EXPECT_EQ(r.ip.custom_lut_flag, 1); EXPECT_EQ(r.ip.custom_lut, 3); }},
    {"CustomLutOffn", {"custom_lut", "jp", "custom_lut", "offn"}, 1,
     [](const ToolRecords& r) { EXPECT_EQ(r.ip.custom_lut_flag, 0); EXPECT_EQ(r.ip.custom_lut, -1); }},
    {"MemerrWithoutDigit", {"memerr", "name:x"}, -1, nullptr},
    {"MfnlogPathAndDash", {"mfnlog", "/l.log"}, 1, [](const ToolRecords& r) { EXPECT_EQ(r.ip.mfnlog, "/l.log"); }},
    {"MfnlogDash", {"mfnlog", "/l.log", "mfnlog", "-"}, 1, [](const ToolRecords& r) { EXPECT_EQ(r.ip.mfnlog, ""); }},
    {"OtherPaths", {"cntdt2out", "/c.dot", "parafile", "/p.txt", "def", "/q.txt"}, 1,
     [](const ToolRecords& r) { EXPECT_EQ(r.ip.cntdt2out, "/c.dot"); EXPECT_EQ(r.ip.parafile, "/q.txt"); }},
    {"ResourceNaming", {"rc_dir", "res", "rc_fname", "base", "rc_ext", "abcdefghi"}, 1,
     [](const ToolRecords& r) {
         // The directory is stored with a slash added. That is why a rc_dir of 1023 characters is
         // refused though "out" takes as many: with the slash it would need 1024.
         EXPECT_EQ(r.ip.rc_dir, "res/");
         EXPECT_EQ(r.ip.rc_fname, "base");
         // Nine characters still fit. Ten are refused, and the default "hrc" then stays in place.
         EXPECT_EQ(r.ip.rc_ext, "abcdefghi");
     }},
    {"ResourceExtensionTooLong", {"rc_ext", "abcdefghij"}, -1, [](const ToolRecords& r) { EXPECT_EQ(r.ip.rc_ext, "hrc"); }},
    {"MwPrtIsCut", {"mw_prt", "abcdefghijklmnopq"}, 1,
     [](const ToolRecords& r) { EXPECT_EQ(r.ip.mw_prt, "abcdefghijklmno"); }},
    {"CalibrationPathTooLong", {"smb_calib", std::string(1024, 'c')}, -1,
     [](const ToolRecords& r) { EXPECT_EQ(r.ip.smb_calib.present, 0); }},
    {"ResourceOverrides", {"s_rc", "3:a.hrc,4:b.hrc"}, 1,
     [](const ToolRecords& r) {
         // The value is a comma list of number:name entries looked up by number. The pointer has
         // to be tested first, since the next line reads through it.
         ASSERT_NE(r.ip.GetRcName(4), nullptr);
         EXPECT_EQ(*r.ip.GetRcName(4), "b.hrc");
     }},
    {"EdgeWordsAndNumbers", {"edge", "ON"}, 1, [](const ToolRecords& r) { EXPECT_EQ(r.ht.edge, 1); }},
    {"EdgeOff", {"edge", "3", "edge", "off"}, 1, [](const ToolRecords& r) { EXPECT_EQ(r.ht.edge, 0); }},
    {"EdgeNumber", {"edge", "-3"}, 1, [](const ToolRecords& r) { EXPECT_EQ(r.ht.edge, -3); }},
    {"EdgeZero", {"edge", "4", "edge", "0"}, 1, [](const ToolRecords& r) { EXPECT_EQ(r.ht.edge, 0); }},
    {"DutyFactorPercent", {"duty_factor", "50%"}, 1,
     [](const ToolRecords& r) { EXPECT_EQ(r.ip.duty_flag, 1); EXPECT_EQ(r.ip.duty_factor, 512); }},
    {"DutyFactorNumber", {"duty_factor", "700"}, 1, [](const ToolRecords& r) { EXPECT_EQ(r.ip.duty_factor, 700); }},
    {"DutyFactorDash", {"duty_factor", "-"}, 1,
     [](const ToolRecords& r) { EXPECT_EQ(r.ip.duty_flag, -1); EXPECT_EQ(r.ip.duty_factor, 1024); }},
    {"IwIdTwo", {"iw_id", "1,255"}, 1,
     [](const ToolRecords& r) { EXPECT_EQ(r.ip.iw_id_count, 2); EXPECT_EQ(r.ip.iw_id[1], 255); }},
    {"IwIdDash", {"iw_id", "1", "iw_id", "-"}, 1, [](const ToolRecords& r) { EXPECT_EQ(r.ip.iw_id_count, -1); }},
    {"ClearOffValues", {"clear_off", "1"}, 1, [](const ToolRecords& r) { EXPECT_EQ(r.ip.clear_off, 1); }},
    {"ClearOffDash", {"clear_off", "0", "clear_off", "-"}, 1, [](const ToolRecords& r) { EXPECT_EQ(r.ip.clear_off, -1); }},
    {"HtTypeXSigned", {"ht_ht_type_x", "-3"}, 1,
     [](const ToolRecords& r) { EXPECT_EQ(r.ip.ht_type_x, -3); EXPECT_EQ(r.ip.ht_type_x_flag, 1); }},
    {"HtTypeXDash", {"ht_ht_type_x", "+4", "ht_ht_type_x", "-"}, 1,
     [](const ToolRecords& r) { EXPECT_EQ(r.ip.ht_type_x, 4); EXPECT_EQ(r.ip.ht_type_x_flag, 0); }},
    {"MwtTiffCnvPlanes", {"mwt_tiff_cnv", "1,3"}, 1,
     [](const ToolRecords& r) { EXPECT_EQ(r.ip.mwt_count, 2); EXPECT_EQ(r.ip.mwt_planes[1], 2); }},
    {"MwtTiffCnvSeventeen", {"mwt_tiff_cnv", "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17"}, 1,
     [](const ToolRecords& r) { EXPECT_EQ(r.ip.mwt_count, -1); }},
    {"MwtTiffCnvDash", {"mwt_tiff_cnv", "-"}, 1, [](const ToolRecords& r) { EXPECT_EQ(r.ip.mwt_count, 0); }},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(MoreKeywords, ChgParaCases, ::testing::ValuesIn(kMoreCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Each plain number keyword stores the number in its own field and in no other; the two keywords
// that keep only their text change no record.
TEST(Ht2ParaTest, PlainNumbersGoToTheirOwnFields) {
    using Field = int32_t (*)(const ToolRecords&);
    // Pairs a keyword with a reader for the one field it may change. The readers capture nothing,
    // which lets them convert to plain function pointers.
    struct Target {
        const char* keyword;
        Field field;
    };
    // clang-format off
    static const Target kTargets[] = {
        {"bright", [](const ToolRecords& r) { return r.cmm.bright; }},
        {"cont", [](const ToolRecords& r) { return r.cmm.cont; }},
        {"satu", [](const ToolRecords& r) { return r.cmm.satu; }},
        {"r_st", [](const ToolRecords& r) { return r.cmm.r_st; }},
        {"g_st", [](const ToolRecords& r) { return r.cmm.g_st; }},
        {"b_st", [](const ToolRecords& r) { return r.cmm.b_st; }},
        {"cm_sub", [](const ToolRecords& r) { return r.cmm.cm_sub_type; }},
        {"os_cmm_type", [](const ToolRecords& r) { return r.cmm.os_cmm_type; }},
        {"intent", [](const ToolRecords& r) { return r.ip.intent; }},
        {"intent2", [](const ToolRecords& r) { return r.ip.intent2; }},
        {"ht_type", [](const ToolRecords& r) { return r.ht.ht_type; }},
        {"ht_sub", [](const ToolRecords& r) { return r.ht.ht_sub_type; }},
        {"h_resolution", [](const ToolRecords& r) { return r.ht.h_res; }},
        {"v_resolution", [](const ToolRecords& r) { return r.ht.v_res; }},
        {"h_conversion", [](const ToolRecords& r) { return r.ht.h_conversion; }},
        {"v_conv", [](const ToolRecords& r) { return r.ht.v_conversion; }},
        {"h_size_max", [](const ToolRecords& r) { return r.ht.h_size_max; }},
        {"ink_t", [](const ToolRecords& r) { return r.ip.ink_t; }},
        {"disp_tbl", [](const ToolRecords& r) { return r.ip.disp_tbl; }},
        {"mw", [](const ToolRecords& r) { return r.ip.mw_mode; }},
        {"count_dot_mode", [](const ToolRecords& r) { return r.ip.count_dot_mode; }},
        {"countdot2", [](const ToolRecords& r) { return r.ip.countdot2; }},
        {"spc_chk", [](const ToolRecords& r) { return r.ip.spc_chk; }},
        {"cntd_fout", [](const ToolRecords& r) { return r.ip.count_dot_file_out; }},
        {"ht_repeat_num", [](const ToolRecords& r) { return r.ip.ht_repeat_num; }},
        {"img_buf", [](const ToolRecords& r) { return r.ip.org_image_buff; }},
        {"dmmy_exec", [](const ToolRecords& r) { return r.ip.dmmy_exec; }},
    };
    // clang-format on
    const ToolRecords defaults;
    // Tries every keyword of the list against every field of the list, so two keywords with
    // swapped targets or a number stored in a second place are noticed.
    for (const Target& given : kTargets) {
        SCOPED_TRACE(given.keyword);
        // Each round starts from fresh records; values left by an earlier keyword would otherwise
        // look like stray writes.
        Applied a = Apply({given.keyword, "-4321"});
        ASSERT_EQ(a.result, 1);
        for (const Target& other : kTargets) {
            // The addresses are compared, not the names, to find the row under test. That field
            // must hold -4321 and the others their defaults, taken from a record to which nothing
            // was applied.
            EXPECT_EQ(other.field(a.r), &other == &given ? -4321 : other.field(defaults))
                << other.keyword;
        }
    }
    for (const char* keyword : {"command_line", "smbcolor"}) {
        Applied a = Apply({keyword, "77"});
        ASSERT_EQ(a.result, 1) << keyword;
        // cmm and ht are compared byte by byte as a whole. This would not do for ip, which
        // contains strings and the raw value table, and that table is meant to change here.
        EXPECT_EQ(std::memcmp(&a.r.cmm, &defaults.cmm, sizeof defaults.cmm), 0) << keyword;
        EXPECT_EQ(std::memcmp(&a.r.ht, &defaults.ht, sizeof defaults.ht), 0) << keyword;
        // The value is still kept as text under the id of the keyword and can be read back as a
        // number.
        EXPECT_EQ(HtGetParaInt(a.r.ip, FindKeyword(keyword)), 77) << keyword;
    }
}

// A tone curve file: its bytes start the tone table; an empty, missing or too large file is
// refused with its message.
TEST(Ht2ParaTest, TunaRgbFile) {
    hl::test::ScratchDir dir;
    const std::vector<uint8_t> curve = {9, 8, 7};
    hl::test::WriteFileBytes(dir / "t.bin", curve);
    Applied a = Apply({"tuna_rgb", (dir / "t.bin").string()});
    EXPECT_EQ(a.result, 1);
    EXPECT_EQ(a.r.ip.tone_kind, 1);
    // Three bytes in the file fill the first three entries, and the kind is set to 1 as for
    // "rgb:". The check does not look at the rest of the table.
    EXPECT_TRUE(std::equal(curve.begin(), curve.end(), a.r.ip.tone_table.begin()));
    // 1025 bytes are too many. This case has a message of its own, while an empty and a missing
    // file share the "can not read" text.
    hl::test::WriteFileBytes(dir / "big.bin", std::vector<uint8_t>(1025, 1));
    hl::test::WriteFileBytes(dir / "empty.bin", {});
    for (const char* name : {"big.bin", "empty.bin", "missing.bin"}) {
        const std::string path = (dir / name).string();
        // Capture starts anew for each name, so that one message is compared and not the sum of
        // several.
        testing::internal::CaptureStderr();
        EXPECT_EQ(Apply({"tuna_rgb", path}).result, -1) << name;
        const std::string wanted = std::string(name) == "big.bin"
                                       ? "Error!! tuna_rgb file '" + path + "'は大きすぎます。.\n"
                                       : "Error!! tuna_rgb file '" + path + "' can not read.\n";
        EXPECT_EQ(testing::internal::GetCapturedStderr(), wanted) << name;
    }
}

// Every refusal prints its own message on the standard error stream, with the value text or the
// number where it has one (a bad "mwt_tiff_cnv" is reported and the pairs go on).
struct Refusal {
    std::string keyword;
    std::string value;
    std::string message;
    // Rows that leave this out expect -1. The "mwt_tiff_cnv" row sets it to 1, because there the
    // message is printed and parsing still succeeds.
    int32_t result = -1;
};

class Refusals : public ::testing::TestWithParam<Refusal> {};

// The whole captured text is compared, so a missing or added line end counts as a difference. Some
// messages have none, such as the one for v_size, and "ink_2" with "1;2" is refused with no text
// at all.
TEST_P(Refusals, PrintTheirMessage) {
    const Refusal& r = GetParam();
    // Has to come before Apply, which does the printing; GetCapturedStderr then ends the capture
    // and returns the text.
    testing::internal::CaptureStderr();
    const int32_t result = Apply({r.keyword, r.value}).result;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), r.message);
    EXPECT_EQ(result, r.result);
}

// One character longer than the 1023 that "out" accepts. It must stay defined above kRefusals:
// objects at namespace scope in one file are initialised in order, and the rows copy this string
// while their table is built.
const std::string kLongPath(1024, 'p');

// clang-format off
const Refusal kRefusals[] = {
    {"nonsense", "1", "parameter error 'nonsense'\n"},
    {"media", "PL", "Error!! media parameter 'PL' error\n"},
    {"bk_ink", "30", "Error!! BlackInk  == 30 != (- or 0 or 25 or 50)\n"},
    {"input_cmyk", "5", "Error !! input_cmyk == 5! (0 <= data <= 4) \n"},
    {"o_type", "MONO", "Error!! output_type parameter 'MONO' error\n"},
    {"res", "x", "expand parameter 'x' error\n"},
    {"v_size", "3", "wrong v_size(_max) '3'. v_size must be 1 or 2."},
    {"out_bit_ofs", "8", "output_bit_offset == 8  not 0 <= out_bit_offset <= 7\n"},
    {"expand", "2y", "expand parameter '2y' error\n"},
    {"expand", "3x0", "Error expand == 0\n"},
    {"x_ex", "0", "Error x_expand == 0\n"},
    {"y_ex", "a", "Error y_expand == 0\n"},
    {"dpi_cnv", "NO", "Error!!  res_cnv == NO\n"},
    {"ink_1", "x", "ink_1 parameter 'x' error\n"},
    {"ink_1", "0", "Error: ink_1の値は0より大かつ100以下でなければなりません。 '0'はエラーです。\n"},
    {"ink_1", "1,2,3", "ink_1 parameter '1,2,3' parameter count error\n"},
    {"ink_2", "1,2", "ink_2 parameter '1,2' parameter count error\n"},
    {"ink_2", "1,2,3,4", "ink_2 parameter '1,2,3,4' parameter count error\n"},
    {"ink_2", "1;2", ""},
    {"left", "x", "'Left Margein' paramater error. 'x'\n"},
    {"top", "+5", "'Top Margein' paramater error. '+5'\n"},
    {"margin", "3", "margin paramater error. '3'\n"},
    {"micro", "x", "microdot parameter 'x' error\n"},
    {"ov_mode", "1", "Error:'overlap_mode' is not support. \nPlease use 'mw_type'\n"},
    {"bi_d", "2", "bi_d parameter '2' error\n"},
    {"p_path", "+2", "+2 PaperPath is not Numeric\n"},
    {"p_path", "0", "PaperPath(0) is not ASF, HAND, ROLL\n"},
    {"extension_param", "+25", "+25 ExtensionParam is not Numeric\n"},
    {"out", kLongPath, "parameter '" + kLongPath + "' is too long\n"},
    {"cntdt2out", kLongPath, "parameter '" + kLongPath + "' is too long\n"},
    {"parafile", kLongPath, "parameter '" + kLongPath + "' is too long\n"},
    {"mfnlog", kLongPath, "parameter '" + kLongPath + "' is too long\n"},
    {"gradmender_data", kLongPath, "parameter '" + kLongPath + "' is too long\n"},
    {"rc_dir", kLongPath, "parameter '" + kLongPath + "' is too long\n"},
    {"rc_fname", kLongPath, "parameter '" + kLongPath + "' is too long\n"},
    {"rc_ext", "abcdefghij", "parameter 'abcdefghij' is too long\n"},
    {"f_module", "3", "f_module == 3  not 0 <= f_module <= 2\n"},
    {"dbl_gamma", "flat", "Error!! dbl_gamma 'flat' not support this ht2\nHT_ED_CHECK not defined\n"},
    {"dbl_gamma", "FLAT", "Error!! dbl_gamma : 'FLAT'. not normal or flat\n"},
    {"cnv46", "123", "123 length != 6\n"},
    {"cnv46", "012345", "cnv46のパラメータエラー '012345'の中に'0'-'4'以外の文字'5'があります。\n"},
    {"cnv4n", "19", "cnv46のパラメータエラー '19'の中に'0'-'8'以外の文字'9'があります。\n"},
    {"cnv4n", "12345678123456781", "cnv4n に指定できる値は16文字までです。 '12345678123456781'は17文字あります。"},
    {"ink_id", "cmy:256", "Error!! 'ink_id' parameger : 'cmy:256'.\n"},
    {"ink_id", "rgb:1", "Error!! 'ink_id' parameger : 'rgb:1'.\n"},
    {"gamma", "x", "Error gamma = 'x'\n"},
    {"tone_curve", "rgb:1", "Error!! ink_id ... 'rgb:1'\n"},
    {"custom_lut", "JP", "Error: custom_lut paramator error 'JP' "},
    {"memerr", "x", "Error!! memerr ... 'x'\n"},
    {"output_bit", "5", "Error!! output_bit_per_color paramator error. parameter == 5\n  1 <= output_bit_per_color <= 4\n"},
    {"vdotrate", "2-4-0", "Error: vdotrate error 重量は小-中-大の順である必要があります。\n  > '2-4-0'\n"},
    {"vdotrate", "0-0-0", "Error: vdotrate error 重量0のデータは扱えません。\n  > '0-0-0'\n"},
    {"vdotrate", "x", "Error vdotrate paramater error. 'x'\n"},
    {"s_rc", "bad", "Error: 's_rc' paramater error. 'bad'\n"},
    {"edge", "x", "Error edge = 'x'\n"},
    {"iw_id", "1,256", "Error iw_id = '1,256'\n"},
    {"clear_off", "2", "Error clear_off = '2'\n"},
    {"border_info", "ff:in:1,2,3,4", "Error border_info = 'ff:in:1,2,3,4'\n"},
    {"border_info", "ff:mm:1,2,3", "Error border_info = 'ff:mm:1,2,3'\n"},
    {"ht_ht_type_x", "x", "Error ht_ht_type_x = 'x'\n"},
    {"mwt_tiff_cnv", "1;2", "Error mwt_tiff_out = '1;2'\n", 1},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Keywords, Refusals, ::testing::ValuesIn(kRefusals));

// Looks up each keyword by its text and expects the id of its own row. A keyword listed twice with
// different ids would fail, since one lookup cannot return both.
TEST(Ht2ParaTest, EveryKeywordOfTheTableResolvesToItsId) {
    std::size_t entries = 0;
    for (const Ht2ParaEntry& e : Ht2Para) {
        // The row with the id end closes the table and is not a keyword.
        if (e.id == Ht2ParaEN::end) {
            break;
        }
        ++entries;
        EXPECT_EQ(FindKeyword(e.keyword), e.id) << e.keyword;
    }
    EXPECT_EQ(Ht2Para.back().id, Ht2ParaEN::end);
    // The loop stops at the first end row. If the count plus that row equals the table size, no
    // end row in the middle hides keywords behind it.
    EXPECT_EQ(entries + 1, Ht2Para.size());
    // Every id has at least one keyword.
    for (int32_t id = 0; id < kParaIdCount; ++id) {
        // Ids are used as plain numbers from 0 to kParaIdCount - 1. An id without a row could not
        // be set from any source, so a new id needs its keyword too.
        EXPECT_TRUE(std::any_of(Ht2Para.begin(), Ht2Para.end(), [&](const Ht2ParaEntry& e) {
            return static_cast<int32_t>(e.id) == id;
        })) << id;
    }
}

// Holds the smaller table to the full one: same ids for the same words, and two keywords left out.
TEST(Ht2ParaTest, TheB2TableIsTheB1TableWithoutPaperPathAndExtension) {
    std::size_t entries = 0;
    // One flag per id, so several aliases of an id count once when the flags are added up below.
    std::vector<bool> ids(kParaIdCount, false);
    for (const Ht2ParaEntry& e : Ht2ParaB2) {
        if (e.id == Ht2ParaEN::end) {
            break;
        }
        ++entries;
        ids[std::size_t(e.id)] = true;
        EXPECT_EQ(FindKeyword(e.keyword, Ht2ParaB2), e.id) << e.keyword;
        // Without a second argument the lookup uses the full table. Equal ids in both mean that no
        // keyword changes its meaning between the tables.
        EXPECT_EQ(FindKeyword(e.keyword), e.id) << e.keyword;
    }
    // 105 keywords lead to 83 different ids, so 22 rows are aliases. A keyword added to the B2
    // table changes this count, and the next one too when it brings a new id.
    EXPECT_EQ(entries, 105u);
    EXPECT_EQ(entries + 1, Ht2ParaB2.size());
    EXPECT_EQ(std::count(ids.begin(), ids.end(), true), 83);
    EXPECT_FALSE(ids[std::size_t(Ht2ParaEN::p_path)]);
    EXPECT_FALSE(ids[std::size_t(Ht2ParaEN::extension_param)]);
    for (const char* keyword : {"p_path", "EXTENSION_PARAM"}) {
        ::testing::internal::CaptureStderr();
        // A left-out keyword is treated like any unknown word. The message repeats it as typed, so
        // the upper-case one comes back in upper case.
        EXPECT_EQ(Apply({keyword, "3"}, Ht2ParaB2).result, -1);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  "parameter error '" + std::string(keyword) + "'\n");
    }
}

// Runs the rows of both case tables again with the B2 table and expects the same results and
// fields, so a changed grammar cannot differ between the tables unnoticed.
TEST(Ht2ParaTest, EveryGrammarReadsTheSameThroughTheB2Table) {
    for (const std::span<const Case> cases : {std::span<const Case>(kCases), std::span<const Case>(kMoreCases)}) {
        for (const Case& c : cases) {
            // Rows that use one of the two left-out keywords would be refused here for that reason
            // alone, so they are passed over.
            if (std::any_of(c.words.begin(), c.words.end(), [](const std::string& w) {
                    return w == "p_path" || w == "extension_param";
                })) {
                continue;
            }
            // All rows run inside one test, so the trace is what names the failing row.
            SCOPED_TRACE(c.name);
            ::testing::internal::CaptureStderr();
            // Refused rows print their messages. These are caught and dropped here, since the
            // Refusals tests compare the texts.
            Applied a = Apply(c.words, Ht2ParaB2);
            ::testing::internal::GetCapturedStderr();
            EXPECT_EQ(a.result, c.result);
            if (c.check) {
                c.check(a.r);
            }
        }
    }
}

TEST(Ht2ParaTest, RawValueTable) {
    HtInternalParamST ip;
    // This record has not been through ParaInit.
    EXPECT_EQ(HtGetParaInt(ip, Ht2ParaEN::gamma), -1); // no table
    Applied a = Apply({"intent", "abc", "gamma", "180"});
    // The text "abc" was given but holds no number, so it reads as 0. That keeps it apart from a
    // keyword that was never given, which reads as -1.
    EXPECT_EQ(HtGetParaInt(a.r.ip, Ht2ParaEN::intent), 0);
    EXPECT_EQ(HtGetParaInt(a.r.ip, Ht2ParaEN::gamma), 180);
    EXPECT_EQ(HtGetParaInt(a.r.ip, Ht2ParaEN::bright), -1); // never given
    ParaDelete(a.r.ip);
    // After ParaDelete the texts are gone and a lookup answers null, so a caller must test the
    // pointer before using it.
    EXPECT_EQ(HtGetParaStr(a.r.ip, Ht2ParaEN::gamma), nullptr);
}

// Words of a parameter file.
std::vector<std::string> FileWords(const std::string& text, int32_t* lastLine = nullptr) {
    hl::test::ScratchDir dir;
    hl::test::WriteFileText(dir / "p.txt", text);
    std::FILE* f = std::fopen((dir / "p.txt").c_str(), "r");
    ParaFileCL source(f);
    std::vector<std::string> words;
    // A null pointer marks the end of the file. Each word is copied into a string at once, so the
    // list does not depend on what the next call does with the source's own buffer.
    while (const char* w = source.NextWord()) {
        words.emplace_back(w);
    }
    // Asked after the last word, so the number tells how far the source has read through the file.
    if (lastLine) {
        *lastLine = source.Line();
    }
    // The stream was opened here and is closed here, after the last use of the source that reads
    // from it.
    std::fclose(f);
    return words;
}

// Covers how a file is cut into words: keyword and value alternate, and after a value the rest of
// its line is ignored.
TEST(ParaFileTest, Grammar) {
    using W = std::vector<std::string>;
    EXPECT_EQ(FileWords("h_res 360 ; a comment\n"), (W{"h_res", "360"}));
    // The 720 after the value is skipped. If it were returned, it would be taken as the next
    // keyword and shift all later pairs by one.
    EXPECT_EQ(FileWords("h_res 360 720\nv_res 720\n"), (W{"h_res", "360", "v_res", "720"}));
    // The value may stand on the line after its keyword. Inside quotes, blanks and semicolons
    // belong to the value; the word behind the closing quote is ignored.
    EXPECT_EQ(FileWords("; only a comment\nout\n\"a b;c\" trailing\n"), (W{"out", "a b;c"}));
    EXPECT_EQ(FileWords("out 'x y' ignored\n"), (W{"out", "x y"}));
    // A semicolon ends an unquoted word even without a blank before it, and the last line needs no
    // line end.
    EXPECT_EQ(FileWords("out a;comment\nv_res 1"), (W{"out", "a", "v_res", "1"}));
    EXPECT_EQ(FileWords("   \n\t\n"), W{});
    const std::string longWord(300, 'w');
    const W cut = FileWords("out " + longWord + "\n");
    ASSERT_EQ(cut.size(), 2u);
    // A word from a file is cut at 255 characters without an error. The argument vector lets 1023
    // through for the same keyword, so a long path can work there and arrive shortened from a
    // file.
    EXPECT_EQ(cut[1], std::string(255, 'w'));
    int32_t line = 0;
    FileWords("a 1\nb 2\nc\n", &line);
    // Counting starts at 1 and goes up with each line end read: three line ends give 4, one more
    // than the last line with text.
    EXPECT_EQ(line, 4);
}

// The number reported after a failure is where the source stands, which can be one past the line
// with the bad value.
TEST(ParaFileTest, ErrorReportsTheLine) {
    hl::test::ScratchDir dir;
    hl::test::WriteFileText(dir / "p.txt", "h_res 360\n\nmedia PL\n");
    std::FILE* f = std::fopen((dir / "p.txt").c_str(), "r");
    ParaFileCL source(f);
    ToolRecords r;
    ParaInit(r.ip);
    EXPECT_EQ(ChgPara(source, r.cmm, r.ht, r.ip), -1);
    EXPECT_EQ(source.Line(), 4); // the value ended with its line end
    // The pair before the error stays in force, as with the argument vector.
    EXPECT_EQ(r.ht.h_res, 360);
    std::fclose(f);
}

TEST(Ht2ParaTest, NumberListReader) {
    int32_t values[2] = {};
    int32_t count = 0;
    const char* text = "12x34";
    // The result points at the first character not used, here the end of the text. Each character
    // of the second argument is a separator, so "x" splits the numbers as well as a comma.
    EXPECT_EQ(get_para_num_vr(text, ",x", 2, &count, values), text + 5);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(values[1], 34);
    text = "1,2,3";
    EXPECT_EQ(get_para_num_vr(text, ",", 2, &count, values), text + 5);
    // The third number is counted although there is room for two. A caller has to compare the
    // count with its array size before it reads the values, and can tell too many numbers from the
    // right amount.
    EXPECT_EQ(count, 3);
    // Two separators in a row leave an empty number, which makes the whole list invalid and gives
    // null.
    EXPECT_EQ(get_para_num_vr("1,,2", ",", 2, &count, values), nullptr);
    text = "7y";
    // Reading stops at the "y" and the pointer shows the leftover. This is no failure for the
    // reader itself; the caller decides whether the text must end there.
    EXPECT_EQ(get_para_num_vr(text, ",", 2, &count, values), text + 1);
    EXPECT_EQ(count, 1);
}

// The result is a class and not a yes or no: 3 for digits without a sign, 1 with a plus, 2 with a
// minus and 0 for anything else.
TEST(Ht2ParaTest, NumberClasses) {
    EXPECT_EQ(NumStrQ(" 12 "), 3);
    EXPECT_EQ(NumStrQ("+3"), 1);
    EXPECT_EQ(NumStrQ("-3"), 2);
    // A lone dash falls in the same class as a negative number, so class 2 does not promise a
    // digit. Where "-" has a meaning of its own, it has to be told apart by other means.
    EXPECT_EQ(NumStrQ("-"), 2);
    EXPECT_EQ(NumStrQ(""), 0);
    // Blanks are accepted around a number, as in the first check, but not inside it.
    EXPECT_EQ(NumStrQ("1 2"), 0);
    EXPECT_EQ(NumStrQ("1a"), 0);
}

} // namespace
} // namespace hl::genB
