#include "CalibrationRoad.h"

#include "ChartTestSupport.h"
#include "EngineTestSupport.h"
#include "HostsTestSupport.h"
#include "calib/CalibPaperWhite.h"
#include "calib/ColourDifference.h"
#include "chart/ChartJob.h"
#include "foundation/DateTime.h"
#include "hosts/InstrumentHost.h"
#include "hosts/PrintJob.h"
#include "hosts/PrinterModel.h"
#include "interfaces/PlugIn.h"
#include "interfaces/PrintEngineProtocol.h"
#include "records/ClbFileFunctions.h"
#include "records/ClbFileModel.h"
#include "settings/IniFileModel.h"
#include "settings/Settings.h"
#include "simprint/SimulatedInstrument.h"
#include "support/QtTestApp.h"
#include "support/TestSupport.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <dlfcn.h>

namespace hl::road {

namespace {

namespace fs = std::filesystem;

const fs::path kTree = HL_TREE_PLUGINS_DIR;
constexpr const char* kPort = "TCP/IP 127.0.0.1";

// ------------------------------------------------------------------ set-up

struct Process {
    std::unique_ptr<test::ScratchDir> plugIns;
    std::unique_ptr<test::FakeControl> listing;
    // The real engines by bundle name and a printer simulator by model key, made when a road
    // first runs on a model of theirs.
    std::map<std::string, std::unique_ptr<PrintEngineProtocol>> engines;
    std::map<std::string, std::unique_ptr<test::SimPrinter>> printers;
};

Process& TheProcess() {
    static Process p;
    return p;
}

std::unique_ptr<PrintEngineProtocol> LoadEngine(const fs::path& bundle, const std::string& name,
                                                std::string& failure) {
    const fs::path library = bundle / (name + ".so");
    void* handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        failure = std::string("cannot load the engine: ") + ::dlerror();
        return nullptr;
    }
    auto get =
        reinterpret_cast<HLPrincipalClassFunction>(::dlsym(handle, HL_PRINCIPAL_CLASS_SYMBOL));
    const HLPrincipalClass* cls = get != nullptr ? get() : nullptr;
    if (cls == nullptr) {
        failure = "the engine has no principal class";
        return nullptr;
    }
    return std::unique_ptr<PrintEngineProtocol>(
        static_cast<PrintEngineProtocol*>(cls->create(PrintEngineProtocol::kProtocolName)));
}

std::string SetUpOnce() {
    test::App();
    if (std::string f = test::SetUpHostsSettings(); !f.empty()) {
        return f;
    }
    std::atexit(test::RemoveHostsSettings);
    test::SetOperationMode("0");
    // The application's logo on the chart, as the application tree has it.
    {
        std::error_code ec;
        fs::copy_file(fs::path(HL_TREE_RESOURCES_DIR) / "MRHLLogo.tif",
                      test::HostsSettingsFolder() / "MRHLLogo.tif",
                      fs::copy_options::overwrite_existing, ec);
        if (ec) {
            return "cannot copy the application's logo: " + ec.message();
        }
    }
    Process& p = TheProcess();
    p.plugIns = std::make_unique<test::ScratchDir>("hl-road-plugins");
    const fs::path folder = p.plugIns->path();
    // The printer list: the hosts tests' fake engine lists one printer of each road model, with
    // photo black ink.
    p.listing = test::ControlOf(test::InstallFake(folder, "Printer", test::kEngine, "PortDrvTL00"));
    if (!p.listing) {
        return "cannot install the fake engine that lists the printer";
    }
    // The host lists the models of the engines it finds: fakes with the other road models'
    // engine names make their printers known (the first engine alone lists them).
    for (const RoadModel& m : RoadModels()) {
        if (const std::string name = m.engine; name != "PortDrvTL00" &&
            !fs::exists(folder / "Printer" / (name + ".bundle")) &&
            test::InstallFake(folder, "Printer", test::kEngine, name).empty()) {
            return "cannot install the fake engine " + name;
        }
    }
    Value printers = Value::array();
    for (const RoadModel& m : RoadModels()) {
        Value printer = Value::dictionary();
        printer["popupname"] = m.printer();
        printer["modelname"] = m.model();
        printer["prefname"] = "Driver " + std::string(m.key);
        printer["portname"] = kPort;
        printer["address"] = Data(m.key, m.key + std::strlen(m.key));
        printer["inkset"] = 0;
        printers.append(printer);
    }
    p.listing->set("printers", printers);
    p.listing->set("serial", kSerial);
    // The real print-data and instrument bundles of the application tree.
    std::vector<std::pair<std::string, std::string>> bundles = {
        {"Spectrophotometer", "MRHLSpectrolino"}};
    for (const RoadModel& m : RoadModels()) {
        bundles.emplace_back("HTMW", m.bundle());
    }
    std::error_code ec;
    for (const auto& [family, name] : bundles) {
        const fs::path to = folder / family / (name + ".bundle");
        fs::create_directories(to.parent_path(), ec);
        fs::copy(kTree / family / (name + ".bundle"), to, fs::copy_options::recursive, ec);
        if (ec) {
            return "cannot copy the " + name + " bundle: " + ec.message();
        }
    }
    const Locations locations = Locations().withPlugInsFolder(folder);
    if (InitPrinterModel(locations) != 0) {
        return "the fake engine listed no printer";
    }
    if (InitSpectrometerModel(nullptr, locations) != 0) {
        return "the instrument host accepted no instrument";
    }
    for (const RoadModel& m : RoadModels()) {
        SetPrefSerialDic(m.printer(), kSerial);
    }
    return {};
}

// The model's engine and printer simulator, made on the first road of the model: the job goes
// through the real engine to the simulator.
std::string EngineAndPrinterOf(const RoadModel& m) {
    Process& p = TheProcess();
    auto& engine = p.engines[m.engine];
    if (!engine) {
        std::string failure;
        engine = LoadEngine(kTree / "Printer" / (std::string(m.engine) + ".bundle"), m.engine,
                            failure);
        if (!engine) {
            return failure.empty() ? "the engine made no instance" : failure;
        }
    }
    auto& printer = p.printers[m.key];
    if (!printer) {
        try {
            printer = std::make_unique<test::SimPrinter>(
                sim::SimulatorOptions{.model = m.key, .serial = kSerial});
        } catch (const std::exception& e) {
            return e.what();
        }
    }
    return {};
}

// ------------------------------------------------------------------ the operator

// Ends a measurement on the main thread: the host's call-back.
class Controller final : public SpectrometerCallbackTarget {
public:
    void calibCompleteProcess(int8_t result) override {
        m_result = result;
        m_done = true;
    }
    void calibCompleteProcessRestart() override { m_restart = true; }
    bool done() const { return m_done; }
    int8_t result() const { return m_result; }
    void clear() { m_done = m_restart = false; }

private:
    bool m_done = false;
    bool m_restart = false;
    int8_t m_result = 0;
};

// Answers the instrument plug-in's windows while it lives: the open panel picks the measurement
// file, the result window is accepted; any other dialog (an alert) is noted and dismissed.
class Operator {
public:
    explicit Operator(fs::path file) : m_file(std::move(file)) {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { look(); });
        m_timer.start(10);
    }
    const std::vector<std::string>& alerts() const { return m_alerts; }

private:
    void look() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible()) {
                continue;
            }
            if (auto* panel = qobject_cast<QFileDialog*>(w)) {
                // The file may be newer than the panel's listing of its folder: the panel then
                // takes the name as typed, which it does only while its name field has no focus.
                if (QWidget* focus = panel->focusWidget()) {
                    focus->clearFocus();
                }
                panel->selectFile(QString::fromStdString(m_file.string()));
                // Accepted after this call returns: the panel may open a message box of its own,
                // which the next look must be able to answer.
                QTimer::singleShot(0, panel, [panel] {
                    static_cast<QDialog*>(panel)->accept(); // QFileDialog::accept, through its base
                });
                return;
            }
            if (auto* box = qobject_cast<QMessageBox*>(w)) {
                m_alerts.push_back(box->text().toStdString());
                box->reject();
                return;
            }
        }
        if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            modal->accept();
        }
    }

    fs::path m_file;
    QTimer m_timer;
    std::vector<std::string> m_alerts;
};

