#include "hosts/PrintJob.h"

#include "ChartTestSupport.h"
#include "HostsTestSupport.h"
#include "chart/PrintDataChart.h"
#include "foundation/ByteOrder.h"
#include "foundation/IniText.h"
#include "foundation/SafeFiles.h"
#include "hosts/InstrumentHost.h"
#include "hosts/PrinterModel.h"
#include "settings/Settings.h"
#include "support/TestSupport.h"

#include <QGuiApplication>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <gtest/gtest.h>
#include <memory>

namespace hl {
namespace {

using test::ControlOf;
using test::FakeControl;
using test::InstallFake;

// The whole road through the shared hosts: the default printer host lists "MIRAL QM04 Printer"
// (engine PortDrvTL00) and "MIRAL QM07 Printer" (engine PortDrvTL02), the default instrument
// host has "Meter", and the print-data plug-ins QM04HT and QM07HT are fakes that write the
// record they receive into the job file.
class PrintJobTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        plugIns = new test::ScratchDir("hl-hosts-job");
        test::SetOperationMode("0");
        engine = ControlOf(InstallFake(plugIns->path(), "Printer", test::kEngine, "PortDrvTL00"))
                     .release();
        ASSERT_FALSE(
            InstallFake(plugIns->path(), "Printer", test::kEngine, "PortDrvTL02").empty());
        meter =
            ControlOf(InstallFake(plugIns->path(), "Spectrophotometer", test::kInstrument, "Meter"))
                .release();
        meter->set("device_name", "Meter");
        qm04 =
            ControlOf(InstallFake(plugIns->path(), "HTMW", test::kPrintData, "QM04HT")).release();
        qm07 =
            ControlOf(InstallFake(plugIns->path(), "HTMW", test::kPrintData, "QM07HT")).release();
        const Locations locations = Locations().withPlugInsFolder(plugIns->path());
        ASSERT_EQ(InitPrinterModel(locations), 0);
        ASSERT_EQ(InitSpectrometerModel(nullptr, locations), 0);
    }
    static void TearDownTestSuite() { delete plugIns; }
    static Locations PlugIns() { return Locations().withPlugInsFolder(plugIns->path()); }
    void SetUp() override {
        test::SetOperationMode("0");
        qm04->set("result", 0);
        qm07->set("result", 0);
        meter->set("ink_type", 4);
    }
    void TearDown() override { test::SetOperationMode("0"); }

    static Value Job(const char* printer, const char* media, const char* quality, int inkInfo) {
        Value job = Value::dictionary();
        job["printer_name"] = printer;
        job["mes_machine"] = "Meter";
        job["media_name"] = media;
        job["quality"] = test::Text(quality);
        job["ink_info"] = inkInfo;
        job["status"] = 0;
        return job;
    }

    static std::vector<uint8_t> JobBytes() {
        std::error_code ec;
        return test::ReadFileBytes(PrintJobFilePath(ec));
    }

    static std::string Text(const std::vector<uint8_t>& bytes, std::size_t offset,
                            std::size_t size) {
        return std::string(reinterpret_cast<const char*>(bytes.data() + offset),
                           strnlen(reinterpret_cast<const char*>(bytes.data() + offset), size));
    }

    static inline test::ScratchDir* plugIns = nullptr;
    static inline FakeControl* engine = nullptr;
    static inline FakeControl* meter = nullptr;
    static inline FakeControl* qm04 = nullptr;
    static inline FakeControl* qm07 = nullptr;
};

// ---- The print-job record the plug-in receives ----

struct RecordCase {
    const char* name;
    const char* printer;
    const char* quality;
    const char* paperSource; // the job's "papersource_id", or null
    uint32_t hRes, vRes, expand, hConversion, pPath, media, flags;
};

class PrintJobRecordTest : public PrintJobTest, public ::testing::WithParamInterface<RecordCase> {};

