#include "instruments/measurefile/MeasurementFileEntry.h"

#include "InstrTestSupport.h"
#include "TextFit.h"
#include "instruments/common/InstrumentCodes.h"
#include "instruments/plugin/MeasurementFile.h"
#include "instruments/plugin/PlugInUi.h"
#include "instruments/plugin/UserState.h"
#include "support/QtTestApp.h"

#include <QApplication>
#include <QFileDialog>
#include <QScreen>
#include <QLabel>
#include <QWindow>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using namespace hl;
using namespace hl::test;
using hl::instr::MeasurementFileEntry;

constexpr int kOwn = 210;    // the chart's own patches, 10 lines of 21
constexpr int kWithId = 231; // with the chart-ID row

std::string Crlf(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& l : lines) {
        text += l + "\r\n";
    }
    return text;
}

std::array<double, 3> PatchLab(int i) {
    return {20.0 + i % 70, static_cast<double>(i % 7 - 3), static_cast<double>(i % 11 - 5)};
}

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
    std::string uv = Crlf(target);
    uv.replace(uv.find("Filter=NoUV"), 11, "Filter=UVcut");
    WriteFileText(folder / "Target_UV.txt", uv);
}

// A measurement file of `rows` rows; the columns in the given order ("L", "a", "b", "id",
// "name"); every patch i measured as PatchLab(i % 210).
std::string MeasurementFile(int rows, const std::vector<std::string>& order,
                            const std::string& filter = "No", const char* end = "\r\n") {
    std::map<std::string, std::string> names{{"L", "LAB_L"},
                                             {"a", "lab_a"},
                                             {"b", "LAB_B"},
                                             {"id", "SAMPLE_ID"},
                                             {"name", "SAMPLE_NAME"}};
    std::string format;
    for (const auto& c : order) {
        format += (format.empty() ? "" : "\t") + names[c];
    }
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
        const auto lab = PatchLab(i % kOwn);
        std::string row;
        for (const auto& c : order) {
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
    std::string text;
    for (const auto& l : lines) {
        text += l + end;
    }
    return text;
}

class MeasurementFileEntryTest : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        env.Set("XDG_CONFIG_HOME", (scratch / "config").c_str());
        fs::create_directories(scratch / "measured");
    }
    void start(const std::string& mode = "0") {
        bundle = MakeBundle(scratch, "MRHLSpectrolino", mode);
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
        ui.file = file;
        EXPECT_EQ(entry.DoStart(&info), kMRDOk);
        arrays.attach(info);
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
        EXPECT_EQ(cut, std::vector<std::string>{});
        EXPECT_EQ(shown == QString::fromStdString(c.name), c.whole) << shown.toStdString();
        EXPECT_EQ(tip, c.whole ? QString() : QString::fromStdString(c.name));
        EXPECT_LE(frame.width(), QApplication::primaryScreen()->availableGeometry().width());
    }
}

// The result window stays over the host's window, as the open panel (a sheet on it) does, so
// that neither hides behind the other.
TEST_F(MeasurementFileEntryTest, TheResultWindowStaysOverTheHostsWindow) {
    start();
    const QWindow* over = nullptr;
    ui.modal = [&](QDialog& window) {
        over = window.windowHandle() ? window.windowHandle()->transientParent() : nullptr;
        return 1;
    };
    ASSERT_EQ(measure(MeasurementFile(kWithId, {"id", "name", "L", "a", "b"})), kMRDOk);
    ASSERT_NE(host.toolWindow()->windowHandle(), nullptr);
    EXPECT_EQ(over, host.toolWindow()->windowHandle());
}

TEST_F(MeasurementFileEntryTest, ColumnsAreTakenByNameWhateverTheirOrder) {
    start();
    ASSERT_EQ(measure(MeasurementFile(kWithId, {"id", "L", "a", "b"})), kMRDOk);
    const std::vector<double> first = arrays.sample;
    HostArrays again;
    arrays = again;
    ASSERT_EQ(measure(MeasurementFile(kWithId, {"a", "b", "name", "L", "id"})), kMRDOk);
    EXPECT_EQ(arrays.sample, first);
}