bool ServeUntil(const std::function<bool()>& done, int limitMs = 30000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > limitMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// ------------------------------------------------------------------ steps

std::string Fail(std::string_view step, int code) {
    return std::string(step) + " failed with " + std::to_string(code);
}

Value Job(const RoadModel& m, const Date& printed, int32_t status, const std::string& record) {
    Value job = Value::dictionary();
    job["printer_name"] = m.printer();
    job["serial_no"] = kSerial;
    job["mes_machine"] = kInstrument;
    job["mes_index"] = 0;
    job["media_name"] = kMedia;
    job["quality"] = test::Text("Quality_Fine");
    job["temperature"] = 23;
    job["humidity"] = 45;
    job["papersource_id"] = "P1";
    job["autocut_index"] = 0;
    job["print_date"] = printed;
    job["drytime"] = 30;
    job["ink_info"] = 0;
    job["status"] = status;
    job["clb_path"] = record;
    job["page"] = 1;
    return job;
}

// The chart and its job, sent through the engine; the job the printer received.
std::string PrintChart(const RoadModel& m, const Value& job, size_t index,
                       std::vector<uint8_t>& received) {
    // The print thread's two steps, told apart in a failure.
    if (const int code = MakeTiffFile(nullptr, job, 0, -1, std::nullopt); code != kJobOK) {
        return Fail("the chart image (MakeTiffFile)", code);
    }
    if (const int code = MakePrnFile(job); code != kJobOK) {
        return Fail("the job of " + m.bundle() + " (MakePrnFile)", code);
    }
    std::error_code ec;
    const fs::path path = PrintJobFilePath(ec);
    Process& p = TheProcess();
    test::SimPrinter& printer = *p.printers.at(m.key);
    PrintEngineProtocol& engine = *p.engines.at(m.engine);
    const std::string a = printer.address();
    engine.printDataPrepare();
    if (const int32_t code =
            engine.printData(Data(a.begin(), a.end()), kPort, m.rcode, path.string());
        code != 0) {
        return Fail("sending the job through " + std::string(m.engine), code);
    }
    received = printer.job(index);
    if (received.empty()) {
        return "the printer simulator received no job";
    }
    return {};
}

// The chart of the installed MRHLSpectrolino for the road's print mode.
std::optional<simprint::ChartLayout> Layout(const RoadModel& m, std::string& error) {
    const fs::path folder = TheProcess().plugIns->path() / "Spectrophotometer" /
                            "MRHLSpectrolino.bundle" / "Resources" / m.model();
    return simprint::ReadChartLayout(folder, m.chartMode, "Spectrolino.tif", &error);
}

// The simulated print of a received job, measured into a measurement file.
std::string MeasureOnTable(const std::vector<uint8_t>& job, const RoadOptions& options,
                           uint64_t measurement, const fs::path& file) {
    std::string error;
    const auto layout = Layout(options.model, error);
    if (!layout) {
        return error;
    }
    const auto text =
        simprint::MeasureJob(job, *layout, options.printer, options.model.chartTop,
                             options.seed * 1000003u + measurement, &error);
    if (!text) {
        return error;
    }
    test::WriteFileText(file, *text);
    return {};
}

// The instrument host's measurement through MRHLSpectrolino; the per-ink differences of the
// chart's patches from their targets.
std::string MeasureThroughHost(const RoadModel& m, const fs::path& file, int32_t chartUse,
                               ChartMeasurement& out) {
    const std::string model = m.model();
    auto controller = std::make_shared<Controller>();
    if (const int32_t c = DoParameterProc(controller, kInstrument, model); c != 0) {
        return Fail("the instrument's parameter step", c);
    }
    Value prepare = Value::dictionary();
    prepare["modelname"] = model;
    prepare["calibindex"] = m.calibIndex;
    prepare["serial_no"] = kSerial;
    prepare["inkset"] = 0;
    prepare["chart_use_type"] = chartUse;
    if (const int32_t c = DoPrepareProc(controller, kInstrument, prepare); c != 0) {
        DoFinishProc(controller, kInstrument);
        return Fail("the instrument's prepare step", c);
    }
    Operator person(file);
    int32_t start = 0;
    do {
        start = DoStartProc(controller, kInstrument);
    } while (start == 100);
    if (start != 0 || !ServeUntil([&] { return controller->done(); }) ||
        controller->result() != 0) {
        DoFinishProc(controller, kInstrument);
        return Fail("choosing the measurement file", start != 0 ? start : controller->result());
    }
    Value dic = Value::dictionary();
    dic["modelname"] = model;
    dic["chart_use_type"] = chartUse;
    const int32_t data = DoGetDataProc(controller, kInstrument, &dic);
    DoFinishProc(controller, kInstrument);
    if (data != 0) {
        std::string why = Fail("reading the measurement (DoGetData)", data);
        for (const std::string& a : person.alerts()) {
            why += "; the instrument said: " + a;
        }
        return why;
    }

    const mrdplg_info& info = *GetMrdplugInfo();
    const int32_t inks = GetInkCount(info.m_lInkType);
    const Value codes = GetInkCodeArray(model);
    out = {};
    out.patches = info.m_lNumOfSets;
    out.meanDeltaE00.assign(static_cast<size_t>(inks), 0.0);
    std::vector<int32_t> counts(static_cast<size_t>(inks), 0);
    for (int32_t p = 0; p < info.m_lNumOfSets; ++p) {
        const int32_t* grad = info.m_stMeasTable.m_pnGrad + static_cast<size_t>(p) * inks;
        const double* target = info.m_stMeasTable.m_pdTargetLab + static_cast<size_t>(p) * 3;
        const double* sample = info.m_stMeasTable.m_pdSampleLab + static_cast<size_t>(p) * 3;
        int32_t ink = -1;
        for (int32_t k = 0; k < inks; ++k) {
            if (grad[k] != 0) {
                ink = ink == -1 ? k : -2; // a patch of one ink only
            }
        }
        if (ink < 0) {
            continue;
        }
        out.meanDeltaE00[static_cast<size_t>(ink)] += CaluculateDeltaE00(target, sample);
        ++counts[static_cast<size_t>(ink)];
    }
    for (int32_t k = 0; k < inks; ++k) {
        if (counts[static_cast<size_t>(k)] > 0) {
            out.meanDeltaE00[static_cast<size_t>(k)] /= counts[static_cast<size_t>(k)];
        }
        if (const Array* a = codes.asArray(); a && static_cast<size_t>(k) < a->size()) {
            out.inkCodes.push_back(static_cast<int32_t>((*a)[static_cast<size_t>(k)].toInt()));
        }
    }
    return {};
}

std::optional<fs::path> FindFile(const fs::path& root, const std::string& name) {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::end(it);
         it.increment(ec)) {
        if (it->path().filename() == name) {
            return it->path();
        }
    }
    return std::nullopt;
}

} // namespace