TEST_P(PrintJobRecordTest, PlugInReceivesTheSpecifiedBytes) {
    const RecordCase& c = GetParam();
    Value job = Job(c.printer, "Media 2", c.quality, 0);
    if (c.paperSource) {
        job["papersource_id"] = c.paperSource;
    }
    ASSERT_EQ(MakePrnFile(job), 0);
    const std::vector<uint8_t> b = JobBytes();
    ASSERT_EQ(b.size(), 3172u);
    std::error_code ec;
    EXPECT_EQ(Text(b, 0, 1024), ChartImagePath(ec).string());
    EXPECT_EQ(Text(b, 1024, 1024), PrintJobFilePath(ec).string());
    EXPECT_EQ(LoadLE32(&b[2048]), c.hRes);
    EXPECT_EQ(LoadLE32(&b[2052]), c.vRes);
    EXPECT_EQ(LoadLE32(&b[2056]), c.media);
    EXPECT_EQ(LoadLE32(&b[2060]), 0u); // photo black
    EXPECT_EQ(LoadLE32(&b[2064]), c.expand);
    EXPECT_EQ(LoadLE32(&b[2068]), c.hConversion);
    EXPECT_EQ(LoadLE32(&b[2072]), 1u); // no "autocut_index": cut
    EXPECT_EQ(LoadLE32(&b[2076]), c.pPath);
    EXPECT_EQ(LoadLE32(&b[2080]), GetTopMargin());
    EXPECT_EQ(LoadLE32(&b[2084]), GetLeftMargin());
    EXPECT_EQ(LoadLE32(&b[2088]), 0u);
    EXPECT_EQ(LoadLE32(&b[2092]), c.flags);
    EXPECT_EQ(LoadLE16(&b[2096]), 0x220);
    EXPECT_EQ(LoadLE16(&b[2098]), 0);
    EXPECT_EQ(LoadLE32(&b[2100]), 2u); // open-API id of media 1
    EXPECT_EQ(Text(b, 2104, 1024), "");
    EXPECT_EQ(Text(b, 3128, 41), "HueLedger");
    EXPECT_EQ(b[3169] | b[3170] | b[3171], 0);
}

