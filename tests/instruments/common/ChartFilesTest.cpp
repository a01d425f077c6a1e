// The chart description readers: complete files, the "ERR" detail flags of faulty ones, the
// decoding of file bytes and the strip reader's target-ID text.

#include "instruments/common/ChartFiles.h"

#include "ChartFileTexts.h"
#include "foundation/StringUtil.h"
#include "instruments/common/InstrumentCodes.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace hl::instr {
namespace {

using test::CrLf;
using test::TargetParts;

// Shared by the target tests as the accepted instrument names; the file wrapper test passes its
// address, since that function takes a pointer.
const StringList kDTP20 = {"DTP20"};

// Reduces a dictionary to one number by way of DescriptionError and ErrValue, so a test can
// compare flags and result codes alike, with 0 for a complete file.
int32_t Err(const Value& dic) {
    return ErrValue(DescriptionError(dic));
}

TEST(DescriptionResult, ErrReadsAsACodeOrAsDetailFlags) {
    struct Case {
        const char* name;
        Value err; // null: no "ERR"
        InstrumentCode code;
        int32_t detail;
    };
    // One "ERR" number carries two kinds of value. Detail flags come out as kInstrChartFault with
    // the flags kept in detail, while a known result code becomes its own instrument code with
    // detail 0. A number that is neither, such as -3, reads as an internal error, and an absent or
    // non-numeric entry as a parameter error.
    const Case cases[] = {
        {"complete", Value(0), kInstrOk, 0},
        {"detail flags", Value(kErrData | kErrInkType), kInstrChartFault, kErrData | kErrInkType},
        {"result code", Value(kMRDNoInstrument), kInstrNoInstrument, 0},
        {"no such result", Value(-3), kInstrInternal, 0},
        {"no ERR", Value(), kInstrParameter, 0},
        {"ERR not a number", Value("0"), kInstrParameter, 0},
    };
    for (const Case& c : cases) {
        Value dic = Value::dictionary();
        // A null err leaves the key out altogether, which is a different case from storing a null
        // under "ERR".
        if (!c.err.isNull()) {
            dic["ERR"] = c.err;
        }
        const DescriptionResult r = DescriptionError(dic);
        // Both sides go through ToMRDResult, so what is compared is the result each code maps to.
        EXPECT_EQ(ToMRDResult(r.code), ToMRDResult(c.code)) << c.name;
        EXPECT_EQ(r.detail, c.detail) << c.name;
        EXPECT_EQ(r.ok(), c.code == kInstrOk) << c.name;
    }
    // What the readers write reads back as it was written.
    for (const int32_t err : {0, kErrRowLength, kMRDParameter, kMRDNoInstrument}) {
        Value dic = Value::dictionary();
        dic["ERR"] = err;
        EXPECT_EQ(ErrValue(DescriptionError(dic)), err);
    }
}

// Used to show that the data blocks depend on CR LF: with bare line feeds the reader still finds
// the counts and the ink type, but flags both the format and the data.
std::string Bare(std::string text) {
    return ReplaceString(text, 0, "\r\n", "\n");
}

TEST(GradationFile, CompleteFileGivesItsValues) {
    const Value dic = MakeGradationDic(test::GradText(6, 4));
    EXPECT_EQ(Err(dic), 0);
    EXPECT_EQ(dic.find("NUMBER_OF_SETS")->toInt(), 6);
    EXPECT_EQ(dic.find("NUMBER_OF_GRAD")->toInt(), 16);
    EXPECT_EQ(dic.find("INK_TYPE")->toInt(), 1);
    // The file has no line for this value; the 4 matches the INK0 to INK3 fields of the format
    // line.
    EXPECT_EQ(dic.find("NUMBER_OF_INK")->toInt(), 4);
    // Asserted rather than expected, because the next line indexes row 5 and must not run on a
    // shorter list.
    ASSERT_EQ(dic.find("DATA")->size(), 6U);
    // Patch 5 shows ink 5 % 4 = 1 at level 5, so this cell proves that rows and columns are not
    // swapped.
    EXPECT_EQ(dic.find("DATA")->at(5)->at(1)->toText(), "5");
}

TEST(GradationFile, DetailFlags) {
    const std::string good = test::GradText(6, 4);
    struct Case {
        const char* name;
        std::string text;
        int32_t err;
    };
    // Each text is the good one with a single spot changed, or two where the interplay of faults
    // matters. Declaring 7 sets over 6 rows and slipping a blank line in before END_DATA both end
    // in kErrData, so the block must hold exactly the declared rows and nothing else.
    const Case cases[] = {
        // Without NUMBER_OF_GRAD the reader stops: faulty rows are not even looked at.
        {"no grad, faulty rows",
         ReplaceString(ReplaceString(good, 0, "NUMBER_OF_GRAD 16", "NUMBER_OF_GRAD 0"), 0,
                       "0 5 0 0", "0 5"),
         kErrNumberOfGrad},
        {"no grad, no sets",
         ReplaceString(ReplaceString(good, 0, "NUMBER_OF_GRAD 16", "NUMBER_OF_GRAD 0"), 0,
                       "NUMBER_OF_SETS 6", "NUMBER_OF_SET 6"),
         0x180},
        {"no ink type", ReplaceString(good, 0, "INK_TYPE 1", "INK_TYPE 0"), kErrInkType},
        {"one row short", ReplaceString(good, 0, "NUMBER_OF_SETS 6", "NUMBER_OF_SETS 7"), kErrData},
        {"blank line before the end marker",
         ReplaceString(good, 0, "\r\nEND_DATA\r\n", "\r\n\r\nEND_DATA\r\n"), kErrData},
        {"bare line feeds", Bare(good), kErrDataFormat | kErrData},
        {"markers in lower case",
         ReplaceString(ReplaceString(good, 0, "BEGIN_DATA", "begin_data"), 0, "END_DATA",
                       "End_Data"),
         0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Err(MakeGradationDic(c.text)), c.err) << c.name;
    }
    // No text at all gives the same flags as a text lacking both counts. The drawing-object and
    // chart ID readers differ here: they answer kMRDParameter.
    EXPECT_EQ(Err(MakeGradationDic(std::nullopt)), 0x180);
}

TEST(TargetFile, CompleteDTP20FileGivesItsValues) {
    const Value dic = MakeTargetDic(TargetParts().Text(), kDTP20, kDisplayNameDTP20);
    EXPECT_EQ(Err(dic), 0);
    // The file says "NoUV"; the reader stores its own name for that filter, not the word from the
    // file.
    EXPECT_EQ(dic.find("Filter")->toText(), "NoFilter");
    EXPECT_EQ(dic.find("WhiteBase")->toText(), "Abs");
    EXPECT_EQ(dic.find("UserDefine")->toText(), "0123456701");
    EXPECT_EQ(dic.find("Top")->toText(), "1");
    // Counts the eight colour lines, 0 to 7, without the BEGIN_COLOR_ID and END_COLOR_ID markers.
    EXPECT_EQ(dic.find("COLOR_ID")->size(), 8U);
    EXPECT_EQ(dic.find("DATA")->size(), 3U);
}

TEST(TargetFile, MeasurementSourceItems) {
    struct Case {
        const char* source;
        int32_t err;
        const char* filter;
        const char* whiteBase;
    };
    // A null filter or whiteBase means the key must be absent from the result. The faulty rows
    // share 0x800 and add a bit for each bad item: 1 for Illumination, 4 for WhiteBase, 8 for
    // Filter. The last row lacks both ObserverAngle and Filter, and 0x80A is 0x800 + 2 + 8. A
    // missing WhiteBase is no fault and reads as "Abs", whereas a missing Filter is one.
    const Case cases[] = {
        {"Illumination=D50 ObserverAngle=2 WhiteBase=Abs Filter=Unknown", 0, "UV", "Abs"},
        {"Illumination=D50 ObserverAngle=2 WhiteBase=Abs Filter=UVcut", 0, "UV", "Abs"},
        {"Illumination=D50 ObserverAngle=2 WhiteBase=Abs Filter=NoUV", 0, "NoFilter", "Abs"},
        {"Illumination=D50 ObserverAngle=2 Filter=NoUV", 0, "NoFilter", "Abs"},
        {"Illumination=D50 ObserverAngle=2 WhiteBase=Automatic Filter=NoUV", 0, "NoFilter",
         "Automatic"},
        {"Illumination=D50 ObserverAngle=2 WhiteBase=Abs Filter=Abs", 0x808, nullptr, "Abs"},
        {"Illumination=D65 ObserverAngle=2 WhiteBase=Abs Filter=NoUV", 0x801, "NoFilter", "Abs"},
        {"Illumination=D50 ObserverAngle=2 WhiteBase=Paper Filter=NoUV", 0x804, "NoFilter",
         nullptr},
        {"Illumination=D50 WhiteBase=Abs", 0x80A, nullptr, "Abs"},
    };
    for (const Case& c : cases) {
        TargetParts parts;
        parts.source = std::string("MEASUREMENT_SOURCE \"") + c.source + "\"";
        const Value dic = MakeTargetDic(parts.Text(), kDTP20, kDisplayNameDTP20);
        EXPECT_EQ(Err(dic), c.err) << c.source;
        const Value* filter = dic.find("Filter");
        // The dash stands for an absent key on both sides, so a missing item and an unexpected one
        // each show up as a mismatch instead of a null dereference.
        EXPECT_EQ(filter != nullptr ? filter->toText() : "-", c.filter ? c.filter : "-")
            << c.source;
        const Value* white = dic.find("WhiteBase");
        EXPECT_EQ(white != nullptr ? white->toText() : "-", c.whiteBase ? c.whiteBase : "-")
            << c.source;
    }
    TargetParts parts;
    // With the keyword itself misspelt there are no items to judge, so the flag for the whole line
    // is expected alone.
    parts.source = "MEASUREMENT_SOURC \"Illumination=D50\"";
    EXPECT_EQ(Err(MakeTargetDic(parts.Text(), kDTP20, kDisplayNameDTP20)), kErrMeasurementSource);
}

TEST(TargetFile, DataFormatFieldsAreFoundWhateverTheirCase) {
    TargetParts parts;
    // The names are parted by spaces here and by tabs in the default text; the reader takes both.
    parts.format = "sample_id Lab_L lab_a LAB_B";
    EXPECT_EQ(Err(MakeTargetDic(parts.Text(), kDTP20, kDisplayNameDTP20)), 0);

    // Two of the three fields: the format is refused, but rows as wide as its line still pass.
    parts.format = "SAMPLE_ID LAB_L LAB_A XYZ_Y";
    const Value dic = MakeTargetDic(parts.Text(), kDTP20, kDisplayNameDTP20);
    EXPECT_EQ(Err(dic), kErrDataFormat);
    EXPECT_EQ(dic.find("DATA_FORMAT"), nullptr);
    EXPECT_NE(dic.find("DATA"), nullptr);
}

TEST(TargetFile, OtherFaults) {
    struct Case {
        const char* name;
        TargetParts parts;
        StringList instruments;
        std::string_view display;
        int32_t err;
    };
    // Lets a table entry start from the sound parts and change them in place, so each entry shows
    // only its own fault.
    const auto with = [](auto change) {
        TargetParts p;
        change(p);
        return p;
    };
    // The instrument list is matched against the INSTRUMENTATION line, and one matching name is
    // enough. The display name decides which extra lines are required: the same cleared parts pass
    // for "Eye-One" but give kErrSkipPatches for the DTP70. Clearing the sets line also brings
    // kErrData, as the rows then have no count to meet.
    const Case cases[] = {
        {"unknown instrument", {}, {"i1Pro"}, kDisplayNameDTP20, kErrInstrumentation},
        {"second name matches", {}, {"i1Pro", "DTP20"}, kDisplayNameDTP20, 0},
        {"no row length", with([](TargetParts& p) { p.rowLength = "LGOROWLENGTH 0"; }), kDTP20,
         kDisplayNameDTP20, kErrRowLength},
        {"no sets", with([](TargetParts& p) { p.sets.clear(); }), kDTP20, kDisplayNameDTP20,
         kErrNumberOfSets | kErrData},
        {"colour IDs of three tokens", with([](TargetParts& p) {
             // Leaves the last colour line with an index and two values where the others have
             // three.
             p.colorId = ReplaceString(p.colorId, 0, "7 22.4 20.5 -45.6", "7 22.4 20.5");
         }),
         kDTP20, kDisplayNameDTP20, kErrColorId},
        {"a target-ID item missing",
         with([](TargetParts& p) { p.targetId = ReplaceString(p.targetId, 0, " Quality=3", ""); }),
         kDTP20, kDisplayNameDTP20, kErrTargetId},
        {"no skip patches", with([](TargetParts& p) { p.skip = "SKIP_PATCHS \"Top=1\""; }), kDTP20,
         kDisplayNameDTP20, kErrSkipPatches},
        // Other plug-ins read neither colour IDs nor target-ID items; the DTP70 reads skips.
        {"i1 ignores strip-reader extras", with([](TargetParts& p) {
             p.colorId.clear();
             p.targetId.clear();
             p.skip.clear();
         }),
         kDTP20, "Eye-One", 0},
        {"DTP70 needs skips", with([](TargetParts& p) {
             p.colorId.clear();
             p.targetId.clear();
             p.skip.clear();
         }),
         kDTP20, kDisplayNameDTP70, kErrSkipPatches},
        {"row of another width", with([](TargetParts& p) { p.rows[1] = "2 55.00 -37.00"; }), kDTP20,
         kDisplayNameDTP20, kErrData},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Err(MakeTargetDic(c.parts.Text(), c.instruments, c.display)), c.err) << c.name;
    }
    // Picks the "a target-ID item missing" entry by its position, so adding or moving entries
    // before it in the table means changing this index as well. The call shows that one missing
    // item raises the flag without dropping the items that were read.
    const Value partial =
        MakeTargetDic(cases[5].parts.Text(), kDTP20, kDisplayNameDTP20); // items present kept
    EXPECT_EQ(partial.find("UserDefine")->toText(), "0123456701");
}