std::string InkRowsOnTheirPlanes(const std::vector<uint8_t>& job, const RoadModel& model) {
    const jobdecode::DecodedJob decoded = jobdecode::DecodeJob(job);
    std::string error;
    const auto layout = Layout(model, error);
    if (!decoded.ok() || !layout) {
        return decoded.ok() ? error : "the job does not decode";
    }
    const simprint::PrinterParameters reference = simprint::ReferencePrinter();
    const simprint::SimulatedPrint print(decoded, reference);
    const simprint::JobGeometry g =
        simprint::GeometryOf(decoded, model.chartTop);
    const Value codes = GetInkCodeArray(model.model());
    const Array* inks = codes.asArray();
    std::string out;
    for (size_t row = 0; inks != nullptr && row < inks->size(); ++row) {
        // Coverage of each plane over the row's patches.
        std::vector<double> sum(reference.inks.size(), 0.0);
        for (int32_t c = 0; c < layout->rowLength; ++c) {
            const auto& patch = layout->patches.at(row * size_t(layout->rowLength) + size_t(c));
            const auto cover = print.coverage(simprint::Aperture(patch, g));
            for (size_t k = 0; k < sum.size(); ++k) {
                sum[k] += cover[k];
            }
        }
        const size_t most = size_t(std::max_element(sum.begin(), sum.end()) - sum.begin());
        const auto ink = static_cast<int32_t>((*inks)[row].toInt());
        const auto own = std::find_if(reference.inks.begin(), reference.inks.end(),
                                      [&](const simprint::SimInk& i) { return i.inkCode == ink; });
        if (own == reference.inks.end() || reference.inks[most].inkCode != ink) {
            char line[160];
            std::snprintf(line, sizeof line,
                          "the row of ink code %d prints with colour code 0x%02X, not 0x%02X\n",
                          ink, reference.inks[most].colourCode,
                          own == reference.inks.end() ? 0xFF : own->colourCode);
            out += line;
        }
    }
    return out;
}