// "Media 2" is the glossy paper (open-API id 2). QM07 has main id 2 and roll id 12; QM04 gives it
// the ids of its plug-in's print-mode table (main and roll id 25) and the plug-in's paper paths
// (sheet feeder 65281, manual feed 3, roll 259), so the roll id goes with the manual feed and
// the roll takes the main id. QM04's 720 x 720 modes are 360 x 360 in the test settings; QM07
// asks for the nozzle check.
INSTANTIATE_TEST_SUITE_P(
    Resolutions, PrintJobRecordTest,
    ::testing::Values(RecordCase{"R1440x720", "MIRAL QM04 Printer", "Quality_Fine", nullptr, 1440,
                                 720, 4, 1, 0, 25, 0},
                      RecordCase{"R720x720", "MIRAL QM07 Printer", "Quality_Speed", "P1", 720, 720,
                                 4, 0, 1, 2, kHTMWNozzleCheck},
                      RecordCase{"R360x360", "MIRAL QM04 Printer", "Quality_Speed", "P2", 360, 360,
                                 2, 0, 3, 25, 0},
                      RecordCase{"RollPaper", "MIRAL QM04 Printer", "Quality_Fine", "P3", 1440, 720,
                                 4, 1, 259, 25, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrintJobTest, ThirdPathFollowsTheJobStatusAndTheOperationMode) {
    struct Case {
        const char* ope;
        int status;
        uint32_t flags;
        std::string dataPath;
    };
    std::error_code ec;
    const std::filesystem::path temp = PrivateTempFolder(ec);
    const Case cases[] = {
        {"C", 1, kHTMWCalibRecordPath, "/records/QM04/dat00001.clb"},
        {"0", 1, kHTMWCalibRecordPath, "/records/QM04/dat00001.clb"},
        {"C", 0, kHTMWColorIDPath, (temp / "MIRAL QM04.dat").string()},
        {"0", 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.ope) + " status " + std::to_string(c.status));
        test::SetOperationMode(c.ope);
        Value job = Job("MIRAL QM04 Printer", "Media 2", "Quality_Fine", 0);
        job["status"] = c.status;
        job["clb_path"] = "/records/QM04/dat00001.clb";
        job["autocut_index"] = 1;
        ASSERT_EQ(MakePrnFile(job), 0);
        const std::vector<uint8_t> b = JobBytes();
        ASSERT_EQ(b.size(), 3172u);
        EXPECT_EQ(LoadLE32(&b[2092]), c.flags);
        EXPECT_EQ(Text(b, 2104, 1024), c.dataPath);
        EXPECT_EQ(LoadLE32(&b[2072]), 0u);
    }
}

TEST_F(PrintJobTest, PlugInResultsMapToApplicationCodes) {
    const std::pair<int32_t, int> cases[] = {{0, 0},    {-12, 700}, {-9, 702}, {-8, 733}, {-6, 732},
                                             {-3, 732}, {-5, 731},  {-4, 731}, {-2, 730}, {-7, 718},
                                             {-1, 718}, {-11, 719}, {5, 718}};
    for (const auto& [result, code] : cases) {
        SCOPED_TRACE(result);
        qm04->set("result", result);
        EXPECT_EQ(MakePrnFile(Job("MIRAL QM04 Printer", "Media 2", "Quality_Fine", 0)), code);
        EXPECT_EQ(GetHTMWErrorCode(result), code);
        // A failed job leaves no job file for the engine to send.
        std::error_code ec;
        EXPECT_EQ(std::filesystem::exists(PrintJobFilePath(ec)), code == 0);
    }
    EXPECT_EQ(GetMakeTiffErrorCodeKey(GetHTMWErrorCode(-7)), std::optional<std::string>("ERR0018"));
    EXPECT_EQ(GetMakeTiffErrorCodeKey(GetHTMWErrorCode(-12)),
              std::optional<std::string>("ERR0000"));
}

// A print mode the plug-in refuses is named in the message, with its resolution (once: the
// quality names carry theirs) and paper; other failures keep their key's own text.
TEST_F(PrintJobTest, RefusedPrintModeIsNamedInTheMessage) {
    const Value job = Job("MIRAL QM04 Printer", "Media 2", "Quality_Fine", 0);
    qm04->set("result", kHTMWInvalid);
    ASSERT_EQ(MakePrnFile(job), kJobRefusedRecord);
    const std::optional<std::string> message = ChartJobMessage(kJobRefusedRecord, job);
    ASSERT_TRUE(message.has_value());
    const std::string named = test::Text("Quality_Fine") + " on Media 2";
    ASSERT_NE(test::Text("Quality_Fine").find("1440 x 720"), std::string::npos);
    EXPECT_NE(message->find(named), std::string::npos) << *message;
    EXPECT_EQ(message->find("1440 x 720"), message->rfind("1440 x 720")) << *message;
    // A name that does not show the calibration index's resolution gets it added.
    EXPECT_EQ(PrintModeName(Job("MIRAL QM04 Printer", "Media 2", "Quality_Speed", 0)),
              test::Text("Quality_Speed") + " (360 x 360 dpi) on Media 2");
    EXPECT_FALSE(ChartJobMessage(kJobFailure, job).has_value());
    EXPECT_FALSE(ChartJobMessage(kJobOK, job).has_value());
    // Without a calibration index only the names are given.
    EXPECT_EQ(PrintModeName(Job("MIRAL QM04 Printer", "No Media", "Quality_Fine", 0)),
              test::Text("Quality_Fine") + " on No Media");
}

TEST_F(PrintJobTest, MissingOrNonConformingPrintDataPlugInGives700) {
    const Value job = Job("MIRAL QM06 Printer", "Media 2", "Quality_Fine", 0);
    EXPECT_EQ(MakePrnFileForModel(job, "MIRAL QM06", PlugIns()), 700);
    InstallFake(plugIns->path(), "HTMW", test::kEngine, "QM06HT");
    EXPECT_EQ(MakePrnFileForModel(job, "MIRAL QM06", PlugIns()), 700);
    // A job of no calibration index of the model.
    EXPECT_EQ(MakePrnFileForModel(Job("MIRAL QM04 Printer", "No Media", "Quality_Fine", 0),
                                  "MIRAL QM04", PlugIns()),
              718);
}

// ---- The chart description ----

// A chart description of one colour replacement table with entries for the resolutions.
Data RepTableBlock(std::initializer_list<std::pair<uint16_t, uint16_t>> resolutions) {
    SRepInfoTable table;
    for (auto [x, y] : resolutions) {
        SRepInfo e;
        e.m_usResolutionX = x;
        e.m_usResolutionY = y;
        e.m_stSize = SMTFSize{kUnitPixel, 10.0, 10.0};
        e.m_usColorNum = 4;
        table.entries.push_back(e);
    }
    table.m_usCount = static_cast<uint16_t>(table.entries.size());
    return EncodeRepTable(table);
}

// ---- The chart's channels as each model's print-data plug-in reads them ----

// The logical value of a chart channel: separated colour in the first four, the complement
// (255 - v) stored in the extra samples after them.
uint32_t InkValue(uint32_t stored, std::size_t channel) {
    return channel < 4 ? stored : 255 - stored;
}

// A chart whose every pixel carries ink value 20 + 20 j in channel j.
void WriteChannelChart(const std::filesystem::path& path, std::size_t channels) {
    test::TiffForm form;
    form.width = 36;
    form.length = 24;
    form.samples = static_cast<uint16_t>(channels);
    form.extraSamples = static_cast<uint16_t>(channels - 4);
    for (std::size_t j = 0; j < channels; ++j) {
        form.background.push_back(static_cast<uint16_t>(InkValue(20 + 20 * j, j)));
    }
    test::WriteTiff(path, form);
}

// The ink codes under the key of the definition file's section, as the file says them.
std::vector<int32_t> DefinitionCodes(std::string_view text, std::string_view section,
                                     std::string_view key) {
    std::vector<int32_t> out;
    if (auto list = GetArrayFromCSV(ViewOf(GetTargetStringInSection(text, section, key, "=")),
                                    ",")) {
        for (const std::string& code : *list) {
            out.push_back(std::stoi(code));
        }
    }
    return out;
}

// Every definition's print-data plug-in gets the chart with the channels its definition names
// for it ("HTMWChartInks" of [Module], read here from the file), else the model's inks as the
// application's chart has them: channel j carries the model's channel of that ink, blank where
// the model has none.
TEST_F(PrintJobTest, ChartHandedToEachPlugInHasTheChannelsItsDefinitionNames) {
    namespace fs = std::filesystem;
    test::ScratchDir fakes("hl-hosts-channels");
    std::error_code ec;
    const fs::path chart = ChartImagePath(ec);
    ASSERT_FALSE(ec);
    const ValuePtr all = IniFileModel::defaultIniFileModel().getPrinterDriverIniDic(std::nullopt);
    ASSERT_TRUE(all && all->asDictionary());
    std::size_t models = 0;
    for (const auto& [model, definition] : *all->asDictionary()) {
        SCOPED_TRACE(model);
        const auto file =
            ReadRegularFile(test::HostsSettingsFolder() / (model + ".ini"), kAnyFileSize);
        ASSERT_TRUE(file);
        const std::string_view text(reinterpret_cast<const char*>(file->data()), file->size());
        const std::vector<int32_t> inks = DefinitionCodes(text, "Ink", "InkCode");
        std::vector<int32_t> reads = DefinitionCodes(text, "Module", "HTMWChartInks");
        if (reads.empty()) {
            reads = inks;
        }
        if (model == "MIRAL QM09") {
            // Front end A's chart-job driver takes eight channels and no other number.
            EXPECT_EQ(reads.size(), 8u);
        }
        const auto plugIn = GetHtmwName(model);
        ASSERT_TRUE(plugIn);
        const fs::path folder = fakes / model;
        std::unique_ptr<FakeControl> fake =
            ControlOf(InstallFake(folder, "HTMW", test::kPrintData, *plugIn));
        ASSERT_TRUE(fake);

        // A print mode of the model's first paper.
        const std::string media =
            "Media " + std::string(definition.find("media")->find("0")->find("media_id")->textAt(
                           "openapi_id"));
        Value job;
        HTMW_INFO_EX info;
        for (const char* quality :
             {"Quality_Speed", "Quality_Fine", "Quality_SuperFine", "Quality_SuperMode"}) {
            for (int ink : {0, 1}) {
                Value candidate = Job((model + " Printer").c_str(), media.c_str(), quality, ink);
                if (job.isNull() && FillHTMWInfo(candidate, model, info) == kJobOK) {
                    job = candidate;
                }
            }
        }
        ASSERT_FALSE(job.isNull());

        WriteChannelChart(chart, inks.size());
        ASSERT_EQ(MakePrnFileForModel(job, model, Locations().withPlugInsFolder(folder)), kJobOK);
        const Value handed = fake->recorded("chart");
        ASSERT_TRUE(handed.asData());
        const fs::path readBack = fakes / (model + ".tif");
        test::WriteFileBytes(readBack, *handed.asData());
        const std::optional<test::TiffImage> image = test::ReadTiff(readBack);
        ASSERT_TRUE(image);
        ASSERT_EQ(image->samples, reads.size());
        const std::vector<uint32_t> pixel = image->Pixel(5, 5);
        for (std::size_t j = 0; j < reads.size(); ++j) {
            const auto at = std::ranges::find(inks, reads[j]);
            const uint32_t expected =
                at == inks.end() ? 0 : 20 + 20 * static_cast<uint32_t>(at - inks.begin());
            EXPECT_EQ(InkValue(pixel[j], j), expected) << "channel " << j;
        }
        // Its chart is the application's own unless it reads other channels; a copy goes.
        const std::vector<uint8_t> record = JobBytes();
        ASSERT_EQ(record.size(), 3172u);
        EXPECT_EQ(Text(record, 0, 1024) == chart.string(), reads == inks);
        EXPECT_FALSE(fs::exists(PrivateTempFolder(ec) / kPrintDataChartName));
        ++models;
    }
    EXPECT_EQ(models, 17u);
    fs::remove(chart, ec);
}

// QM09's six-ink chart through the application's hand-off to the real QM09HT bundle, whose front
// end reads eight channels, makes a job.
TEST_F(PrintJobTest, QM09ChartThroughTheHandOffMakesAJob) {
    namespace fs = std::filesystem;
    test::ScratchDir tree("hl-hosts-qm09");
    const fs::path built = fs::path(HL_TREE_PLUGINS_DIR) / "HTMW" / "QM09HT.bundle";
    const fs::path bundle = tree / "HTMW" / "QM09HT.bundle";
    fs::create_directories(bundle);
    fs::copy_file(built / "QM09HT.so", bundle / "QM09HT.so");
    fs::copy(built / "Resources", bundle / "Resources", fs::copy_options::recursive);
    std::error_code ec;
    const fs::path chart = ChartImagePath(ec);
    ASSERT_FALSE(ec);
    ASSERT_EQ(GetInkCodeArray("MIRAL QM09").asArray()->size(), 6u);
    WriteChannelChart(chart, 6);

    Value job = Job("MIRAL QM09 Printer", "Media 2", "Quality_Speed", 0);
    job["papersource_id"] = "P1";
    ::testing::internal::CaptureStderr();
    const int code = MakePrnFileForModel(job, "MIRAL QM09", Locations().withPlugInsFolder(tree.path()));
    const std::string messages = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, kJobOK) << messages;
    EXPECT_GT(fs::file_size(PrintJobFilePath(ec), ec), 0u);
    EXPECT_FALSE(fs::exists(PrivateTempFolder(ec) / kPrintDataChartName));
    fs::remove(PrintJobFilePath(ec), ec);
    fs::remove(chart, ec);
}

