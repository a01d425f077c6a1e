/*
 * Hands measurement files made here to the entry through a scripted open panel and checks what
 * comes back: patch values, filter code, answer code with its detail flags, fault lines and the
 * alert the host makes of them. WriteChart supplies the chart, MeasurementLines builds a file that
 * fits it, and tests damage that file line by line. The fixture's start has to run before measure,
 * which takes the entry through DoStart and DoGetData. Chart and files both draw on PatchLab, so
 * the value expected for a patch follows from its index.
 */
#include "instruments/measurefile/MeasurementFileEntry.h"

#include "InstrTestSupport.h"
#include "TextFit.h"
#include "instruments/common/InstrumentCodes.h"
#include "instruments/plugin/MeasurementFile.h"
#include "instruments/plugin/PlugInUi.h"
#include "instruments/plugin/UserState.h"
#include "calib/MeasureFile.h"
#include "hosts/InstrumentHost.h"
#include "settings/IniFileModel.h"
#include "settings/Language.h"
#include "support/QtTestApp.h"

#include <QApplication>
#include <QFileDialog>
#include <QScreen>
#include <QLabel>
#include <QWindow>
#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using namespace hl;
using namespace hl::test;
using hl::instr::MeasurementFileEntry;

constexpr int kOwn = 210;    // the chart's own patches, 10 lines of 21
// The chart-ID row is one more full line of 21, so a complete file has 11 lines, and the rows with
// index 210 to 230 belong to the ID.
constexpr int kWithId = 231; // with the chart-ID row

std::string Crlf(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& l : lines) {
        text += l + "\r\n";
    }
    return text;
}

// The three remainders repeat together only after 770 patches, so no two patches of a chart share
// all three values and a misplaced one shows. Patch 100 has L 20 + 30 = 50, a 2 - 3 = -1 and b 1 -
// 5 = -4.
std::array<double, 3> PatchLab(int i) {
    return {20.0 + i % 70, static_cast<double>(i % 7 - 3), static_cast<double>(i % 11 - 5)};
}

// Two decimals lose nothing here, as PatchLab gives whole numbers. Tests can therefore compare the
// values read back with PatchLab.
std::string Number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", v);
    return text;
}

// A chart of 210 patches in lines of 21 for QM04's index 040120.
void WriteChart(const fs::path& folder) {
    std::vector<std::string> grad{"CGATS.17",        "NUMBER_OF_SETS 210", "NUMBER_OF_GRAD 16",
                                  "INK_TYPE 2",      "BEGIN_DATA_FORMAT",  "K C M Y LC LM",
                                  "END_DATA_FORMAT", "BEGIN_DATA"};
    std::vector<std::string> target{"CGATS.17",
                                    "INSTRUMENTATION \"SpectroScan\"",
                                    "MEASUREMENT_SOURCE \"Illumination=D50 ObserverAngle=2 "
                                    "WhiteBase=Abs Filter=NoUV\"",
                                    "NUMBER_OF_SETS 210",
                                    "LGOROWLENGTH 21",
                                    "BEGIN_DATA_FORMAT",
                                    "SAMPLE_ID LAB_L LAB_A LAB_B",
                                    "END_DATA_FORMAT",
                                    "BEGIN_DATA"};
    for (int i = 0; i < kOwn; ++i) {
        // Six inks share the 210 patches, 35 each. Patch 40 is step 5 of the second ink, so its
        // row is "0 35 0 0 0 0"; the highest value is 34 x 7 = 238.
        const int ink = i / 35;
        std::string row;
        for (int k = 0; k < 6; ++k) {
            row += std::to_string(k == ink ? (i % 35) * 7 : 0) + (k < 5 ? " " : "");
        }
        grad.push_back(row);
        const auto lab = PatchLab(i);
        target.push_back(std::to_string(i + 1) + " " + Number(lab[0]) + " " + Number(lab[1]) + " " +
                         Number(lab[2]));
    }
    grad.insert(grad.end(), {"END_DATA"});
    target.insert(target.end(), {"END_DATA"});
    WriteFileText(folder / "Grad.txt", Crlf(grad));
    WriteFileText(folder / "Target.txt", Crlf(target));
    // The UV targets have the same values as the others and differ in the filter item alone. A
    // test that needs to know which set was used has to look at the filter, not at the values.
    std::string uv = Crlf(target);
    uv.replace(uv.find("Filter=NoUV"), 11, "Filter=UVcut");
    WriteFileText(folder / "Target_UV.txt", uv);
}