std::vector<uint8_t> WithoutPrintTime(std::vector<uint8_t> job) {
    // "TI", a 16-bit length of 8, a zero byte, then year (16 bits), month, day, hour, minute,
    // second.
    static constexpr uint8_t kTime[] = {'T', 'I', 0x08, 0x00, 0x00};
    constexpr size_t kStamp = 7;
    auto at = job.begin();
    while ((at = std::search(at, job.end(), std::begin(kTime), std::end(kTime))) != job.end()) {
        at += std::size(kTime);
        const auto n = std::min<ptrdiff_t>(kStamp, job.end() - at);
        std::fill_n(at, n, uint8_t{0});
        at += n;
    }
    return job;
}

namespace {
// Where generation D's writer puts the chart at 1440 x 720 with the application's top margin of
// 0 and the nozzle check: below the page format's top margin of 84 rasters, a fifth of the 420
// top dummy rasters and the weave's first line (4 rasters): 172 rasters of 1/720 inch.
constexpr double kGenDChartTop = (84.0 + 420.0 / 5 + 4.0) / 720.0;
// Where generation E's writer puts the chart at 1440 x 720 on the sheet path with the
// application's top margin of 0 and the nozzle check: below the page format's top margin of 84
// rasters, a fifth of the 420 top dummy rasters (the pattern's page is cut off the full-page
// path) and the first line of the interleave, whose head starts 8 lines above the page: 176
// rasters of 1/720 inch.
constexpr double kGenEChartTop = (84.0 + 420.0 / 5 + 8.0) / 720.0;
} // namespace