TEST_F(PrintJobTest, ChartBaseCopiesThePlugInsBlock) {
    const Data block = RepTableBlock({{720, 720}});
    meter->set("block", Value(block));
    SDataHeader header;
    std::memset(&header, 0, sizeof header);
    Value job = Job("MIRAL QM07 Printer", "Media 2", "Quality_Speed", 0);
    job["serial_no"] = "S1";
    ASSERT_EQ(MakeTiffFileBase(nullptr, job, header, 0), 0);
    ASSERT_NE(test::ByValue(header.m_pucData), nullptr);
    ASSERT_EQ(test::ByValue(header.m_ulDataSize), block.size());
    EXPECT_EQ(Data(header.m_pucData, header.m_pucData + block.size()), block);
    ReleaseChartBlock(header);
    const Value prepare = meter->recorded("prepare");
    EXPECT_EQ(*prepare.find("serial"), Value("S1"));
    EXPECT_EQ(*prepare.find("ink_set"), Value(0));
    EXPECT_EQ(*prepare.find("sel_calib_index"), Value("070110"));

    // A plug-in that composes nothing: 718.
    meter->set("block", Value(Data{}));
    EXPECT_EQ(MakeTiffFileBase(nullptr, job, header, 0), 718);
    EXPECT_EQ(test::ByValue(header.m_pucData), nullptr);
}