TEST(DrawingObjectFile, BlocksAndTheirCount) {
    // Each block runs from OBJECT_INFO to its END_DATA, while the format line above them serves
    // all blocks. COLOR_NUM gives the number of rows in its block.
    const std::string text =
        CrLf({"NUMBER_OF_OBJECTS 2", "BEGIN_DATA_FORMAT", "C M Y K", "END_DATA_FORMAT",
              "OBJECT_INFO 2", "COLOR_NUM 1", "BEGIN_DATA", "0 0 0 255", "END_DATA",
              "OBJECT_INFO 4", "COLOR_NUM 2", "BEGIN_DATA", "0 0 0 0", "255 0 0 0", "END_DATA"});
    const Value dic = MakeTiffGradationDicFromData(text);
    EXPECT_EQ(Err(dic), 0);
    EXPECT_EQ(dic.find("NUMBER_OF_INK")->toInt(), 4);
    // The key is built from the number after OBJECT_INFO, not from the block's position: the
    // second block is found under 4. The assertion guards the lookups below it.
    ASSERT_NE(dic.find("OBJSET_DIC4"), nullptr);
    EXPECT_EQ(dic.find("OBJSET_DIC4")->find("COLOR_NUM")->toInt(), 2);
    EXPECT_EQ(dic.find("OBJSET_DIC4")->find("DATA")->size(), 2U);

    // Two blocks against a declared three: the count is checked against the blocks actually
    // present.
    EXPECT_EQ(Err(MakeTiffGradationDicFromData(
                  ReplaceString(text, 0, "NUMBER_OF_OBJECTS 2", "NUMBER_OF_OBJECTS 3"))),
              kErrNumberOfObjects);
    EXPECT_EQ(Err(MakeTiffGradationDicFromData(ReplaceString(text, 0, "COLOR_NUM 1", ""))),
              kErrColorNum);
    // Three values where the format line names four inks.
    EXPECT_EQ(Err(MakeTiffGradationDicFromData(ReplaceString(text, 0, "255 0 0 0", "255 0 0"))),
              kErrData);
    // Without a readable format line there is no ink count to hold the rows to, and kErrData is
    // reported along with the two direct faults.
    EXPECT_EQ(Err(MakeTiffGradationDicFromData(ReplaceString(
                  ReplaceString(text, 0, "NUMBER_OF_OBJECTS 2", ""), 0, "BEGIN_DATA_FORMAT", "X"))),
              kErrNumberOfObjects | kErrDataFormat | kErrData);
    EXPECT_EQ(Err(MakeTiffGradationDicFromData(std::nullopt)), kMRDParameter);
}

