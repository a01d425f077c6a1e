// The plug-in settings readers: Settings.ini, PrinterModel.ini, Operation.ini and TiffSettings.ini.

#include "instruments/common/PlugInSettings.h"

#include "ChartFileTexts.h"
#include "foundation/StringUtil.h"
#include "instruments/common/InstrumentCodes.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace hl::instr {
namespace {

using test::CrLf;

// Writes small INI files into a scratch directory and checks what the settings readers make of
// them. Three of the readers return a dictionary whose "ERR" entry holds the result, zero for
// success, beside the values read; the operation mode comes back as a plain number instead.
// Lookups pass -999 as the fallback, so a missing key can't pass for a stored value. A test must
// write its file before calling the reader, and some tests write the same name again for each
// case.
class SettingsFiles : public ::testing::Test {
protected:
    std::filesystem::path Write(const std::string& name, const std::string& text) {
        const auto path = dir / name;
        std::filesystem::create_directories(path.parent_path());
        test::WriteFileText(path, text);
        return path;
    }
    test::ScratchDir dir;
};

TEST_F(SettingsFiles, SettingsIniSectionOfTheModel) {
    const auto path = Write("Settings.ini", CrLf({"[QM04]", "PrintSize=2", "BaseModelName=QM04",
                                                  "[qm05]", "PrintSize=0", "BaseModelName=QM04",
                                                  "[QM06]", "PrintSize =1", "BaseModelName=QM06"}));
    // QM04 and QM05 differ in PrintSize, 2 against 0, so a value taken from the wrong section
    // would show.
    const Value qm04 = SetSettingsIni(path, "QM04");
    EXPECT_EQ(qm04.intAt("ERR", -999), 0);
    EXPECT_EQ(qm04.intAt("PrintSize", -999), 2);
    EXPECT_EQ(qm04.find("BaseModelName")->toText(), "QM04");
    // Section names are found whatever their case.
    EXPECT_EQ(SetSettingsIni(path, "QM05").intAt("PrintSize", -999), 0);
    // A blank between the key and the equals sign hides the key.
    const Value qm06 = SetSettingsIni(path, "QM06");
    EXPECT_EQ(qm06.intAt("ERR", -999), kMRDParameter);
    // A refused section leaves nothing but "ERR" in the dictionary, so BaseModelName is not handed
    // out although it was readable.
    EXPECT_EQ(qm06.size(), 1U);
    EXPECT_EQ(SetSettingsIni(path, "QM07").intAt("ERR", -999), kMRDParameter);
    EXPECT_EQ(SetSettingsIni(path, "").intAt("ERR", -999), kMRDParameter);
    // A missing file has its own code, distinct from the one for a missing section or an empty
    // model name.
    EXPECT_EQ(SetSettingsIni(dir / "none.ini", "QM04").intAt("ERR", -999), kMRDNoInstrument);
}

TEST_F(SettingsFiles, PrinterModelIniDefaults) {
    const auto full =
        Write("full.ini", CrLf({"LogoPos=10,12", "TextRect=20,30,150,40", "CalibRange=-1",
                                "BackColor=1", "[Margin]", "Top=5", "Left=-1"}));
    const Value dic = SetPrinterModelIni(full);
    EXPECT_EQ(dic.intAt("ERR", -999), 0);
    EXPECT_EQ(dic.find("LogoPos")->size(), 2U);
    EXPECT_EQ(dic.find("TextRect")->at(2)->toText(), "150");
    // A range of -1 is replaced by the default of 10, and ConfirmRange, absent from this file,
    // falls back to 8.
    EXPECT_DOUBLE_EQ(dic.find("CalibRange")->toReal(), 10.0);
    EXPECT_DOUBLE_EQ(dic.find("ConfirmRange")->toReal(), 8.0);
    EXPECT_EQ(dic.intAt("BackColor", -999), 1);
    EXPECT_EQ(dic.intAt("TopMargin", -999), 5);
    // Unlike CalibRange, a margin of -1 is not replaced by a default; zero is the value for a
    // margin that is absent, as the next file shows.
    EXPECT_EQ(dic.intAt("LeftMargin", -999), 0xFFFFFFFF); // kept unsigned

    const Value bare = SetPrinterModelIni(
        Write("bare.ini", CrLf({"LogoPos=10,12", "TextRect=1,2,3,4", "ConfirmRange=2.5"})));
    EXPECT_DOUBLE_EQ(bare.find("ConfirmRange")->toReal(), 2.5);
    EXPECT_EQ(bare.intAt("TopMargin", -999), 0);
    EXPECT_EQ(bare.intAt("LeftMargin", -999), 0);
    // LogoPos has no default: without it the whole file is refused.
    EXPECT_EQ(SetPrinterModelIni(Write("nologo.ini", CrLf({"TextRect=1,2,3,4"})))
                  .intAt("ERR", -999),
              kMRDParameter);
}

TEST_F(SettingsFiles, OperationMode) {
    // The value must match exactly, including its case. Anything unrecognised gives normal
    // operation and not an error, so "U" followed by a stray byte does not start the demo mode.
    const struct {
        const char* text;
        int32_t mode;
    } cases[] = {{"OPE=0\r\n", kOperationNormal},
                 {"OPE=U\r\n", kOperationDemo},
                 {"OPE=U2\r\n", kOperationDemoStoredStrips},
                 {"OPE=u\r\n", kOperationNormal},
                 {"OPE=T\r\n", kOperationNormal},
                 {"OPE=U\xff\r\n", kOperationNormal}}; // not UTF-8
    for (const auto& c : cases) {
        Write("X.bundle/Resources/Operation.ini", c.text);
        EXPECT_EQ(GetOperationMode(dir / "X.bundle"), c.mode) << c.text;
    }
    // A bundle without the file also runs normally.
    EXPECT_EQ(GetOperationMode(dir / "Missing.bundle"), kOperationNormal);
}

// The sections of a TiffSettings.ini: a grid, a chart-ID text, a fixed text, two replacement
// members and an image.
std::string TiffSettingsText(int32_t noif = 6) {
    // NOIF states how many INFO sections follow, and IFNO gives the kind of each: 0 a grid, 1 a
    // text, 2 a replacement member, 3 an image. The refusal cases edit this text by searching for
    // neighbouring lines such as "IFNO=1\r\nQHID=4", so keep those pairs together and in this
    // order, or the replacements find nothing.
    return CrLf({"NOIF=" + std::to_string(noif),
                 "PMID=QM",
                 "PRID=04",
                 "LANG=EN",
                 "CTRV=A1",
                 "[INFO1]",
                 "IFNO=0",
                 "QHID=0",
                 "UNNO=1",
                 "PTSX=10",
                 "PTSY=20.5",
                 "PTUN=1",
                 "PATW=6",
                 "PATH=6.5",
                 "GAPR=2",
                 "GAPB=3",
                 "FILL=1",
                 "ORDX=0",
                 "ORDY=1",
                 "DIRS=1",
                 "[INFO2]",
                 "IFNO=1",
                 "QHID=3",
                 "UNNO=1",
                 "LOID=Chart_Calib",
                 "FONS=12",
                 "POSX=1",
                 "STSX=10",
                 "STSY=5",
                 "WRUN=1",
                 "WRTW=80",
                 "WRTH=6",
                 "ROTA=0",
                 "[INFO3]",
                 "IFNO=1",
                 "QHID=4",
                 "UNNO=1",
                 "LOID=Fixed_Text",
                 "FONS=10",
                 "POSX=0",
                 "STSX=10",
                 "STSY=280",
                 "WRUN=1",
                 "WRTW=-1",
                 "WRTH=-1",
                 "ROTA=1",
                 "[INFO4]",
                 "IFNO=2",
                 "QHID=10",
                 "UNNO=0",
                 "RESX=720",
                 "RESY=720",
                 "WRSX=0",
                 "WRSY=0",
                 "WRUN=0",
                 "WRTW=-1",
                 "WRTH=-1",
                 "[INFO5]",
                 "IFNO=2",
                 "QHID=10",
                 "UNNO=0",
                 "RESX=1440",
                 "RESY=720",
                 "WRSX=0",
                 "WRSY=0",
                 "WRUN=0",
                 "WRTW=-1",
                 "WRTH=-1",
                 "[INFO6]",
                 "IFNO=3",
                 "QHID=5",
                 "UNNO=1",
                 "WRSX=150",
                 "WRSY=10"});
}

// Chart_Confirm is left out on purpose of the lookup: the confirmation case below expects a key
// without an entry to be drawn as it stands.
const StringTable kLocalize = {{"Chart_Calib", "Calibration chart"}, {"Fixed_Text", "Keep dry"}};

TEST_F(SettingsFiles, TiffSettingsObjects) {
    const auto path = Write("TiffSettings.ini", TiffSettingsText());
    const auto bundle = dir / "PlugIns" / "X.bundle";
    const Value dic = SetTiffSettingsIni(path, "040120", &kLocalize, bundle, 0);
    ASSERT_EQ(dic.intAt("ERR", -999), 0);
    EXPECT_EQ(dic.intAt("NoObjectInfo", -999), 6);
    const Value& infos = *dic.find("InfoDicArray");
    ASSERT_EQ(infos.size(), 6U);
    EXPECT_DOUBLE_EQ(infos.at(0)->find("StartPointY")->toReal(), 20.5);
    EXPECT_EQ(infos.at(0)->intAt("FrameSize", -999), 2);
    // The localized text is followed by PMID, PRID, LANG, the calibration index and CTRV run
    // together: QM, 04, EN, 040120, A1.
    EXPECT_EQ(infos.at(1)->find("DrawString")->toText(), "Calibration chart QM04EN040120A1");
    // The section with QHID 4 gets its localized text alone, without the codes.
    EXPECT_EQ(infos.at(2)->find("DrawString")->toText(), "Keep dry");
    EXPECT_EQ(infos.at(4)->intAt("ResolusionX", -999), 1440);
    // The image path is built from the directory that holds the bundle, not from inside the
    // bundle. Neither the bundle nor the image is created here, so success does not depend on
    // their existence.
    EXPECT_EQ(infos.at(5)->find("ImageFilePath")->toText(),
              (dir / "PlugIns" / "Resources" / "Testchart.tif").string());
    // Replacement members are grouped by QHID. Key "10" holds the number of members, and "10_1"
    // and "10_2" hold their section numbers counted from 1, so INFO4 and INFO5 are 4 and 5 here
    // but at(3) and at(4) in the array.
    const Value& rep = *dic.find("RepCountDic");
    EXPECT_EQ(rep.intAt("10", -999), 2);
    EXPECT_EQ(rep.intAt("10_1", -999), 4);
    EXPECT_EQ(rep.intAt("10_2", -999), 5);

    // A confirmation chart takes the second text key, which the chart-ID text lacks.
    EXPECT_EQ(SetTiffSettingsIni(path, "040120", &kLocalize, bundle, 1).intAt("ERR", -999),
              kMRDParameter);
    // LOID may list two keys separated by a comma; a last argument of 0 takes the first and 1
    // takes the second.
    const auto both = Write("both.ini", ReplaceString(TiffSettingsText(), 0, "LOID=Chart_Calib",
                                                      "LOID=Chart_Calib,Chart_Confirm"));
    const Value confirm = SetTiffSettingsIni(both, "040120", &kLocalize, bundle, 1);
    ASSERT_EQ(confirm.intAt("ERR", -999), 0);
    EXPECT_EQ(confirm.find("InfoDicArray")->at(1)->find("DrawString")->toText(),
              "Chart_Confirm QM04EN040120A1");
    // The same argument also selects the image, Checkchart.tif in place of Testchart.tif.
    EXPECT_EQ(confirm.find("InfoDicArray")->at(5)->find("ImageFilePath")->toText(),
              (dir / "PlugIns" / "Resources" / "Checkchart.tif").string());
}

TEST_F(SettingsFiles, TiffSettingsRefusals) {
    const auto bundle = dir / "X.bundle";
    struct Case {
        const char* name;
        std::string text;
        int32_t err;
    };
    const std::string good = TiffSettingsText();
    // Each refusal departs from the good text in one respect, so its error can be put down to that
    // change. The longer search strings pick out a section: "UNNO=1" occurs in several, but
    // followed by PTSX it is found only in the grid. NOIF 0 is the one success, and it needs none
    // of the header codes.
    const Case cases[] = {
        {"NOIF 0", CrLf({"NOIF=0"}), 0},
        {"no NOIF", ReplaceString(good, 0, "NOIF=6", "NOIF =6"), kMRDParameter},
        {"grid with QHID 3", ReplaceString(good, 0, "IFNO=0\r\nQHID=0", "IFNO=0\r\nQHID=3"),
         kMRDParameter},
        {"text with QHID 2", ReplaceString(good, 0, "IFNO=1\r\nQHID=4", "IFNO=1\r\nQHID=2"),
         kMRDParameter},
        {"replacement with QHID 9", ReplaceString(good, 0, "IFNO=2\r\nQHID=10", "IFNO=2\r\nQHID=9"),
         kMRDParameter},
        {"image with QHID 4", ReplaceString(good, 0, "IFNO=3\r\nQHID=5", "IFNO=3\r\nQHID=4"),
         kMRDParameter},
        {"unknown kind", ReplaceString(good, 0, "IFNO=3", "IFNO=4"), kMRDParameter},
        {"a grid key missing", ReplaceString(good, 0, "GAPB=3\r\n", ""), kMRDParameter},
        {"no unit", ReplaceString(good, 0, "UNNO=1\r\nPTSX", "PTSX"), kMRDParameter},
        {"a section missing", good, kMRDParameter}, // NOIF 7 below
        {"chart-ID text without codes", ReplaceString(good, 0, "CTRV=A1", ""), kMRDParameter},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        // This case is recognised by its name, so renaming it in the table would leave the good
        // text unchanged and the expected error would not come. With NOIF raised to 7 the reader
        // looks for a seventh section that the text does not have.
        if (std::string_view(c.name) == "a section missing") {
            text = ReplaceString(text, 0, "NOIF=6", "NOIF=7");
        }
        const Value dic = SetTiffSettingsIni(Write("t.ini", text), "040120", &kLocalize, bundle, 0);
        EXPECT_EQ(dic.intAt("ERR", -999), c.err) << c.name;
        if (c.err == 0) {
            // With no objects the array is still present, only empty, so callers can look it up
            // without a special case.
            EXPECT_EQ(dic.find("InfoDicArray")->size(), 0U);
        }
    }
    EXPECT_EQ(SetTiffSettingsIni(dir / "none.ini", "040120", &kLocalize, bundle, 0)
                  .intAt("ERR", -999),
              kMRDNoInstrument);
    // A chart-ID text needs the calibration index.
    EXPECT_EQ(SetTiffSettingsIni(Write("t.ini", good), std::nullopt, &kLocalize, bundle, 0)
                  .intAt("ERR", -999),
              kMRDParameter);
}

} // namespace
} // namespace hl::instr