const std::vector<RoadModel>& RoadModels() {
    // Each at its glossy 1440 x 720 photo-black mode, with the inks of its definition, whose
    // record keeps one table per ink. Generation A: QM01 and QM02 (eight inks of the ten-channel
    // chart, the other two channels blank) and QM03 (ten inks, dark yellow and red beside the
    // eight). Generation B: QM04 and QM05 (front end B, six inks), QM06 to QM08 (front end B2,
    // eight inks). Front end A: QM09's six, QM10's to QM12's eight (it reads every chart as
    // eight channels). Generation C: QM13 and QM14 (front end A's entry leading to the
    // generation-C job road), eight inks. Generation D: QM15 and QM16, eight inks, with the
    // nozzle check the application asks for (its pattern prints below the chart). Generation E:
    // QM17 (front end A's entry leading to the generation-E job road), the eight inks of its
    // job's output type, with the nozzle check.
    // Halftone packs: "HT" (QM01HT to QM05HT, QM09HT, and QM17HT's Rufe files), "Resources"
    // (QM06HT, and QM13HT/QM14HT's numbered files), "Pk8" (QM07HT, QM08HT, photo black), "PK"
    // (QM10HT to QM12HT) or "HT/PK" (QM15HT, QM16HT).
    static const std::vector<RoadModel> models = {
        {"QM01", "PortDrvTL01", 8, 0x1001, 10120, "010120", 0.0, "HT"},
        {"QM02", "PortDrvTL01", 8, 0x1002, 20120, "020120", 0.0, "HT"},
        {"QM03", "PortDrvTL01", 10, 0x1003, 30120, "030120", 0.0, "HT"},
        {"QM04", "PortDrvTL00", 6, 0x1004, 40120, "040120", simprint::kChartTopOnPaper, "HT"},
        {"QM05", "PortDrvTL00", 6, 0x1005, 50120, "050120", simprint::kChartTopOnPaper, "HT"},
        {"QM06", "PortDrvTL02", 8, 0x1006, 60120, "060120", 0.0, "Resources"},
        {"QM07", "PortDrvTL02", 8, 0x1007, 70120, "070120", 0.0, "Pk8"},
        {"QM08", "PortDrvTL02", 8, 0x1008, 80120, "080120", 0.0, "Pk8"},
        {"QM09", "PortDrvTL03", 6, 0x1009, 90120, "090120", 0.0, "HT"},
        {"QM10", "PortDrvTL04", 8, 0x100A, 100120, "100120", 0.0, "PK"},
        {"QM11", "PortDrvTL04", 8, 0x100B, 110120, "110120", 0.0, "PK"},
        {"QM12", "PortDrvTL04", 8, 0x100C, 120120, "120120", 0.0, "PK"},
        {"QM13", "PortDrvTL05", 8, 0x100D, 130120, "130120", 0.0, "Resources"},
        {"QM14", "PortDrvTL05", 8, 0x100E, 140120, "140120", 0.0, "Resources"},
        {"QM15", "PortDrvTL06", 8, 0x100F, 150120, "150120", kGenDChartTop, "HT/PK"},
        {"QM16", "PortDrvTL06", 8, 0x1010, 160120, "160120", kGenDChartTop, "HT/PK"},
        {"QM17", "PortDrvTL06", 8, 0x1011, 170120, "170120", kGenEChartTop, "HT"},
    };
    return models;
}