// The lines of a measurement file of `rows` rows; the columns in the given order ("L", "a", "b",
// "id", "name"); every patch i measured as PatchLab(i % 210). Data row r is line kFirstRow + r.
constexpr std::size_t kFirstRow = 9;
std::vector<std::string> MeasurementLines(int rows, const std::vector<std::string>& order,
                                          const std::string& filter = "No") {
    // The lower-case lab_a makes files built here depend on column names being matched whatever
    // their case. A key that is not in this map would silently give an empty column name, so order
    // may hold just these five.
    std::map<std::string, std::string> names{{"L", "LAB_L"},
                                             {"a", "lab_a"},
                                             {"b", "LAB_B"},
                                             {"id", "SAMPLE_ID"},
                                             {"name", "SAMPLE_NAME"}};
    std::string format;
    for (const auto& c : order) {
        format += (format.empty() ? "" : "\t") + names[c];
    }
    // Tests edit these lines by index: 1 is the instrument, 2 the measurement source, 3 the number
    // of sets and 6 the format line. The nine lines have to agree with kFirstRow, so a line added
    // here moves both the indices and the data rows.
    std::vector<std::string> lines{"CGATS.17",
                                   "INSTRUMENTATION \"SpectroScan\"",
                                   "MEASUREMENT_SOURCE \"Illumination=D50 ObserverAngle=2 "
                                   "WhiteBase=Abs Filter=" +
                                       filter + "\"",
                                   "NUMBER_OF_SETS " + std::to_string(rows),
                                   "LGOROWLENGTH 21",
                                   "BEGIN_DATA_FORMAT",
                                   format,
                                   "END_DATA_FORMAT",
                                   "BEGIN_DATA"};
    for (int i = 0; i < rows; ++i) {
        // The rows of the chart-ID line start over with the values of the first patches: row index
        // 210 is measured like patch 0.
        const auto lab = PatchLab(i % kOwn);
        std::string row;
        for (const auto& c : order) {
            // IDs and names count from 1, so row index 40 has the ID 41 and the name P41. The
            // fault lines count rows in the same way.
            const std::string field = c == "L"    ? Number(lab[0])
                                      : c == "a"  ? Number(lab[1])
                                      : c == "b"  ? Number(lab[2])
                                      : c == "id" ? std::to_string(i + 1)
                                                  : "P" + std::to_string(i + 1);
            row += (row.empty() ? "" : "\t") + field;
        }
        lines.push_back(row);
    }
    lines.push_back("END_DATA");
    return lines;
}

// The last line gets its line end too. With another end the same lines make LF and CR files.
std::string Joined(const std::vector<std::string>& lines, const char* end = "\r\n") {
    std::string text;
    for (const auto& l : lines) {
        text += l + end;
    }
    return text;
}

std::string MeasurementFile(int rows, const std::vector<std::string>& order,
                            const std::string& filter = "No", const char* end = "\r\n") {
    return Joined(MeasurementLines(rows, order, filter), end);
}

class MeasurementFileEntryTest : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        // Settings kept under XDG_CONFIG_HOME go to the scratch folder, so the folder remembered
        // by one test does not mix with the user's own configuration.
        env.Set("XDG_CONFIG_HOME", (scratch / "config").c_str());
        fs::create_directories(scratch / "measured");
    }
    void start(const std::string& mode = "0") {
        bundle = MakeBundle(scratch, "MRHLSpectrolino", mode);
        // Puts the chart of 210 patches in the bundle. It has to be there before DoPrepare, which
        // takes the number of sets from it; the check at the end of start proves that this chart
        // was the one read.
        WriteChart(bundle / "Resources/MIRAL QM04/040120");
        ASSERT_EQ(entry.InitMRDEntry(&host, bundle.c_str()), kMRDOk);
        info = PrepareRecord("MIRAL QM04", "040120", 0);
        ASSERT_EQ(entry.DoParameter(&info), kMRDOk);
        ASSERT_EQ(entry.DoPrepare(&info), kMRDOk);
        ASSERT_EQ(info.m_lNumOfSets, kOwn);
    }
    // Picks the file in the open panel and reads it.
    int32_t measure(const std::string& text, const std::string& name = "chart.txt") {
        const fs::path file = scratch / "measured" / name;
        WriteFileText(file, text);
        // The scripted panel returns this path when DoStart asks for a file. The file is already
        // written by then.
        ui.file = file;
        EXPECT_EQ(entry.DoStart(&info), kMRDOk);
        // The record needs its arrays before DoGetData, which writes the samples and targets into
        // them.
        arrays.attach(info);
        // Prepared for the question that a file without the chart-ID line raises. A file with all
        // 231 rows is read without it.
        ui.answer("OPE0001", "YES Button");
        return entry.DoGetData(&info);
    }

    ScratchDir scratch;
    ScopedEnv env;
    RecordingHost host;
    ScriptedUi ui;
    MeasurementFileEntry entry;
    fs::path bundle;
    mrdplg_info info{};
    HostArrays arrays;
};

TEST_F(MeasurementFileEntryTest, AFileOf231RowsMeasuresTheChartOf210) {
    start();
    QSize windowSize;
    // Runs while the result window is open. The window's properties are noted here and judged
    // after measure has returned.
    ui.modal = [&](QDialog& window) {
        windowSize = window.size();
        EXPECT_EQ(entry.resultWindow()->fileName()->text(), "chart.txt");
        return 1;
    };
    ASSERT_EQ(measure(MeasurementFile(kWithId, {"id", "name", "L", "a", "b"})), kMRDOk);
    EXPECT_EQ(host.results(), std::vector<int32_t>{kMRDOk});
    // 11 rows of 21 as columns: 299 x 492, and the window 210 taller and at least 60 wider (more
    // where its caption needs it).
    EXPECT_EQ(windowSize.height(), 492 + 210);
    EXPECT_GE(windowSize.width(), 299 + 60);
    // Filter=No is handed on as 1, as opposed to 2 for a measurement with the UV filter.
    EXPECT_EQ(info.m_usMeasFilter, 1);
    // The own patches come back in chart order, the ID row taken out.
    for (int i : {0, 1, 20, 100, 209}) {
        const auto lab = PatchLab(i);
        EXPECT_NEAR(arrays.sample[i * 3], lab[0], 1e-9) << i;
        EXPECT_NEAR(arrays.sample[i * 3 + 2], lab[2], 1e-9) << i;
    }
    EXPECT_EQ(arrays.target[3], PatchLab(1)[0]);
}