TEST(ChartIdFile, FieldsAndTheirFlags) {
    // NUMBER_OF_GRAD gives the number of data rows in this kind of file, so it must be 2 for the
    // two rows below. In the gradation file that count comes from NUMBER_OF_SETS.
    const std::string text =
        CrLf({"NUMBER_OF_GRAD 2", "ADD_LGOROWLENGTH 0", "ADD_ROW_NUM 1", "ID_ROW_POS 1",
              "ID_COL_POS 0", "ID_THRESHOLD 6", "ID_INTERPOLATION 2", "BEGIN_DATA_FORMAT",
              "K C M Y", "END_DATA_FORMAT", "BEGIN_DATA", "1 2 3 4", "5 6 7 8", "END_DATA"});
    EXPECT_EQ(Err(MakeChartIdDefDic(text)), 0);
    struct Case {
        const char* from;
        const char* to;
        int32_t err;
    };
    // Zero is valid for ADD_LGOROWLENGTH and ID_COL_POS, as the sound text shows, but negative
    // values are refused. A negative NUMBER_OF_GRAD also spoils the data, which then has no usable
    // row count. ID_ROW_POSITION must not pass for ID_ROW_POS, so keywords have to match as whole
    // words.
    const Case cases[] = {
        {"NUMBER_OF_GRAD 2", "NUMBER_OF_GRAD -2", kErrNumberOfGrad | kErrData},
        {"ADD_LGOROWLENGTH 0", "ADD_LGOROWLENGTH -1", kErrRowLength},
        {"ADD_ROW_NUM 1", "ADD_ROW_NUM -1", kErrAddRowNum},
        {"ID_ROW_POS 1", "ID_ROW_POSITION 1", kErrIdRowPos},
        {"ID_COL_POS 0", "", kErrIdColPos},
        {"ID_THRESHOLD 6", "ID_THRESHOLD -6", kErrIdThreshold},
        {"ID_INTERPOLATION 2", "ID_INTERPOLATION -1", kErrIdInterpolation},
        {"5 6 7 8", "5 6 7", kErrData},
        {"BEGIN_DATA_FORMAT", "BEGIN_FORMAT", kErrDataFormat | kErrData},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Err(MakeChartIdDefDic(ReplaceString(text, 0, c.from, c.to))), c.err) << c.to;
    }
    EXPECT_EQ(Err(MakeChartIdDefDic(std::nullopt)), kMRDParameter);
}