// A drawable chart: a template and the application's logo; only the replacement
// entries of the description change between the cases.
class ChartImageTest : public PrintJobTest {
protected:
    void SetUp() override {
        PrintJobTest::SetUp();
        test::TiffForm form;
        form.xResolution = 720.0F;
        form.yResolution = 720.0F;
        test::WriteTiff(images / "template.tif", form);
        test::TiffForm logo;
        logo.width = 10;
        logo.length = 10;
        logo.xResolution = 720.0F;
        logo.yResolution = 720.0F;
        test::WriteTiff(test::HostsSettingsFolder() / "MRHLLogo.tif", logo);
        meter->set("template", (images / "template.tif").string());
        std::error_code ec;
        std::filesystem::remove(ChartImagePath(ec), ec);
    }
    void TearDown() override {
        std::filesystem::remove(test::HostsSettingsFolder() / "MRHLLogo.tif");
        PrintJobTest::TearDown();
    }
    static long Finishes() {
        const auto calls = meter->calls();
        return std::count(calls.begin(), calls.end(), "DoFinish");
    }
    test::ScratchDir images{"hl-hosts-chart"};
};

TEST_F(ChartImageTest, ChartWithoutReplacementForTheResolutionFailsWith718) {
    // QM07 "Quality_Speed" prints at 720 x 720.
    const Value job = Job("MIRAL QM07 Printer", "Media 2", "Quality_Speed", 0);
    meter->set("block", Value(RepTableBlock({{1440, 720}, {2880, 1440}})));
    const long finishes = Finishes();
    EXPECT_EQ(MakeTiffFile(nullptr, job, -1, 0, std::nullopt), 718);
    EXPECT_EQ(Finishes(), finishes + 1);
    EXPECT_EQ(GetMrdplugInfo()->m_pTiffDataHeader, nullptr);
    std::error_code ec;
    EXPECT_FALSE(std::filesystem::exists(ChartImagePath(ec)));
    // No "serial_no" in the job: the prepare entries end there, so no ink set either.
    EXPECT_EQ(*meter->recorded("prepare").find("ink_set"), Value(-1));

    // The same chart with an entry for 720 x 720 is drawn, and the job made from it.
    meter->set("block", Value(RepTableBlock({{1440, 720}, {720, 720}})));
    ASSERT_EQ(MakeTiffFile(nullptr, job, -1, 0, std::nullopt), 0);
    EXPECT_TRUE(test::ReadTiff(ChartImagePath(ec)).has_value());
    ASSERT_EQ(MakePrnFile(job), 0);
    EXPECT_EQ(JobBytes().size(), 3172u);
}