// The measured chart's caption and the file's name are shown whole, the window widened to them;
// a name too long for the screen keeps the window on the screen and is whole in its tool tip.
TEST_F(MeasurementFileEntryTest, TheMeasuredChartsTextsFitItsWindow) {
    start();
    // The third name is 244 characters long, too wide for a screen yet still within the 255 bytes
    // that common Linux file systems allow for a file name.
    const struct {
        std::string name;
        bool whole; // shown as it is
    } cases[] = {{"chart.txt", true},
                 {"MIRAL QM04 Premium Glossy Photo Paper calibration chart 2026-12-28.txt", true},
                 {std::string(240, 'x') + ".txt", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> cut;
        QString shown;
        QString tip;
        QRect frame;
        ui.modal = [&](QDialog& window) {
            // The texts get their final sizes only when the window is shown and its events have
            // been handled, so they cannot be measured earlier. The window is hidden again before
            // the answer is given.
            window.show();
            QApplication::processEvents();
            cut = CutTexts(&window);
            shown = entry.resultWindow()->fileName()->text();
            tip = entry.resultWindow()->fileName()->toolTip();
            frame = window.frameGeometry();
            window.hide();
            return 1;
        };
        ASSERT_EQ(measure(MeasurementFile(kWithId, {"id", "name", "L", "a", "b"}), c.name),
                  kMRDOk);
        // Nothing may be cut off, not even with the long name: there the label's own text is
        // shortened, so what it shows differs from the name and the full name is in the tool tip.
        // A name shown whole has no tool tip.
        EXPECT_EQ(cut, std::vector<std::string>{});
        EXPECT_EQ(shown == QString::fromStdString(c.name), c.whole) << shown.toStdString();
        EXPECT_EQ(tip, c.whole ? QString() : QString::fromStdString(c.name));
        // The frame is compared, not the window's content, since the borders have to fit on the
        // screen as well.
        EXPECT_LE(frame.width(), QApplication::primaryScreen()->availableGeometry().width());
    }
}

// The result window stays over the host's window, as the open panel (a sheet on it) does, so
// that neither hides behind the other.
TEST_F(MeasurementFileEntryTest, TheResultWindowStaysOverTheHostsWindow) {
    start();
    const QWindow* over = nullptr;
    ui.modal = [&](QDialog& window) {
        // The native window may not exist, in which case over stays null and the comparison at the
        // end fails.
        over = window.windowHandle() ? window.windowHandle()->transientParent() : nullptr;
        return 1;
    };
    ASSERT_EQ(measure(MeasurementFile(kWithId, {"id", "name", "L", "a", "b"})), kMRDOk);
    // Without this check two null handles would compare equal and the test would pass with no
    // window at all.
    ASSERT_NE(host.toolWindow()->windowHandle(), nullptr);
    EXPECT_EQ(over, host.toolWindow()->windowHandle());
}

TEST_F(MeasurementFileEntryTest, ColumnsAreTakenByNameWhateverTheirOrder) {
    start();
    ASSERT_EQ(measure(MeasurementFile(kWithId, {"id", "L", "a", "b"})), kMRDOk);
    const std::vector<double> first = arrays.sample;
    HostArrays again;
    // Fresh arrays for the second file, so that its values cannot be left over from the first.
    // measure attaches them to the record again.
    arrays = again;
    ASSERT_EQ(measure(MeasurementFile(kWithId, {"a", "b", "name", "L", "id"})), kMRDOk);
    EXPECT_EQ(arrays.sample, first);
}

using Lines = std::vector<std::array<std::string, 3>>;

// The application's texts, in English, for the alerts the host shows.
void LoadApplicationTexts() {
    // The alerts are compared word for word, so the language is fixed and does not depend on the
    // system's setting.
    SetPreferredLanguagesProvider([] { return std::vector<std::string>{"en"}; });
    IniFileModel& model = IniFileModel::defaultIniFileModel();
    model.setLogSink([](std::string_view) {});
    model.setResourcesFolder(fs::path(HL_SOURCE_DIR) / "resources");
    ASSERT_EQ(model.setLocalizeIniDic(), kCoreOK);
}

// The alert the host shows for what the plug-in answered and said.
std::string AlertText(int32_t code, int32_t detail, const Lines& lines) {
    std::vector<InstrumentFaultLine> said;
    for (const auto& [key, first, second] : lines) {
        said.push_back({key, first, second});
    }
    // A code and flags for which the host has no text would give "(no alert)", which differs from
    // each expected alert and so fails visibly.
    return ErrorAlertText(code, detail, said).value_or("(no alert)");
}

// Works on a copy, so the caller's lines stay as they were. The rows count from 0: Swapped(lines,
// 2, 3) exchanges what the fault lines call rows 3 and 4.
std::vector<std::string> Swapped(std::vector<std::string> lines, std::size_t r1, std::size_t r2) {
    std::swap(lines[kFirstRow + r1], lines[kFirstRow + r2]);
    return lines;
}

// Every refused file: what the plug-in answers, the flags, its lines and the host's alert, which
// says what failed with the detail lines of the flags under it. The variants an operator's tools
// write, made here (the big ones too).
TEST_F(MeasurementFileEntryTest, RefusedFilesSayWhatIsWrong) {
    LoadApplicationTexts();
    start();
    // Takes the lines by value, so each case damages its own copy and all stays intact for the
    // next one.
    const auto withRows = [](std::vector<std::string> lines,
                             const std::function<void(std::vector<std::string>&)>& edit) {
        edit(lines);
        return Joined(lines);
    };
    const auto all = MeasurementLines(kWithId, {"id", "name", "L", "a", "b"});
    const std::string named = "The measurement file \u201cchart.txt\u201d cannot be used:\n";
    // detail is the sum of the flags and has to match exactly. The alert is the line naming the
    // file, one sentence for each fault line, a blank line and one sentence for each flag. For the
    // D65 file, 0x800 and 0x1 give "Invalid measurement source." and "Invalid illumination." The
    // empty file raises six flags at once, which shows that checking goes on after the first
    // fault.
    struct Case {
        const char* what;
        std::string text;
        int32_t code;
        int32_t detail;
        Lines lines; // after the line naming the file
        std::string alert;
    } cases[] = {
        {"empty file",
         "",
         kMRDChartFault,
         0x80 | 0x400 | 0x10 | 0x800 | 0x20 | 0x40,
         {{"MeasFile_Keyword", "NUMBER_OF_SETS", ""},
          {"MeasFile_Keyword", "LGOROWLENGTH", ""},
          {"MeasFile_Instrument", "INSTRUMENTATION", "Spectrolino, SpectroScan, SpectroScanT"},
          {"MeasFile_Keyword", "MEASUREMENT_SOURCE", ""},
          {"MeasFile_Section", "BEGIN_DATA_FORMAT", "END_DATA_FORMAT"},
          {"MeasFile_Section", "BEGIN_DATA", "END_DATA"}},
         named + "The keyword NUMBER_OF_SETS is missing or its value cannot be used.\n"
                 "The keyword LGOROWLENGTH is missing or its value cannot be used.\n"
                 "The keyword INSTRUMENTATION is missing or names none of these instruments: "
                 "Spectrolino, SpectroScan, SpectroScanT.\n"
                 "The keyword MEASUREMENT_SOURCE is missing or its value cannot be used.\n"
                 "The section BEGIN_DATA_FORMAT … END_DATA_FORMAT is missing.\n"
                 "The section BEGIN_DATA … END_DATA is missing.\n\n"
                 "Invalid measurement source.\nInvalid instrument.\nInvalid data format.\n"
                 "Invalid measurement data.\nInvalid patch count.\nInvalid logo row length."},
        {"another instrument",
         withRows(all, [](auto& l) { l[1] = "INSTRUMENTATION \"DTP20\""; }),
         kMRDChartFault,
         0x10,
         {{"MeasFile_Instrument", "INSTRUMENTATION", "Spectrolino, SpectroScan, SpectroScanT"}},
         named + "The keyword INSTRUMENTATION is missing or names none of these instruments: "
                 "Spectrolino, SpectroScan, SpectroScanT.\n\nInvalid instrument."},
        {"D65 light",
         withRows(all,
                  [](auto& l) {
                      // One wrong item raises two flags, one for the source as a whole and one for
                      // the item itself.
                      l[2] = "MEASUREMENT_SOURCE \"Illumination=D65 ObserverAngle=2 Filter=No\"";
                  }),
         kMRDChartFault,
         0x800 | 0x1,
         {{"MeasFile_SourceItem", "Illumination", "D50"}},
         named + "In the measurement source, the item Illumination is missing or does not hold "
                 "D50.\n\n"
                 "Invalid measurement source.\nInvalid illumination."},
        {"no LAB_B column",
         withRows(all, [](auto& l) { l[6] = "SAMPLE_ID\tSAMPLE_NAME\tLAB_L\tLAB_A\tXYZ_Z"; }),
         kMRDChartFault,
         0x20,
         {{"MeasFile_Columns", "LAB_L, LAB_A, LAB_B", ""}},
         named + "The format line does not name all of the columns LAB_L, LAB_A, LAB_B.\n\n"
                 "Invalid data format."},
        {"NUMBER_OF_SETS unlike the rows",
         withRows(all, [](auto& l) { l[3] = "NUMBER_OF_SETS 230"; }),
         kMRDChartFault,
         0x40,
         {{"MeasFile_SetsRows", "231", "NUMBER_OF_SETS 230"}},
         named + "The data section holds 231 rows, unlike NUMBER_OF_SETS 230.\n\n"
                 "Invalid measurement data."},
        {"a row short of a field",
         withRows(all, [](auto& l) { l[kFirstRow + 40] = "41\tP41\t50.00\t1.00"; }),
         kMRDChartFault,
         0x40,
         {{"MeasFile_Fields", "41", "5"}},
         named + "Row 41 does not hold the 5 fields that the format line names.\n\n"
                 "Invalid measurement data."},
        {"rows of another chart",
         MeasurementFile(200, {"id", "L", "a", "b"}),
         kMRDChartFault,
         0x80,
         {{"MeasFile_Rows", "200", "231"}},
         named + "The file holds 200 data rows; this chart has 231 patches with its chart-ID "
                 "line.\n\nInvalid patch count."},
        {"a value that is no number",
         withRows(all, [](auto& l) { l[kFirstRow + 7] = "8\tP8\t50.00\tx\t1.00"; }),
         kMRDChartFault,
         0x40,
         {{"MeasFile_Value", "8", "a*"}},
         named + "Row 8: the a* value is missing or is not a number.\n\nInvalid measurement data."},
        {"a patch listed twice",
         withRows(all, [](auto& l) { l[kFirstRow + 5] = l[kFirstRow + 4]; }),
         kMRDChartFault,
         0x40,
         {{"MeasFile_Twice", "6", "5"}, {"MeasFile_Twice", "6", "P5"}},
         named + "Row 6 is named \u201c5\u201d, as an earlier row is: each patch is measured "
                 "once.\nRow 6 is named \u201cP5\u201d, as an earlier row is: each patch is "
                 "measured once.\n\nInvalid measurement data."},
        {"two rows swapped",
         Joined(Swapped(MeasurementLines(kWithId, {"id", "L", "a", "b"}), 2, 3)),
         kMRDChartFault,
         0x40,
         {{"MeasFile_Position", "3", "4"}, {"MeasFile_Position", "4", "3"}},
         named + "Row 3 is named \u201c4\u201d, which is not its place in the chart: the rows "
                 "must follow the chart's order.\nRow 4 is named \u201c3\u201d, which is not its "
                 "place in the chart: the rows must follow the chart's order.\n\n"
                 "Invalid measurement data."},
        {"names alone, in line and place, two swapped",
         withRows(MeasurementLines(kWithId, {"name", "L", "a", "b"}),
                  [](auto& l) {
                      // Renames the rows by line and place: index 0 becomes A1, index 21 becomes
                      // B1 and index 230 becomes K21. The name is the first column here, so
                      // everything up to the first tab is replaced.
                      for (int i = 0; i < kWithId; ++i) {
                          auto& row = l[kFirstRow + static_cast<std::size_t>(i)];
                          row.replace(0, row.find('\t'),
                                      std::string(1, static_cast<char>('A' + i / 21)) +
                                          std::to_string(i % 21 + 1));
                      }
                      // B1 and B2 change places, in what the fault lines call rows 22 and 23.
                      // Names in this form have to be checked against the lines of 21, since no
                      // number in them gives the row directly.
                      std::swap(l[kFirstRow + 21], l[kFirstRow + 22]);
                  }),
         kMRDChartFault,
         0x40,
         {{"MeasFile_Position", "22", "B2"}, {"MeasFile_Position", "23", "B1"}},
         named + "Row 22 is named \u201cB2\u201d, which is not its place in the chart: the rows "
                 "must follow the chart's order.\nRow 23 is named \u201cB1\u201d, which is not "
                 "its place in the chart: the rows must follow the chart's order.\n\n"
                 "Invalid measurement data."},
        {"impossible values",
         withRows(all,
                  [](auto& l) {
                      // 1e300 is a valid number and can be refused by its range alone. The fault
                      // line repeats the value as the file writes it, and row 4 shows that each
                      // bad value of a row gets a line of its own.
                      l[kFirstRow + 0] = "1\tP1\t1e300\t0.00\t0.00";
                      l[kFirstRow + 1] = "2\tP2\t99999\t0.00\t0.00";
                      l[kFirstRow + 2] = "3\tP3\t-50\t0.00\t0.00";
                      l[kFirstRow + 3] = "4\tP4\t50.00\t250\t-200.5";
                  }),
         kMRDChartFault,
         0x40,
         {{"MeasFile_Impossible", "1", "L* 1e300"},
          {"MeasFile_Impossible", "2", "L* 99999"},
          {"MeasFile_Impossible", "3", "L* -50"},
          {"MeasFile_Impossible", "4", "a* 250"},
          {"MeasFile_Impossible", "4", "b* -200.5"}},
         named + "Patch 1: L* 1e300 is no value an instrument measures (L* from 0 to 100, a* and "
                 "b* from −200 to 200).\nPatch 2: L* 99999 is no value an instrument measures "
                 "(L* from 0 to 100, a* and b* from −200 to 200).\nPatch 3: L* -50 is no value "
                 "an instrument measures (L* from 0 to 100, a* and b* from −200 to 200).\n"
                 "Patch 4: a* 250 is no value an instrument measures (L* from 0 to 100, a* and "
                 "b* from −200 to 200).\nPatch 4: b* -200.5 is no value an instrument measures "
                 "(L* from 0 to 100, a* and b* from −200 to 200).\n\nInvalid measurement data."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The record is used for all cases, so the flags of the case before have to go.
        info.m_lErrDetail = 0;
        const std::size_t alerts = ui.shown().size();
        const int32_t code = measure(c.text);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(info.m_lErrDetail, c.detail);
        // The line naming the file comes first in each case and is therefore added here instead of
        // in the table.
        Lines expected{{"MeasFile_File", "chart.txt", ""}};
        expected.insert(expected.end(), c.lines.begin(), c.lines.end());
        // Taken from the host once and kept, as both the comparison and the alert text need the
        // lines.
        const Lines said = host.takeFaultLines();
        EXPECT_EQ(said, expected);
        EXPECT_EQ(AlertText(code, info.m_lErrDetail, said), c.alert);
        // The plug-in shows nothing itself (the host's alert says it all) and hands nothing over.
        EXPECT_EQ(ui.shown().size(), alerts);
        // The arrays still hold -1 throughout, so a refused file has not written even the rows
        // before its fault.
        EXPECT_EQ(arrays.sample, std::vector<double>(arrays.sample.size(), -1.0));
    }
}

// Reversed or name-sorted rows, as other tools write them: refused naming the first rows at
// fault, the others counted.
TEST_F(MeasurementFileEntryTest, RowsOutOfOrderAreRefusedNamingThem) {
    start();
    auto reversed = MeasurementLines(kWithId, {"id", "name", "L", "a", "b"});
    // The end of the range leaves END_DATA in place. With 231 rows the middle one, row 116, keeps
    // its position, so 230 rows are misplaced.
    std::reverse(reversed.begin() + kFirstRow, reversed.begin() + kFirstRow + kWithId);
    auto sorted = MeasurementLines(kWithId, {"name", "L", "a", "b"});
    // Sorts the rows as text. A tab sorts before a digit, so P1 stays first, and P10 follows it in
    // the place of P2.
    std::sort(sorted.begin() + kFirstRow, sorted.begin() + kFirstRow + kWithId);
    const struct {
        const char* what;
        std::string text;
        std::array<std::string, 3> first;
        std::string more;
    } cases[] = {
        {"reversed", Joined(reversed), {"MeasFile_Position", "1", "231"}, "452"},
        // P1, P10, P100, P101, ...: row 2 is the first out of place.
        {"sorted by name", Joined(sorted), {"MeasFile_Position", "2", "P10"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(measure(c.text), kMRDChartFault);
        EXPECT_EQ(info.m_lErrDetail, instr::kErrData);
        const Lines said = host.takeFaultLines();
        // One line for the file, the faults up to kMaxFaultLines, and one for the rest. The
        // reversed file has 230 faults by ID and 230 by name, 460 in all; with 452 counted as the
        // rest, 8 are listed.
        ASSERT_EQ(said.size(), 1 + instr::kMaxFaultLines + 1);
        // Entry 0 names the file, so the first fault is entry 1. For the reversed file it names
        // the ID 231, not P231: a row's ID is reported before its name.
        EXPECT_EQ(said[1], c.first);
        EXPECT_EQ(said.back()[0], "MeasFile_More");
        if (!c.more.empty()) {
            // 230 rows out of place by ID and by name, less those listed.
            EXPECT_EQ(said.back()[1], c.more);
        }
    }
}

// A file that cannot be read (a folder under its name, a file over 4 MiB) is named to the host
// as such; a file of exactly 4 MiB is read.
TEST_F(MeasurementFileEntryTest, FilesThatCannotBeReadAreNamed) {
    LoadApplicationTexts();
    start();
    const fs::path file = scratch / "measured" / "chart.txt";
    // Does the work of measure without writing the file, because these tests prepare something
    // under that name which writing would replace.
    const auto readsAs = [&](int32_t expected) {
        ui.file = file;
        ASSERT_EQ(entry.DoStart(&info), kMRDOk);
        arrays.attach(info);
        ui.answer("OPE0001", "YES Button");
        EXPECT_EQ(entry.DoGetData(&info), expected);
    };
    const Lines unreadable{{"MeasFile_File", "chart.txt", ""},
                           {"MeasFile_Unreadable", "chart.txt", ""}};
    // Exactly the limit: a valid file padded with a keyword line.
    std::string text = MeasurementFile(kWithId, {"id", "L", "a", "b"});
    // The 3 stands for the closing quote, CR and LF, so the line fills the file to exactly the
    // limit. The line goes in front of CGATS.17, so a keyword ahead of that line must be accepted.
    const std::string pad = "ORIGINATOR \"";
    text.insert(0, pad + std::string(instr::kMaxMeasurementFile - text.size() - pad.size() - 3,
                                      'x') + "\"\r\n");
    ASSERT_EQ(text.size(), instr::kMaxMeasurementFile);
    WriteFileText(file, text);
    readsAs(kMRDOk);
    EXPECT_EQ(host.takeFaultLines(), Lines{});
    for (const std::uintmax_t size : {std::uintmax_t{instr::kMaxMeasurementFile} + 1,
                                      std::uintmax_t{100} * 1000 * 1000}) {
        SCOPED_TRACE(size);
        // Written anew before it is enlarged, so each round begins with a file that is valid up to
        // the limit. Its size is then the only reason to refuse it.
        WriteFileText(file, text);
        fs::resize_file(file, size); // a sparse file: no 100 MB written
        readsAs(kMRDFileRead);
        const Lines said = host.takeFaultLines();
        EXPECT_EQ(said, unreadable);
        EXPECT_EQ(AlertText(kMRDFileRead, 0, said),
                  "The measurement file \u201cchart.txt\u201d cannot be used:\n\u201cchart.txt\u201d "
                  "cannot be read: it is no regular file, it cannot be opened, or it is larger "
                  "than 4 MiB.");
    }
    // The file has to go first, since a folder cannot be made under a name that a file holds.
    fs::remove(file);
    fs::create_directories(file);
    readsAs(kMRDFileRead);
    EXPECT_EQ(host.takeFaultLines(), unreadable);
}

// LF, CR and CR LF line ends read alike; values at the edge of what instruments measure are kept.
TEST_F(MeasurementFileEntryTest, EveryLineEndReadsTheSame) {
    start();
    auto lines = MeasurementLines(kWithId, {"id", "name", "L", "a", "b"});
    // L* is kept a little beyond the 0 to 100 that the alert names: 104.5 and -4.5 pass here,
    // while -50 is refused in RefusedFilesSayWhatIsWrong. For a* and b* the limits -200 and 200
    // themselves are still accepted.
    lines[kFirstRow + 0] = "1\tP1\t104.5\t-200\t200";
    lines[kFirstRow + 1] = "2\tP2\t-4.5\t0.5\t-0.5";
    std::optional<std::vector<double>> first;
    for (const char* end : {"\r\n", "\n", "\r"}) {
        SCOPED_TRACE(testing::PrintToString(std::string(end)));
        HostArrays fresh;
        arrays = fresh;
        ASSERT_EQ(measure(Joined(lines, end)), kMRDOk);
        EXPECT_EQ(host.takeFaultLines(), Lines{});
        EXPECT_EQ(arrays.sample[0], 104.5);
        EXPECT_EQ(arrays.sample[1], -200.0);
        EXPECT_EQ(arrays.sample[3], -4.5);
        // The first line end sets the values and the other two have to match them exactly.
        if (first) {
            EXPECT_EQ(arrays.sample, *first);
        } else {
            first = arrays.sample;
        }
    }
    // Mixed line ends, as a file edited on two systems has them.
    std::string mixed = Joined(lines, "\n");
    // The first line alone gets CR LF and the others keep LF, so the reader cannot settle on one
    // line end from the start of the file.
    mixed.replace(0, mixed.find('\n') + 1, "CGATS.17\r\n");
    ASSERT_EQ(measure(mixed), kMRDOk);
    EXPECT_EQ(arrays.sample, *first);
}

// A measurement in the colour toolkit's own layout (its header and sample columns, LF line ends)
// with the three keywords added reads with its values exact.
TEST_F(MeasurementFileEntryTest, AToolkitMeasurementWithTheKeywordsReads) {
    start();
    // This layout differs from the files built above in several ways: another first line, blank
    // lines, columns parted by spaces with one at the end, ink columns before the Lab ones, and
    // NUMBER_OF_SETS after the format section.
    std::string text = "CTI3   \n\nDESCRIPTOR \"Calibration Target chart information 3\"\n"
                       "ORIGINATOR \"colour toolkit\"\nCREATED \"Tue Dec 29 10:00:00 2026\"\n"
                       "KEYWORD \"DEVICE_CLASS\"\nDEVICE_CLASS \"OUTPUT\"\n"
                       "KEYWORD \"COLOR_REP\"\nCOLOR_REP \"CMYK_LAB\"\n"
                       "INSTRUMENTATION \"SpectroScan\"\n"
                       "MEASUREMENT_SOURCE \"Illumination=D50 ObserverAngle=2 Filter=No\"\n"
                       "LGOROWLENGTH 21\n\nNUMBER_OF_FIELDS 8\nBEGIN_DATA_FORMAT\n"
                       "SAMPLE_ID CMYK_C CMYK_M CMYK_Y CMYK_K LAB_L LAB_A LAB_B \nEND_DATA_FORMAT\n\n"
                       "NUMBER_OF_SETS 231\nBEGIN_DATA\n";
    std::vector<double> values;
    // Eighths, halves and quarters are exact both in binary and in three decimals, so the values
    // can be compared without a tolerance. Row index 30 has 20.125 + 30 = 50.125, -1.5 and 6.75.
    for (int i = 0; i < kWithId; ++i) {
        // Three decimals, as the toolkit writes them.
        const double lab[3] = {20.125 + i % 70, (i % 7 - 3) * 1.5, (i % 11 - 5) * 2.25};
        char row[160];
        std::snprintf(row, sizeof row, "%d 0.0000 0.0000 0.0000 0.0000 %.3f %.3f %.3f \n", i + 1,
                      lab[0], lab[1], lab[2]);
        text += row;
        values.insert(values.end(), lab, lab + 3);
    }
    text += "END_DATA\n";
    ASSERT_EQ(measure(text, "chart.ti3"), kMRDOk);
    EXPECT_EQ(host.takeFaultLines(), Lines{});
    // The own patches, the chart-ID line (the last 21) taken out.
    EXPECT_EQ(arrays.sample, std::vector<double>(values.begin(), values.begin() + kOwn * 3));
}

// The application's own export of a measurement (its measurement text file: LF line ends, the
// chart's own patches without the chart-ID line, named A1 ... in lines of 22) reads back with the
// same values, after the question a file without a chart-ID line asks.
TEST_F(MeasurementFileEntryTest, TheApplicationsExportReadsBack) {
    start();
    std::vector<double> measured;
    for (int i = 0; i < kOwn; ++i) {
        const auto lab = PatchLab(i);
        // The offsets set the measurement apart from the targets, so values copied from the chart
        // instead of the file would be noticed. Quarters and halves are exact in binary, which
        // allows the comparison by equality.
        measured.insert(measured.end(), {lab[0] + 0.25, lab[1] - 0.5, lab[2] + 0.75});
    }
    for (const bool uv : {false, true}) {
        SCOPED_TRACE(uv);
        HostArrays fresh;
        arrays = fresh;
        // Questions shown so far; the export has to add exactly one, the question about the
        // missing chart-ID line.
        const std::size_t asked = ui.shown().size();
        ASSERT_EQ(measure(MeasureFileText(kOwn, "SpectroScan", uv, measured.data()),
                          "MIRAL QM04_SpectroScan_040120_T.txt"),
                  kMRDOk);
        EXPECT_EQ(host.takeFaultLines(), Lines{});
        EXPECT_EQ(arrays.sample, measured);
        EXPECT_EQ(info.m_usMeasFilter, uv ? 2 : 1);
        ASSERT_EQ(ui.shown().size(), asked + 1);
        EXPECT_EQ(ui.shown().back(), "OPE0001");
    }
    // Answered No, nothing is handed over.
    HostArrays fresh;
    arrays = fresh;
    ui.answer("OPE0001", "NO Button");
    // Done step by step because measure would prepare the answer Yes in place of the No set above.
    const fs::path file = scratch / "measured" / "export.txt";
    WriteFileText(file, MeasureFileText(kOwn, "SpectroScan", false, measured.data()));
    ui.file = file;
    ASSERT_EQ(entry.DoStart(&info), kMRDOk);
    arrays.attach(info);
    EXPECT_EQ(entry.DoGetData(&info), kMRDCancelled);
    EXPECT_EQ(arrays.sample, std::vector<double>(arrays.sample.size(), -1.0));
}

// The open panel says what it opens, shows measurement files (all files the second choice) and
// starts in the folder of the last file, on the host's window.
TEST_F(MeasurementFileEntryTest, TheOpenPanelIsForMeasurementFiles) {
    start();
    ASSERT_EQ(measure(MeasurementFile(kWithId, {"id", "L", "a", "b"})), kMRDOk);
    // A second start, after one that read a file: only now is there a last folder for the panel to
    // begin in. Its request is left in ui.lastPanel.
    ASSERT_EQ(entry.DoStart(&info), kMRDOk);
    const instr::FileRequest& panel = ui.lastPanel;
    EXPECT_EQ(panel.title, "Open a Measurement File");
    EXPECT_EQ(panel.filters,
              (std::vector<std::string>{"Measurement files (" +
                                            std::string(instr::kMeasurementFilePatterns) + ")",
                                        "All files (*)"}));
    EXPECT_EQ(panel.start, scratch / "measured");
    EXPECT_EQ(panel.parent, host.toolWindow());
}

// Qt's own panel: its title, filters and folder as asked, and the choice handed on only once the
// panel has closed, so that the result window it leads to is not left behind it.
TEST_F(MeasurementFileEntryTest, QtsPanelClosesBeforeTheChoiceGoesOn) {
    instr::SetPlugInUi(nullptr); // the Qt panel
    // Puts the scripted interface back when the test ends, even if an ASSERT leaves it early.
    // Otherwise the tests after it would open real panels.
    struct Restore {
        ScriptedUi& ui;
        ~Restore() { instr::SetPlugInUi(&ui); }
    } restore{ui};
    const fs::path file = scratch / "measured" / "chart.txt";
    WriteFileText(file, "x");
    // The outer optional tells whether the callback has run, the inner one whether a file was
    // chosen. A cancelled panel would give an outer value with nothing inside.
    std::optional<std::optional<fs::path>> answer;
    // Starts as true, so the last check fails too if the callback is never called.
    bool shownWhenAnswered = true;
    QFileDialog* panel = nullptr;
    instr::FileRequest request;
    request.title = "Open a Measurement File";
    request.filters = {"Measurement files (*.txt)", "All files (*)"};
    request.start = scratch / "measured";
    instr::Ui().chooseFile(request, [&](std::optional<fs::path> chosen) {
        shownWhenAnswered = panel != nullptr && panel->isVisible();
        answer = std::move(chosen);
    });
    // chooseFile hands out no pointer and returns while the panel is still open, so the panel is
    // looked up among the visible windows. The callback refers to the same variable and finds it
    // set when the choice is made.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* p = qobject_cast<QFileDialog*>(w); p && p->isVisible()) {
            panel = p;
        }
    }
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->windowTitle(), QStringLiteral("Open a Measurement File"));
    EXPECT_EQ(panel->nameFilters(), (QStringList{QStringLiteral("Measurement files (*.txt)"),
                                                 QStringLiteral("All files (*)")}));
    EXPECT_EQ(panel->selectedNameFilter(), QStringLiteral("Measurement files (*.txt)"));
    EXPECT_EQ(fs::path(panel->directory().absolutePath().toStdString()), scratch / "measured");
    panel->selectFile(QString::fromStdString(file.string()));
    // accept is protected in QFileDialog but public in QDialog. It is virtual, so the call through
    // the base still runs the file panel's own version.
    static_cast<QDialog*>(panel)->accept();
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(*answer, std::optional<fs::path>(file));
    EXPECT_FALSE(shownWhenAnswered);
}

TEST_F(MeasurementFileEntryTest, UnknownFilterMeansUVAndItsTargets) {
    start();
    ASSERT_EQ(measure(MeasurementFile(kWithId, {"id", "L", "a", "b"}, "Unknown")), kMRDOk);
    EXPECT_EQ(info.m_usMeasFilter, 2);
    // A filter the file calls Unknown is treated as UV, in the code handed to the host and in the
    // window alike.
    EXPECT_EQ(entry.resultWindow()->uvState()->text(), "on");
}

TEST_F(MeasurementFileEntryTest, TheFolderOfTheFileIsRememberedPerUser) {
    start();
    ASSERT_EQ(measure(MeasurementFile(kWithId, {"id", "L", "a", "b"})), kMRDOk);
    EXPECT_EQ(entry.startFolder(), scratch / "measured");
    EXPECT_EQ(instr::ReadUserState("MRHLSpectrolino").textAt("savePanelPath"),
              (scratch / "measured").string());
    // The state belongs to the user and is not written into the plug-in's bundle, which several
    // users may share.
    EXPECT_FALSE(fs::exists(bundle / "Resources" / "MRHLSpectrolino.plist"));
    // A new entry has nothing in memory, so the folder it starts with must come from the stored
    // state.
    MeasurementFileEntry later; // after a restart
    EXPECT_EQ(later.startFolder(), scratch / "measured");
    // A cancelled panel ends as cancelled.
    ui.file.reset();
    ASSERT_EQ(entry.DoStart(&info), kMRDOk);
    EXPECT_EQ(host.results().back(), kMRDCancelled);
    EXPECT_EQ(ui.lastStart, scratch / "measured");
}

TEST_F(MeasurementFileEntryTest, DemonstrationMeasuresTheTargets) {
    start("U");
    ui.modal = [&](QDialog&) {
        // Goes over all 231 patches, the chart-ID row included: measured values equal to the
        // targets must leave none marked.
        for (int i = 0; i < kWithId; ++i) {
            EXPECT_FALSE(entry.resultWindow()->view()->isMarked(i));
        }
        return 1;
    };
    // The empty text would be refused with kMRDChartFault in a real measurement. That it succeeds
    // shows that the demonstration does not use the file's content.
    ASSERT_EQ(measure(""), kMRDOk);
    EXPECT_EQ(arrays.sample, arrays.target);
    EXPECT_EQ(info.m_usMeasFilter, 1);
}

} // namespace
