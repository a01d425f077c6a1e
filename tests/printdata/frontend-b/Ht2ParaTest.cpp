/*
 * Feeds keyword and value words to ChgPara and checks its return code and the records it fills.
 * The words reach it from an argument vector (ParaArCL) or from an open parameter file
 * (ParaFileCL). The keyword cases are rows of one table; Apply runs a row on new records, so no
 * case sees what another one set. Separate tests cover the keyword table itself, the raw text kept
 * beside the typed fields, the grammar of parameter files and the two number readers. Both users
 * of ChgPara call ParaInit on the record first.
 */
#include "frontend-b/tool/Ht2Para.h"

#include "support/TestSupport.h"

#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace hl::genB {
namespace {

// Applies the words as one argument-vector source to fresh records.
struct Applied {
    // What ChgPara returned: the cases expect 1 when the words were taken and -1 when one was
    // refused.
    int32_t result;
    ToolRecords r;
};

// Takes the words by value because the argument vector needs writable char pointers. The strings
// die on return while the records live on, so a check that reads text back through HtGetParaStr
// needs the record to hold its own copy.
Applied Apply(std::vector<std::string> words) {
    Applied a;
    std::vector<char*> argv;
    // By reference: the pointers must lead into the strings of the parameter itself. A loop copy
    // would be gone after its turn and leave them dangling.
    for (std::string& w : words) {
        argv.push_back(w.data());
    }
    // The source is given no word count, so this null pointer is what marks the end of the vector.
    argv.push_back(nullptr);
    // Has to come before ChgPara, which fills the record set up here.
    ParaInit(a.r.ip);
    ParaArCL source(argv.data());
    a.result = ChgPara(source, a.r.cmm, a.r.ht, a.r.ip);
    return a;
}

struct Case {
    // Becomes the suffix of the test name, so it must be unique in the table and hold only
    // characters GoogleTest accepts there.
    const char* name;
    std::vector<std::string> words;
    int32_t result;
    // Null when the return code says enough. It also runs after a refusal, since words read before
    // the refused one stay applied: KeywordWithoutValue returns -1 yet finds h_res at 360.
    std::function<void(const ToolRecords&)> check;
};

class ChgParaCases : public ::testing::TestWithParam<Case> {};

TEST_P(ChgParaCases, Applies) {
    const Case& c = GetParam();
    Applied a = Apply(c.words);
    EXPECT_EQ(a.result, c.result);
    // Calling an empty std::function would throw, so rows with nullptr stop at the return code.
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
         // A repeated keyword overwrites both the typed field and the raw text, so the two cannot
         // disagree.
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
         // Four limits and the single value exclude each other: a list fills ink_limits and leaves
         // ink_1 at -1, while a single 80 sets ink_1 and leaves the limits at -1.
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
         // The weights are scaled by the 4: 1/4 gives 0.25 for small and 2/4 gives 0.5 for medium.
         EXPECT_EQ(r.ip.vdot_flag, 1);
         EXPECT_DOUBLE_EQ(r.ip.vdot_small, 0.25);
         EXPECT_DOUBLE_EQ(r.ip.vdot_medium, 0.5);
     }},
    {"VdotratePair", {"vdotrate", "0.5,0.25"}, 1,
     [](const ToolRecords& r) {
         // With a comma the order is medium, then small, the reverse of the dash form above, and
         // the numbers are taken unscaled.
         EXPECT_DOUBLE_EQ(r.ip.vdot_medium, 0.5);
         EXPECT_DOUBLE_EQ(r.ip.vdot_small, 0.25);
     }},
    {"VdotrateDash", {"vdotrate", "-"}, 1, [](const ToolRecords& r) { EXPECT_EQ(r.ip.vdot_flag, 0); }},
    {"Cnv4nDashKeepsMap", {"cnv4n", "15263478", "cnv4n", "-"}, 1,
     [](const ToolRecords& r) {
         // The dash sets the length to 0 but does not wipe the map: index 1 still holds the 5 of
         // 15263478.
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
         // The colon splits the value into first and second margin, and top_pair records that both
         // were given.
         EXPECT_EQ(r.ip.top_pair, 1);
         EXPECT_EQ(r.ip.top_margin, 10);
         EXPECT_EQ(r.ip.top_second, 20);
     }},
    {"OverlapModeRefused", {"overlap", "1"}, -1, nullptr},
    {"DblGammaFlat", {"dbl_gamma", "flat"}, -1, nullptr},
    {"InkId", {"ink_id", "cmy:1,2:3"}, 1,
     [](const ToolRecords& r) {
         // Colons separate groups and commas the ids within one. Here {1, 2} and {3} each get the
         // same four leading bytes and a closing 0xFE, and a single 0xFF ends the whole list.
         const std::vector<uint8_t> expected = {'C', 'W', ':', 1, 1, 2, 0xFE,
                                                'C', 'W', ':', 1, 3, 0xFE, 0xFF};
         EXPECT_EQ(r.ip.ink_id_flag, 1);
         // Compares the 14 expected bytes only; what follows them in ink_id_data is not looked at.
         EXPECT_TRUE(std::equal(expected.begin(), expected.end(), r.ip.ink_id_data.begin()));
     }},
    {"InkIdTooLarge", {"ink_id", "cmy:256"}, -1, nullptr},
    {"IwIdNine", {"iw_id", "1,2,3,4,5,6,7,8,9"}, -1, nullptr},
    {"MwtTiffCnvBadKeepsGoing", {"mwt_tiff_cnv", "1;2", "h_res", "360"}, 1,
     [](const ToolRecords& r) { EXPECT_EQ(r.ip.mwt_count, -3); EXPECT_EQ(r.ht.h_res, 360); }},
    {"BorderInfo", {"border_info", "ff:pix:1,2,3,4"}, 1,
     [](const ToolRecords& r) {
         // The first part is read as hexadecimal, so ff becomes 255.
         EXPECT_EQ(r.ip.border_value, 255);
         EXPECT_EQ(r.ip.border_unit, 1);
         EXPECT_EQ(r.ip.border[3], 4);
     }},
    {"OutputBits", {"output_bit", "2"}, 1,
     [](const ToolRecords& r) { EXPECT_EQ(r.ht.output_bits, 2); EXPECT_EQ(r.ip.output_bits, 2); }},
    {"CalibrationPresentAndAbsent", {"gradmender_data", "/r.clb", "smb_calib", "-"}, 1,
     [](const ToolRecords& r) {
         // A path marks the calibration as present and is kept; the dash given for smb_calib
         // leaves present at 0.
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

// Aliases may share an id, but a keyword listed twice with different ids fails here, because
// FindKeyword can return just one of them.
TEST(Ht2ParaTest, EveryKeywordOfTheTableResolvesToItsId) {
    std::size_t entries = 0;
    for (const Ht2ParaEntry& e : Ht2Para) {
        if (e.id == Ht2ParaEN::end) {
            break;
        }
        ++entries;
        EXPECT_EQ(FindKeyword(e.keyword), e.id) << e.keyword;
    }
    EXPECT_EQ(Ht2Para.back().id, Ht2ParaEN::end);
    // Holds only if the first end entry is also the last. An end entry in the middle would stop
    // the loop early and leave the keywords behind it unchecked.
    EXPECT_EQ(entries + 1, Ht2Para.size());
    // Every id has at least one keyword.
    for (int32_t id = 0; id < kParaIdCount; ++id) {
        // Relies on the ids running from 0 to kParaIdCount - 1 without gaps, so a new id needs a
        // table row too.
        EXPECT_TRUE(std::any_of(Ht2Para.begin(), Ht2Para.end(), [&](const Ht2ParaEntry& e) {
            return static_cast<int32_t>(e.id) == id;
        })) << id;
    }
}

TEST(Ht2ParaTest, RawValueTable) {
    HtInternalParamST ip;
    EXPECT_EQ(HtGetParaInt(ip, Ht2ParaEN::gamma), -1); // no table
    Applied a = Apply({"intent", "abc", "gamma", "180"});
    // Text that is no number reads as 0, whereas a keyword never given reads as -1.
    EXPECT_EQ(HtGetParaInt(a.r.ip, Ht2ParaEN::intent), 0);
    EXPECT_EQ(HtGetParaInt(a.r.ip, Ht2ParaEN::gamma), 180);
    EXPECT_EQ(HtGetParaInt(a.r.ip, Ht2ParaEN::bright), -1); // never given
    // After this the raw values are gone and a lookup yields null, even for gamma, which was 180
    // before.
    ParaDelete(a.r.ip);
    EXPECT_EQ(HtGetParaStr(a.r.ip, Ht2ParaEN::gamma), nullptr);
}

// Words of a parameter file.
std::vector<std::string> FileWords(const std::string& text, int32_t* lastLine = nullptr) {
    hl::test::ScratchDir dir;
    hl::test::WriteFileText(dir / "p.txt", text);
    std::FILE* f = std::fopen((dir / "p.txt").c_str(), "r");
    ParaFileCL source(f);
    std::vector<std::string> words;
    // Each word is copied at once, so nothing depends on how long the returned pointer stays
    // valid.
    while (const char* w = source.NextWord()) {
        words.emplace_back(w);
    }
    if (lastLine) {
        *lastLine = source.Line();
    }
    // The file was opened here, so it is closed here, after the last use of source.
    std::fclose(f);
    return words;
}

TEST(ParaFileTest, Grammar) {
    using W = std::vector<std::string>;
    EXPECT_EQ(FileWords("h_res 360 ; a comment\n"), (W{"h_res", "360"}));
    // A line gives one keyword and one value: the 720 after 360 is dropped instead of being taken
    // as the next keyword.
    EXPECT_EQ(FileWords("h_res 360 720\nv_res 720\n"), (W{"h_res", "360", "v_res", "720"}));
    // The value may stand on a later line than its keyword, and inside quotes a semicolon is text,
    // not the start of a comment.
    EXPECT_EQ(FileWords("; only a comment\nout\n\"a b;c\" trailing\n"), (W{"out", "a b;c"}));
    EXPECT_EQ(FileWords("out 'x y' ignored\n"), (W{"out", "x y"}));
    // A semicolon ends an unquoted word even without a blank before it, and the last line needs no
    // line end.
    EXPECT_EQ(FileWords("out a;comment\nv_res 1"), (W{"out", "a", "v_res", "1"}));
    EXPECT_EQ(FileWords("   \n\t\n"), W{});
    const std::string longWord(300, 'w');
    const W cut = FileWords("out " + longWord + "\n");
    // Stops the test here on a wrong count, since the next check indexes the second word.
    ASSERT_EQ(cut.size(), 2u);
    // An overlong word is cut to 255 characters; the other 45 do not come back as a further word.
    EXPECT_EQ(cut[1], std::string(255, 'w'));
    int32_t line = 0;
    FileWords("a 1\nb 2\nc\n", &line);
    // Counting starts at 1 and goes up with each line end read, so three line ends give 4.
    EXPECT_EQ(line, 4);
}

TEST(ParaFileTest, ErrorReportsTheLine) {
    hl::test::ScratchDir dir;
    hl::test::WriteFileText(dir / "p.txt", "h_res 360\n\nmedia PL\n");
    std::FILE* f = std::fopen((dir / "p.txt").c_str(), "r");
    ParaFileCL source(f);
    ToolRecords r;
    ParaInit(r.ip);
    EXPECT_EQ(ChgPara(source, r.cmm, r.ht, r.ip), -1);
    EXPECT_EQ(source.Line(), 4); // the value ended with its line end
    EXPECT_EQ(r.ht.h_res, 360);
    std::fclose(f);
}

// The reader returns where it stopped, and the checks compare that pointer, not the text behind
// it, which is why they keep text in a variable.
TEST(Ht2ParaTest, NumberListReader) {
    int32_t values[2] = {};
    int32_t count = 0;
    const char* text = "12x34";
    EXPECT_EQ(get_para_num_vr(text, ",x", 2, &count, values), text + 5);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(values[1], 34);
    text = "1,2,3";
    EXPECT_EQ(get_para_num_vr(text, ",", 2, &count, values), text + 5);
    // The count goes past the limit of 2 although the array has just two places, which lets a
    // caller notice surplus numbers.
    EXPECT_EQ(count, 3);
    // An empty field between two separators is an error, reported as null.
    EXPECT_EQ(get_para_num_vr("1,,2", ",", 2, &count, values), nullptr);
    text = "7y";
    // An unknown character ends the list without an error: the result points at the y, and the
    // caller decides about the leftover.
    EXPECT_EQ(get_para_num_vr(text, ",", 2, &count, values), text + 1);
    EXPECT_EQ(count, 1);
}

// Classes are 3 for plain digits, 1 for a plus sign, 2 for a minus sign and 0 for anything else
// tried here. Blanks around the number are ignored, blanks inside it are not. A lone dash is also
// class 2, so that class does not prove there are digits.
TEST(Ht2ParaTest, NumberClasses) {
    EXPECT_EQ(NumStrQ(" 12 "), 3);
    EXPECT_EQ(NumStrQ("+3"), 1);
    EXPECT_EQ(NumStrQ("-3"), 2);
    EXPECT_EQ(NumStrQ("-"), 2);
    EXPECT_EQ(NumStrQ(""), 0);
    EXPECT_EQ(NumStrQ("1 2"), 0);
    EXPECT_EQ(NumStrQ("1a"), 0);
}

} // namespace
} // namespace hl::genB