// The whole road through the plug-ins the real loader found: the instrument's description (a
// row of 5 mm patches and a replacement table) plus the application's logo and comment line
// becomes "TempChart.tif", and the print-data plug-in receives the record of that chart.
TEST_F(ChartImageTest, WholeRoadThroughTheLoadedPlugIns) {
    // The comment line is rendered with the platform's text drawing.
    std::unique_ptr<QGuiApplication> app;
    int argc = 1;
    char name[] = "hosts_tests";
    char* argv[] = {name, nullptr};
    if (QGuiApplication::instance() == nullptr) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    }
    test::TiffForm form;
    form.width = 400;
    form.length = 300;
    test::WriteTiff(images / "template.tif", form);
    test::TiffForm logo;
    logo.width = logo.length = 10;
    logo.xResolution = logo.yResolution = 180.0F;
    logo.background = {0, 0, 0, 77};
    test::WriteTiff(test::HostsSettingsFolder() / "MRHLLogo.tif", logo);

    SRectInfo rect;
    rect.m_usLineLength = 5;
    rect.m_ulPatchCount = 5;
    rect.m_stStart = {kUnitMillimetre, 2, 2};
    rect.m_usPatchUnit = kUnitMillimetre;
    rect.m_dPatchWidth = rect.m_dPatchHeight = 5;
    rect.m_usColorNum = 4;
    std::vector<int32_t> colors;
    for (int32_t p = 0; p < 5; ++p) {
        colors.insert(colors.end(), {10 + 40 * p, 0, 0, 0});
    }
    SRepInfoTable table;
    for (auto [x, y] : {std::pair{1440, 720}, std::pair{360, 360}}) {
        SRepInfo e;
        e.m_usResolutionX = static_cast<uint16_t>(x);
        e.m_usResolutionY = static_cast<uint16_t>(y);
        e.m_stSize = {kUnitPixel, -1, -1};
        e.m_usColorNum = 4;
        table.entries.push_back(e);
    }
    table.m_usCount = 2;
    table.entries[0].m_lFromColor[0] = 90; // patch 2, for 1440 x 720 jobs only
    table.entries[0].m_lToColor[1] = 111;
    table.entries[1].m_lFromColor[0] = 50; // patch 1, for 360 x 360 jobs
    table.entries[1].m_lToColor[2] = 200;
    SDataHeader built;
    std::memset(&built, 0, sizeof built);
    ASSERT_EQ(
        test::BuildBlock(built, {test::RectRecord(rect, colors), test::RepTableRecord(table)}), 0);
    Data block(built.m_pucData, built.m_pucData + built.m_ulDataSize);
    std::free(built.m_pucData);
    meter->set("block", Value(block));
    meter->set("ink_type", 1); // four inks: the comment line's colour has the canvas's channels

    // QM04 "Quality_Speed" prints at 360 x 360.
    Value job = Job("MIRAL QM04 Printer", "Media 2", "Quality_Speed", 0);
    job["serial_no"] = "S1";
    job["temperature"] = 23;
    job["humidity"] = 45;
    const auto prints = [] {
        const auto calls = qm04->calls();
        return std::count(calls.begin(), calls.end(), "MakePrnFileEx");
    };
    const long printsBefore = prints();
    ASSERT_EQ(TiffMakeProc(nullptr, job, 0), 0);

    std::error_code ec;
    const std::optional<test::TiffImage> chart = test::ReadTiff(ChartImagePath(ec));
    ASSERT_TRUE(chart.has_value());
    test::ExpectFivePatchRow(*chart);
    // The logo at the instrument's (10 mm, 10 mm) = (142, 142), doubled from 180 to 360 dpi.
    EXPECT_EQ(chart->Pixel(142, 142), (std::vector<uint32_t>{0, 0, 0, 77}));
    EXPECT_EQ(chart->Pixel(161, 161), (std::vector<uint32_t>{0, 0, 0, 77}));
    EXPECT_EQ(chart->Pixel(162, 162), (std::vector<uint32_t>{0, 0, 0, 0}));
    // The comment box at (10, 20) mm = (142, 283), 140 x 6 mm = 1984 x 85 px, enlarged the canvas;
    // the line is black ink only.
    EXPECT_EQ(chart->width, 2126u);
    EXPECT_EQ(chart->length, 368u);
    uint32_t inked = 0;
    for (uint32_t y = 170; y < chart->length; ++y) {
        for (uint32_t x = 0; x < chart->width; ++x) {
            if (chart->At(x, y, 3) != 0) {
                ++inked;
                EXPECT_TRUE(x >= 142 && y >= 283) << x << "," << y;
            }
            EXPECT_EQ(chart->At(x, y, 0) | chart->At(x, y, 1) | chart->At(x, y, 2), 0u);
        }
    }
    EXPECT_GT(inked, 100u);

    // The print-data plug-in got the record of this chart.
    EXPECT_EQ(prints(), printsBefore + 1);
    const std::vector<uint8_t> b = JobBytes();
    ASSERT_EQ(b.size(), 3172u);
    EXPECT_EQ(Text(b, 0, 1024), ChartImagePath(ec).string());
    EXPECT_EQ(LoadLE32(&b[2048]), 360u);
    EXPECT_EQ(LoadLE32(&b[2052]), 360u);
    EXPECT_EQ(LoadLE32(&b[2064]), 2u);
    EXPECT_EQ(LoadLE32(&b[2068]), 0u);
    EXPECT_EQ(LoadLE32(&b[2080]), 3u); // the instrument's margins
    EXPECT_EQ(LoadLE32(&b[2084]), 5u);

    // A description whose patch record claims more colour values than the block holds is
    // refused before anything is read or drawn: no chart, no job.
    Data overrun = block;
    StoreLE32(overrun.data() + chartrec::rect::kColorSize, 4u * 4u * 5u + 4096u);
    meter->set("block", Value(overrun));
    std::filesystem::remove(ChartImagePath(ec), ec);
    std::filesystem::remove(PrintJobFilePath(ec), ec);
    EXPECT_EQ(TiffMakeProc(nullptr, job, 0), 718);
    EXPECT_FALSE(std::filesystem::exists(ChartImagePath(ec)));
    EXPECT_FALSE(std::filesystem::exists(PrintJobFilePath(ec)));
    EXPECT_EQ(prints(), printsBefore + 1);
}