// A file that is no measurement of the chart is named once, with what to do, and the measurement
// ends as cancelled, so that the host adds no list of faults; the flags still say why.
TEST_F(MeasurementFileEntryTest, FaultyFilesAreRefusedWithTheirDetail) {
    start();
    const auto refusedOnce = [&](std::size_t before) {
        ASSERT_EQ(ui.shown().size(), before + 1);
        EXPECT_EQ(ui.shown().back(), "Bad_file");
        ASSERT_FALSE(ui.messages().empty());
        const std::string message = ui.messages().back();
        EXPECT_NE(message.find("\u201cchart.txt\u201d"), std::string::npos) << message;
        EXPECT_NE(message.find("Export"), std::string::npos) << message;
        EXPECT_EQ(message.find("%1"), std::string::npos) << message;
    };
    struct Case {
        std::string text;
        int32_t detail;
    } cases[] = {
        {MeasurementFile(kOwn, {"id", "L", "a", "b"}), instr::kErrNumberOfSets},
        {MeasurementFile(kWithId, {"id", "L", "a", "b"}, "No", "\n"),
         instr::kErrDataFormat | instr::kErrData},
        {MeasurementFile(kWithId, {"id", "L", "a"}), instr::kErrDataFormat},
    };
    for (const Case& c : cases) {
        info.m_lErrDetail = 0;
        const std::size_t before = ui.shown().size();
        EXPECT_EQ(measure(c.text), kMRDCancelled);
        EXPECT_EQ(info.m_lErrDetail & c.detail, c.detail);
        EXPECT_EQ(arrays.sample, std::vector<double>(arrays.sample.size(), -1.0));
        refusedOnce(before);
    }
    // A file that cannot be read (a folder under its name) alike.
    const fs::path folder = scratch / "measured" / "chart.txt";
    fs::remove(folder);
    fs::create_directories(folder);
    ui.file = folder;
    ASSERT_EQ(entry.DoStart(&info), kMRDOk);
    const std::size_t before = ui.shown().size();
    EXPECT_EQ(entry.DoGetData(&info), kMRDCancelled);
    refusedOnce(before);
}

// The open panel says what it opens, shows measurement files (all files the second choice) and
// starts in the folder of the last file, on the host's window.
TEST_F(MeasurementFileEntryTest, TheOpenPanelIsForMeasurementFiles) {
    start();
    ASSERT_EQ(measure(MeasurementFile(kWithId, {"id", "L", "a", "b"})), kMRDOk);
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
    struct Restore {
        ScriptedUi& ui;
        ~Restore() { instr::SetPlugInUi(&ui); }
    } restore{ui};
    const fs::path file = scratch / "measured" / "chart.txt";
    WriteFileText(file, "x");
    std::optional<std::optional<fs::path>> answer;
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
    static_cast<QDialog*>(panel)->accept();
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(*answer, std::optional<fs::path>(file));
    EXPECT_FALSE(shownWhenAnswered);
}

TEST_F(MeasurementFileEntryTest, UnknownFilterMeansUVAndItsTargets) {
    start();
    ASSERT_EQ(measure(MeasurementFile(kWithId, {"id", "L", "a", "b"}, "Unknown")), kMRDOk);
    EXPECT_EQ(info.m_usMeasFilter, 2);
    EXPECT_EQ(entry.resultWindow()->uvState()->text(), "on");
}

TEST_F(MeasurementFileEntryTest, TheFolderOfTheFileIsRememberedPerUser) {
    start();
    ASSERT_EQ(measure(MeasurementFile(kWithId, {"id", "L", "a", "b"})), kMRDOk);
    EXPECT_EQ(entry.startFolder(), scratch / "measured");
    EXPECT_EQ(instr::ReadUserState("MRHLSpectrolino").textAt("savePanelPath"),
              (scratch / "measured").string());
    EXPECT_FALSE(fs::exists(bundle / "Resources" / "MRHLSpectrolino.plist"));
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
        for (int i = 0; i < kWithId; ++i) {
            EXPECT_FALSE(entry.resultWindow()->view()->isMarked(i));
        }
        return 1;
    };
    ASSERT_EQ(measure(""), kMRDOk);
    EXPECT_EQ(arrays.sample, arrays.target);
    EXPECT_EQ(info.m_usMeasFilter, 1);
}

} // namespace