const RoadModel& RoadModelOf(std::string_view key) {
    const auto& models = RoadModels();
    const auto named = [&models](std::string_view k) {
        return std::find_if(models.begin(), models.end(),
                            [k](const RoadModel& m) { return k == m.key; });
    };
    const auto it = named(key);
    return it != models.end() ? *it : *named("QM04");
}

std::string RoadUnavailable(const RoadModel& model) {
    const fs::path pack =
        kTree / "HTMW" / (model.bundle() + ".bundle") / "Resources" / model.halftoneFolder;
    std::error_code ec;
    if (!fs::exists(pack, ec)) {
        return model.bundle() + " makes no whole jobs in this build: its bundle has no halftone "
               "resource pack (" + pack.string() + ")";
    }
    return {};
}

std::string SetUpRoad() {
    static const std::string failure = [] {
        try {
            return SetUpOnce();
        } catch (const std::exception& e) {
            return std::string("cannot set up the road: ") + e.what();
        }
    }();
    return failure;
}

RoadResult RunRoad(const RoadOptions& options) {
    RoadResult r;
    if (std::string f = SetUpRoad(); !f.empty()) {
        r.failure = f;
        return r;
    }
    const fs::path root = options.work / "root";
    fs::create_directories(root);
    test::ScopedEnv env;
    env.Set("HUELEDGER_ROOT", root.c_str());
    env.Set("TZ", "UTC");
    ClbFileModel& store = ClbFileModel::defaultClbFileModel();
    store.reset();
    Date now = *CombinationDate(2024, 5, 6, 7, 8, 9);
    store.setClock([&now] { return now; });
    SetCurrentMode(4);
    struct Restore {
        ClbFileModel& store;
        ~Restore() {
            store.setClock({});
            store.reset();
        }
    } restore{store};
    const RoadModel& m = options.model;
    if (r.failure = EngineAndPrinterOf(m); !r.failure.empty()) {
        return r;
    }
    const std::string printer = m.printer();
    const std::string key = GetPrinterKeyFromName(printer);
    auto dry = [&] {
        now.secondsSince1970 += 30 * 60;
        DryTimeTick();
    };
    Process& p = TheProcess();
    const size_t jobsBefore = p.printers.at(m.key)->printer.jobs().size();

    // The calibration chart: print, record (status 0), dry.
    if (r.failure = PrintChart(m, Job(m, now, 0, ""), jobsBefore, r.firstJob);
        !r.failure.empty()) {
        return r;
    }
    const std::vector<uint8_t>& job = r.firstJob;
    if (UpdateClbDicOfPrint(GetFilteredClbListCount(key), Job(m, now, 0, "")).isNull()) {
        r.failure = "the printed record was not written";
        return r;
    }
    dry();

    // Measure, generate, store and apply.
    const fs::path first = options.work / "Calibration.txt";
    if (r.failure = MeasureOnTable(job, options, 1, first); !r.failure.empty()) {
        return r;
    }
    if (r.failure = MeasureThroughHost(m, first, 0, r.first); !r.failure.empty()) {
        return r;
    }
    r.forecast = DoGenerateProc(nullptr, printer, kMedia);
    if (r.forecast < 0 || r.forecast > 2) {
        r.failure = Fail("table generation", r.forecast);
        return r;
    }
    now.secondsSince1970 += 600;
    Value item = Value::dictionary();
    item["printer_name"] = printer;
    item["temperature"] = 23;
    item["humidity"] = 45;
    item["mes_date"] = now;
    item["comment"] = "closed loop";
    if (!UpdateClbDicOfMeasurement(0, item)) {
        r.failure = "the measured record was not written";
        return r;
    }
    Value apply = Value::dictionary();
    apply["printer_name"] = printer;
    if (UpdateClbDicOfApply(0, apply).isNull()) {
        r.failure = "the record was not applied";
        return r;
    }
    const auto record = GetClbFilePathFromListIndex(printer, 0);
    const auto pointer = FindFile(root, "CalibInfo pref");
    if (!record || !pointer) {
        r.failure = "the record or its pointer file is missing";
        return r;
    }
    r.record = test::ReadFileBytes(*record);
    r.pointer = test::ReadFileBytes(*pointer);

    // The confirmation chart printed with the record, measured and rated.
    now.secondsSince1970 += 600;
    const Value confirm = Job(m, now, 1, record->string());
    if (r.failure = PrintChart(m, confirm, jobsBefore + 1, r.confirmJob); !r.failure.empty()) {
        return r;
    }
    if (UpdateClbDicOfPrint_confirm(0, confirm).isNull()) {
        r.failure = "the confirmation print was not recorded";
        return r;
    }
    dry();
    const fs::path second = options.work / "Confirmation.txt";
    if (r.failure = MeasureOnTable(r.confirmJob, options, 2, second); !r.failure.empty()) {
        return r;
    }
    if (r.failure = MeasureThroughHost(m, second, 1, r.second); !r.failure.empty()) {
        return r;
    }
    r.precision = GetPrecisionResult(printer, kMedia);
    return r;
}

} // namespace hl::road