// A job killed mid-way leaves its staged file behind; the next start removes those no
// running job holds locked, and nothing else of the private temporary folder.
TEST(AbandonedJobFiles, StartRemovesTheStagedFilesNoJobHolds) {
    namespace fs = std::filesystem;
    test::ScratchDir run("hl-hosts-staged");
    fs::permissions(run.path(), fs::perms::owner_all, fs::perm_options::replace);
    test::ScopedEnv env;
    env.Set("XDG_RUNTIME_DIR", run.path().c_str());
    std::error_code ec;
    const fs::path folder = PrivateTempFolder(ec);
    ASSERT_FALSE(ec) << ec.message();
    const std::vector<uint8_t> job(64, 0x1b);
    for (const char* name : {"Chart.prn.a1B2c3", "Chart.prn.zzzzzz", "Chart.prn.held00",
                             "Chart.prn", "Chart.prn.short", "TempChart.tif.abc123"}) {
        test::WriteFileBytes(folder / name, job);
    }
    // A link under a staged name is neither followed nor removed.
    test::WriteFileBytes(run.path() / "elsewhere", job);
    fs::create_symlink(run.path() / "elsewhere", folder / "Chart.prn.linked");
    // The running job's lock.
    const UniqueFd held(::open((folder / "Chart.prn.held00").c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(held.valid());
    ASSERT_EQ(::flock(held.get(), LOCK_EX), 0);

    EXPECT_EQ(RemoveAbandonedJobFiles(), 2u);
    for (const char* gone : {"Chart.prn.a1B2c3", "Chart.prn.zzzzzz"}) {
        EXPECT_FALSE(fs::exists(folder / gone)) << gone;
    }
    for (const char* kept : {"Chart.prn.held00", "Chart.prn", "Chart.prn.short",
                             "TempChart.tif.abc123"}) {
        EXPECT_TRUE(fs::exists(folder / kept)) << kept;
    }
    EXPECT_TRUE(fs::is_symlink(folder / "Chart.prn.linked"));
    EXPECT_TRUE(fs::exists(run.path() / "elsewhere"));
}

} // namespace
} // namespace hl