TEST(ResourceText, DecodingFallsBackToShiftJisThenMacRoman) {
    // Takes the literal as raw bytes, since the decoder works on uint8_t and the samples are
    // deliberately not valid UTF-8.
    const auto decode = [](std::string_view bytes) {
        return DecodeResourceText(
            std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    };
    EXPECT_EQ(decode("NUMBER_OF_SETS 1\r\n"), "NUMBER_OF_SETS 1\r\n");
    // "あ" in Shift-JIS (82 A0) is no UTF-8.
    EXPECT_EQ(decode("INSTRUMENTATION \x82\xa0\r\n"), "INSTRUMENTATION \xe3\x81\x82\r\n");
    // A lone 0x80 is neither UTF-8 nor Shift-JIS; Mac Roman reads it as "Ä".
    EXPECT_EQ(decode("\x80"), "\xc3\x84");
}

TEST(TargetFile, FileWrapperCodes) {
    test::ScratchDir dir;
    // Starts from a code that none of the calls below should give, so a wrapper that forgot to set
    // the result would be noticed.
    DescriptionResult result{kInstrInternal};
    EXPECT_FALSE(MakeTargetDicFromFile(dir / "Target.txt", &kDTP20, kDisplayNameDTP20, result));
    EXPECT_EQ(result.code, kInstrNoInstrument);
    // The file is still missing here, yet the code is now kInstrParameter: the null instrument
    // list is reported ahead of the missing file.
    EXPECT_FALSE(MakeTargetDicFromFile(dir / "Target.txt", nullptr, kDisplayNameDTP20, result));
    EXPECT_EQ(result.code, kInstrParameter);

    test::WriteFileText(dir / "Target.txt", TargetParts().Text());
    const auto dic = MakeTargetDicFromFile(dir / "Target.txt", &kDTP20, kDisplayNameDTP20, result);
    EXPECT_TRUE(result.ok());
    // Stops the test before an empty result is dereferenced on the next line.
    ASSERT_TRUE(dic);
    EXPECT_EQ(dic->find("NUMBER_OF_SETS")->toInt(), 3);

    TargetParts faulty;
    faulty.rowLength.clear();
    test::WriteFileText(dir / "Target.txt", faulty.Text());
    // Unlike MakeTargetDic, which returns what it could read alongside the flags, the file wrapper
    // gives no dictionary for a faulty file. The reason is left in result: kInstrChartFault with
    // the flag in detail.
    EXPECT_FALSE(MakeTargetDicFromFile(dir / "Target.txt", &kDTP20, kDisplayNameDTP20, result));
    EXPECT_EQ(result.code, kInstrChartFault);
    EXPECT_EQ(result.detail, kErrRowLength);
    EXPECT_EQ(ErrValue(result), kErrRowLength);

    EXPECT_FALSE(MakeTiffGradationDicFromFile(dir / "TiffGrad.txt", result));
    EXPECT_EQ(result.code, kInstrNoInstrument);
}

TEST(TargetIdText, ReportedTextBecomesTargetIdItems) {
    // The spacing varies on purpose: a blank before the colon, and units both with and without a
    // blank before them. User1 and User10 begin alike, so the reader has to tell the two labels
    // apart.
    const std::string reported = "StripLength: 10\r\nTotalPatches : 100\r\nPatchWidth: 12.5 mm\r\n"
                                 "GapWidth: 0mm\r\nUser1: 0123\r\nUser2: 4567\r\nUser10: 01\r\n";
    const Value dic = MakeTIDDic(reported);
    // The items are not plain copies of the reported numbers: a strip length of 10 is expected as
    // "12", and 100 patches as the four-digit "0144".
    EXPECT_EQ(dic.find("LineNo")->toText(), "12");
    EXPECT_EQ(dic.find("NoOfPatch")->toText(), "0144");
    EXPECT_EQ(dic.find("PatchSize")->toText(), "6");
    EXPECT_EQ(dic.find("Gap")->toText(), "0");
    // The user fields are joined in the order 1, 2, 10: "0123", "4567" and "01".
    EXPECT_EQ(dic.find("UserDefine")->toText(), "0123456701");

    // PatchSize is a code, not a width in millimetres, and it does not simply rise with the width:
    // 7.0 gives 1 and 10.0 gives 4, but 9 gives 9.
    const struct {
        const char* width;
        const char* code;
    } widths[] = {{"6.5mm", "0"}, {"7.0 mm", "1"}, {"10.0mm", "4"}, {"13.0mm", "7"}, {"9mm", "9"}};
    for (const auto& w : widths) {
        EXPECT_EQ(MakeTIDDic(std::string("PatchWidth:") + w.width).find("PatchSize")->toText(),
                  w.code);
    }
    // A missing line leaves its key out and does not end the reading.
    EXPECT_EQ(MakeTIDDic("GapWidth: 2mm").find("LineNo"), nullptr);
    EXPECT_EQ(MakeTIDDic("GapWidth: 2mm").find("Gap")->toText(), "2");

    // Holds the same items that the reported text gives above, so the check passes first and each
    // later change is the sole cause of its failure.
    Value target = Value::dictionary();
    target["LineNo"] = "12";
    target["NoOfPatch"] = "0144";
    target["PatchSize"] = "6";
    target["Gap"] = "0";
    target["UserDefine"] = "0123456701";
    EXPECT_TRUE(CheckTIDFormat(target, reported));
    target["Gap"] = "1";
    EXPECT_FALSE(CheckTIDFormat(target, reported));
    // An item missing from the target counts as a mismatch too; it is not skipped in the
    // comparison.
    target.erase("Gap");
    EXPECT_FALSE(CheckTIDFormat(target, reported));
}

} // namespace
} // namespace hl::instr
