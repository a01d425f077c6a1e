/*
 * Drives the measuring-instrument plug-ins through one shared SpectrometerModel and turns their
 * results into calibration tables, precision ratings and alert texts. Set-up loads the plug-ins;
 * doParameterProc then clears the record m_info, and the later steps build on what it and the
 * plug-in put there. doGetDataProc adds the measured arrays, which doGenerateProc and
 * getPrecisionResult read, so runs for two devices must not be interleaved. m_mutex covers the
 * window, call-back target, dispatcher and log sink, not the record. The free functions at the end
 * pass their calls on to the shared model.
 */
#include "hosts/InstrumentHost.h"

#include "calib/CalibPaperWhite.h"
#include "calib/Gencal.h"
#include "calib/MeasureFile.h"
#include "foundation/Paths.h"
#include "foundation/SafeFiles.h"
#include "foundation/StringUtil.h"
#include "plugins/PlugInLoader.h"
#include "settings/Localize.h"
#include "settings/Settings.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <syslog.h>

namespace hl {

namespace {

// Reads a fixed-size record field that may be full to its last byte: strnlen stops at N, so no
// terminator is needed.
template <std::size_t N>
std::string FieldText(const char (&field)[N]) {
    return std::string(field, strnlen(field, N));
}

// Pads with zeros to at least six characters: 42 gives "000042", while 1234567 keeps its seven
// digits.
std::string SixDigits(int64_t value) {
    char text[32];
    std::snprintf(text, sizeof text, "%06lld", static_cast<long long>(value));
    return text;
}

constexpr std::array<std::pair<int32_t, const char*>, 10> kErrorKeys{{
    {kMRDChartIdMismatch, "ERR0036"},
    {kMRDMeasureFault, "ERR0022"},
    {kMRDChartFault, "ERR0014"},
    {kMRDSetupFailed, "ERR0020"},
    {kMRDNoInstrument, "ERR0000"},
    {kMRDInternal, "ERR0018"},
    {kMRDNoMemory, "ERR0002"},
    {kMRDRecordDelete, "ERR0033"},
    {kMRDRecordWrite, "ERR0032"},
    {kMRDFileRead, "ERR0031"},
}};

// Detail lines in the order they are written: bit 11 first, then bits 0 to 10, then 12 to 22.
struct DetailKey {
    int bit;
    const char* key;
};
constexpr std::array<DetailKey, 23> kDetailKeys{{
    {11, "Detail_Err_MEASUREMENTSRC"},
    {0, "Detail_Err_ILLUMINATION"},
    {1, "Detail_Err_ANGLE"},
    {2, "Detail_Err_WHITEBASE"},
    {3, "Detail_Err_Unknown"},
    {4, "Detail_Err_INSTRUMENTATION"},
    {5, "Detail_Err_DATAFORMAT"},
    {6, "Detail_Err_DATA"},
    {7, "Detail_Err_NUMOFSETS"},
    {8, "Detail_Err_NUMOFGRAD"},
    {9, "Detail_Err_INKTYPE"},
    {10, "Detail_Err_LGOROWLENGTH"},
    {12, "Detail_Err_COLORID"},
    {13, "Detail_Err_TARGETID"},
    {14, "Detail_Err_SKIPPATCHS"},
    {15, "Detail_Err_NUMBEROFOBJECTS"},
    {16, "Detail_Err_OBJECTINFO"},
    {17, "Detail_Err_COLORNUM"},
    {18, "Detail_Err_ADDROWNUM"},
    {19, "Detail_Err_IDROWPOS"},
    {20, "Detail_Err_IDCOLPOS"},
    {21, "Detail_Err_IDTHRESHOLD"},
    {22, "Detail_Err_IDINTERPOLATION"},
}};

// Indexed by m_lPrintSize as the plug-in reports it, so the order is fixed: 0 is A4 and 3 is
// A3Plus.
constexpr std::array<const char*, 4> kPrintSizeKeys{"PrintSize_A4", "PrintSize_Letter",
                                                    "PrintSize_A3", "PrintSize_A3Plus"};

std::string Localized(std::string_view key) {
    ValuePtr table = GetLocalizeIniDic();
    return GetLocalizeStringFromDic(key, table.get());
}

// A threshold that the dictionary lacks is 0.0. The dictionary is kept in a local because find
// returns pointers into it.
ThresholdInfo Thresholds(std::string_view model, std::string_view media) {
    const Value dic = GetCorrectThresholdDic(model, media);
    const auto get = [&](std::string_view key) {
        const Value* v = dic.find(key);
        return v ? v->toReal() : 0.0;
    };
    ThresholdInfo t;
    t.ct_paper_a = get("ct_paper_a");
    t.ct_paper_b = get("ct_paper_b");
    t.ct_stand_a = get("ct_stand_a");
    t.ct_stand_b = get("ct_stand_b");
    return t;
}

// The measurement folder inside "MHL Data", made with shared permissions when missing.
bool MakeMeasureFolder() {
    return !MakeSharedFolders(paths::MeasureDiagnosticsFolder());
}

std::string NowStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[64];
    std::strftime(text, sizeof text, "%Y/%m/%d %H:%M:%S", &local);
    return text;
}

} // namespace

// Keeps the name a single path component: "A/B" becomes "A_B" and names no subfolder. A null byte
// would cut the path short where it is passed on as a C string.
std::string SafeMeasureFileName(std::string_view model, std::string_view device,
                                std::string_view calibIndex, int32_t chartUseType) {
    std::string name = MeasureFileName(model, device, calibIndex, chartUseType);
    std::replace(name.begin(), name.end(), '/', '_');
    std::replace(name.begin(), name.end(), '\0', '_');
    return name;
}

SpectrometerModel::SpectrometerModel()
    : m_log([](std::string_view line) {
          syslog(LOG_NOTICE, "%.*s", static_cast<int>(line.size()), line.data());
      }) {}

SpectrometerModel::~SpectrometerModel() = default;

SpectrometerModel&
SpectrometerModel::defaultSpectrometerModel(std::shared_ptr<SpectrometerCallbackTarget> target) {
    // Lives to the end of the process, as the plug-ins hold it as their host.
    static SpectrometerModel* model = new SpectrometerModel();
    // A null target keeps the present one, so calls without a controller do not detach the screen
    // that waits for a result.
    if (target) {
        model->setCallbackTarget(std::move(target));
    }
    return *model;
}

void SpectrometerModel::setCallbackTarget(std::shared_ptr<SpectrometerCallbackTarget> target) {
    std::lock_guard lock(m_mutex);
    m_target = std::move(target);
}

void SpectrometerModel::setMainThreadDispatcher(MainThreadDispatcher dispatcher) {
    std::lock_guard lock(m_mutex);
    m_dispatcher = std::move(dispatcher);
}

void SpectrometerModel::setLogSink(InstrumentLogSink sink) {
    std::lock_guard lock(m_mutex);
    m_log = std::move(sink);
}

// The sink is copied under the lock and called outside it, so a sink may call back into the model
// without meeting a lock already held.
void SpectrometerModel::log(std::string_view line) const {
    InstrumentLogSink sink;
    {
        std::lock_guard lock(m_mutex);
        sink = m_log;
    }
    if (sink) {
        sink(line);
    }
}

// ---------------------------------------------------------------- loading

int32_t SpectrometerModel::initSpectrometerModel(QWidget* mainWindow, const Locations& locations) {
    // The plug-ins build their sheets on the tool window while they initialise: it must be
    // this window already, never one an earlier set-up was given.
    {
        std::lock_guard lock(m_mutex);
        m_mainWindow = mainWindow;
    }
    // The list is built in locals and put in place at the end, so a search that accepts nothing
    // leaves the earlier instruments usable, though the record is cleared. A bundle that fails at
    // some step is passed over and does not stop the search.
    std::vector<Instrument> accepted;
    std::map<std::string, bool, std::less<>> control;
    for (const std::filesystem::path& bundle :
         ListBundles(locations.plugInsFolder() / "Spectrophotometer")) {
        if (!IsBundleCurrentArchitecture(bundle)) {
            continue;
        }
        const PlugInLoadResult loaded = LoadPlugInBundle(bundle);
        if (loaded.status != PlugInLoadStatus::Loaded) {
            continue;
        }
        std::unique_ptr<MRDEntryProtocol> plugIn(CreateInstance<MRDEntryProtocol>(*loaded.plugIn));
        if (!plugIn) {
            continue; // does not conform
        }
        const std::string bundlePath = loaded.plugIn->BundlePath().string();
        if (plugIn->InitMRDEntry(this, bundlePath.c_str()) != 0) {
            continue;
        }
        // Without a fresh record, fields left by the plug-in before could pass for this one's
        // answer.
        clearRecord();
        // clearRecord has put kMRDVersion in the record, so this turns away a plug-in that writes
        // another version into it.
        if (plugIn->DoParameter(&m_info) != 0 || m_info.m_usVersion != kMRDVersion) {
            continue;
        }
        Instrument instrument;
        instrument.name = FieldText(m_info.m_szMenuItem);
        instrument.plugIn = std::move(plugIn);
        instrument.bundlePath = bundlePath;
        control[instrument.name] = m_info.m_bControl != 0;
        accepted.push_back(std::move(instrument));
    }
    clearRecord();
    if (accepted.empty()) {
        return kMRDNoInstrument;
    }
    // Each plug-in reported its name for a fresh record of its own: the order of the
    // names is the order of the plug-ins.
    std::stable_sort(
        accepted.begin(), accepted.end(),
        [](const Instrument& a, const Instrument& b) { return CompareNoCase(a.name, b.name) < 0; });
    // Destroys the earlier plug-in instances, so pointers from plugIn and indexes from before are
    // no longer valid. Names that differ only in case keep their loading order.
    m_instruments = std::move(accepted);
    m_bControlDic = std::move(control);
    return kMRDOk;
}

std::vector<std::string> SpectrometerModel::getSpectrometerNameArray() const {
    std::vector<std::string> names;
    for (const Instrument& i : m_instruments) {
        names.push_back(i.name);
    }
    return names;
}

// The comparison is exact, case included, although the list is sorted without regard to case. With
// equal names the first one is found.
int32_t SpectrometerModel::getBundleArrayIndex(std::string_view device) const {
    for (std::size_t i = 0; i < m_instruments.size(); ++i) {
        if (m_instruments[i].name == device) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

std::optional<std::string>
SpectrometerModel::getSpectrometerNameOfBundle(std::string_view bundleName) const {
    for (const Instrument& i : m_instruments) {
        if (std::filesystem::path(i.bundlePath).filename() == bundleName) {
            return i.name;
        }
    }
    return std::nullopt;
}

MRDEntryProtocol* SpectrometerModel::plugIn(std::string_view device) const {
    const int32_t index = getBundleArrayIndex(device);
    return index < 0 ? nullptr : m_instruments[static_cast<std::size_t>(index)].plugIn.get();
}

// Zeroes the record and sets the version again, since plug-in replies are checked against it. The
// model name, the chart header pointer and the measured arrays go too, so whatever is still needed
// must be read first.
void SpectrometerModel::clearRecord() {
    // A cleared record no longer points at measurement arrays: release them with it.
    m_grad = {};
    m_targetLab = {};
    m_sampleLab = {};
    m_faultLines.clear();
    std::memset(&m_info, 0, sizeof m_info);
    m_info.m_usVersion = kMRDVersion;
}

// ---------------------------------------------------------------- steps

int32_t SpectrometerModel::doParameterProc(std::string_view device,
                                           std::optional<std::string_view> model) {
    // An unknown device is turned away before clearRecord, so the record of the earlier run stays
    // as it was.
    MRDEntryProtocol* p = plugIn(device);
    if (!p) {
        return kMRDParameter;
    }
    clearRecord();
    if (model) {
        CopyTextField(m_info.m_szModelName, *model);
    }
    const int32_t result = p->DoParameter(&m_info);
    // The version counts only when the plug-in succeeded; its own failure code is passed on
    // unchanged.
    if (result == 0 && m_info.m_usVersion != kMRDVersion) {
        return kMRDParameter;
    }
    return result;
}

// Adds the chosen calibration to the record that doParameterProc left, without clearing it, so the
// plug-in still finds its earlier values. A missing modelname gives an empty name, a missing
// calibindex 0.
int32_t SpectrometerModel::doPrepareProc(std::string_view device, const Value& dic) {
    MRDEntryProtocol* p = plugIn(device);
    if (!p) {
        return kMRDParameter;
    }
    const Value* modelValue = dic.find("modelname");
    const std::string model = modelValue ? std::string(modelValue->toText()) : std::string();
    const int64_t calibIndex = dic.find("calibindex") ? dic.find("calibindex")->toInt() : 0;
    m_faultLines.clear();
    CopyTextField(m_info.m_szModelName, model);
    // This field holds the base index; the chosen index goes to m_szSelCalibIndex, and only with
    // an ink set. If 123 had the base 100, the two fields would read "000100" and "000123".
    CopyTextField(m_info.m_szCalibIndex,
                  SixDigits(GetBaseCalibIndex(model, static_cast<int32_t>(calibIndex))));
    if (const Value* inkSet = dic.find("inkset")) {
        m_info.m_lInkSet = static_cast<int32_t>(inkSet->toInt());
        const Value* use = dic.find("chart_use_type");
        m_info.m_lChartUseType = use ? static_cast<int32_t>(use->toInt()) : 0;
        CopyTextField(m_info.m_szSelCalibIndex, SixDigits(calibIndex));
        const Value* serial = dic.find("serial_no");
        CopyTextField(m_info.m_szSerialNo, serial ? serial->toText() : std::string_view());
    } else {
        // Marks that no ink set was given; the zero of a cleared record would read as ink set 0.
        // getPrintSize and getSpectrometerBackColor prepare in this way.
        m_info.m_lInkSet = -1;
    }
    return p->DoPrepare(&m_info);
}

int32_t SpectrometerModel::doStartProc(std::string_view device) {
    MRDEntryProtocol* p = plugIn(device);
    m_faultLines.clear();
    return p ? p->DoStart(&m_info) : kMRDParameter;
}

// Drops the fault lines, as each step does before it calls the plug-in: getErrorMsg has to be
// called before this step if the alert for a failed measurement is to include them.
int32_t SpectrometerModel::doFinishProc(std::string_view device) {
    MRDEntryProtocol* p = plugIn(device);
    m_faultLines.clear();
    return p ? p->DoFinish(&m_info) : kMRDParameter;
}

// Empties the arrays and clears the record's pointers to them together. Unlike clearRecord it
// keeps the other fields, among them the patch count and ink type that doGetDataProc reads next.
void SpectrometerModel::freeMrdplugInfoMeasData() {
    m_grad = {};
    m_targetLab = {};
    m_sampleLab = {};
    m_info.m_stMeasTable = MRDMeasTable{nullptr, nullptr, nullptr};
}

// Sizes the arrays from the patch count and ink type in the record, so an earlier step must have
// set both, and lets the plug-in fill them. On failure they are emptied again, so later code finds
// null pointers and not half-read values.
int32_t SpectrometerModel::doGetDataProc(std::string_view device, const Value* dic) {
    MRDEntryProtocol* p = plugIn(device);
    if (!p) {
        return kMRDParameter;
    }
    freeMrdplugInfoMeasData();
    // A negative count becomes 0 before the cast; as an unsigned size it would be enormous.
    const std::size_t sets = static_cast<std::size_t>(std::max(m_info.m_lNumOfSets, 0));
    const std::size_t inks =
        static_cast<std::size_t>(std::max(CGencal::InkNumFromInkType(m_info.m_lInkType), 0));
    try {
        // One grad value per patch and ink, three Lab values per patch: 100 patches with 8 inks
        // take 800 grad entries and 300 in each Lab array.
        m_grad.assign(sets * inks, 0);
        m_targetLab.assign(sets * 3, 0.0);
        m_sampleLab.assign(sets * 3, 0.0);
    } catch (const std::bad_alloc&) {
        freeMrdplugInfoMeasData();
        return kMRDNoMemory;
    }
    // The plug-in writes through these pointers into vectors owned here; resizing one after this
    // line could leave its pointer dangling.
    m_info.m_stMeasTable = MRDMeasTable{m_grad.data(), m_targetLab.data(), m_sampleLab.data()};
    m_faultLines.clear();
    const int32_t result = p->DoGetData(&m_info);
    if (result != 0) {
        freeMrdplugInfoMeasData();
        return result;
    }
    const int32_t mode = GetOperationMode();
    // The file is an extra for operation modes 4 and 6. Failing to write it is only logged,
    // because the measurement itself has succeeded.
    if ((mode == 4 || mode == 6) && dic != nullptr && !createMeasureDatFile(dic)) {
        log("[HueLedger] Create File/Folder Error.");
    }
    return kMRDOk;
}

// Returns 1 when the file was written and 0 otherwise. It needs the sample Lab array, so it runs
// after a successful DoGetData and before the arrays are emptied.
uint16_t SpectrometerModel::createMeasureDatFile(const Value* dic) {
    if (dic == nullptr || m_info.m_stMeasTable.m_pdSampleLab == nullptr) {
        return 0;
    }
    if (!MakeMeasureFolder()) {
        return 0;
    }
    const Value* model = dic->find("modelname");
    const Value* use = dic->find("chart_use_type");
    const std::string name = SafeMeasureFileName(
        model ? model->toText() : std::string_view(), FieldText(m_info.m_szMenuItem),
        FieldText(m_info.m_szCalibIndex), use ? static_cast<int32_t>(use->toInt()) : 0);
    const std::string path = (paths::MeasureDiagnosticsFolder() / name).string();
    // The longest path taken has 1023 bytes, which with its terminator fills 1024.
    if (path.size() > 1023) {
        return 0;
    }
    const std::string device = FieldText(m_info.m_szMenuItem);
    return SaveMeasureFile(path.c_str(), m_info.m_lNumOfSets, device.c_str(),
                           m_info.m_usMeasFilter == 2, m_info.m_stMeasTable.m_pdSampleLab)
               ? 1
               : 0;
}

// Works from the record and arrays of the last measurement, so nothing may clear them after
// doGetDataProc. getPrintSize, getSpectrometerBackColor and getSupportBaseCalibIndexArray do clear
// them.
int32_t SpectrometerModel::doGenerateProc(std::string_view model, std::string_view media) {
    std::vector<int32_t> inkCodes;
    const Value codes = GetInkCodeArray(model);
    if (const Array* a = codes.asArray()) {
        for (const Value& c : *a) {
            inkCodes.push_back(static_cast<int32_t>(c.toInt()));
        }
    }
    GenerationInput input;
    input.inkType = m_info.m_lInkType;
    input.inkCodes = inkCodes;
    input.patchCount = m_info.m_lNumOfSets;
    input.grad = m_info.m_stMeasTable.m_pnGrad;
    input.targetLab = m_info.m_stMeasTable.m_pdTargetLab;
    input.sampleLab = m_info.m_stMeasTable.m_pdSampleLab;
    input.thresholds = Thresholds(model, media);
    CALIB_DATA header{};
    std::vector<uint16_t> tables;
    const int32_t forecast = DoGenerate(input, header, tables);
    // Header and table are replaced whatever the forecast says, so the returned value tells the
    // caller whether to use them.
    m_calibHeader = header;
    m_calibTable = std::move(tables);
    return forecast;
}

int32_t SpectrometerModel::getPrecisionResult(std::string_view model, std::string_view media) {
    PrecisionInput input;
    // Only mode 6 sets a log path. When the folder cannot be made, the rating goes on with the
    // path unset.
    if (GetOperationMode() == 6 && MakeMeasureFolder()) {
        input.logPath = (paths::MeasureDiagnosticsFolder() / "hueledger.log").string();
        input.logStamp = NowStamp();
    }
    input.patchCount = m_info.m_lNumOfSets;
    input.inkType = m_info.m_lInkType;
    input.grad = m_info.m_stMeasTable.m_pnGrad;
    input.targetLab = m_info.m_stMeasTable.m_pdTargetLab;
    input.sampleLab = m_info.m_stMeasTable.m_pdSampleLab;
    input.thresholds = Thresholds(model, media);
    // The paper difference is looked up only when the plug-in reported back colour 1; otherwise it
    // is passed as 0.0.
    input.paperDiffColor = m_info.m_usBackColor == 1 ? GetPaperDiffColor(model, media) : 0.0;
    input.confirmRange = GetFunctionConfirmRange(model);
    input.deviceGeneration = m_info.m_ulDeviceGeneration;
    // This is the overload that takes a PrecisionInput; the one with model and media in the
    // function layer leads back to this method.
    return GetPrecisionResult(input);
}

int32_t SpectrometerModel::getInkCount(int32_t inkType) {
    return CGencal::InkNumFromInkType(inkType);
}

// Rounding first moves halves away from zero, which printf alone does not: 0.125 becomes 12.5,
// then 13, and gives "0.13", where "%.2f" on its own gives "0.12".
std::string SpectrometerModel::roundValue(double value) {
    const double rounded = std::round(value * 100.0) / 100.0;
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", rounded);
    return text;
}

// ---------------------------------------------------------------- chart questions

int32_t SpectrometerModel::setTiffDataHeader(SDataHeader* header) {
    if (header == nullptr) {
        return kMRDParameter;
    }
    // The record only borrows the header, so it must stay alive while a plug-in can read it.
    // clearRecord drops the pointer: set it after doParameterProc, not before.
    m_info.m_pTiffDataHeader = header;
    return kMRDOk;
}

// Asks the plug-in by a short run on the shared record: parameter, prepare, then finish even if
// preparing failed. It gives no value when preparing fails or the size is not 0 to 3. The measured
// arrays of an earlier run are lost.
std::optional<std::string> SpectrometerModel::getPrintSize(std::string_view device,
                                                           std::string_view model,
                                                           int32_t calibIndex) {
    doParameterProc(device, model);
    Value dic = Value::dictionary();
    dic["modelname"] = model;
    dic["calibindex"] = calibIndex;
    std::optional<std::string> text;
    if (doPrepareProc(device, dic) == 0 && m_info.m_lPrintSize >= 0 &&
        m_info.m_lPrintSize < static_cast<int32_t>(kPrintSizeKeys.size())) {
        text = Localized(kPrintSizeKeys[static_cast<std::size_t>(m_info.m_lPrintSize)]);
    }
    doFinishProc(device);
    return text;
}

// Runs the same three steps as getPrintSize, with the same loss of the record. A failed prepare
// answers 1, the value for which getPrecisionResult looks up the paper difference.
int32_t SpectrometerModel::getSpectrometerBackColor(std::string_view device, std::string_view model,
                                                    int32_t calibIndex) {
    doParameterProc(device, model);
    Value dic = Value::dictionary();
    dic["modelname"] = model;
    dic["calibindex"] = calibIndex;
    const int32_t answer = doPrepareProc(device, dic) != 0 ? 1 : m_info.m_usBackColor;
    doFinishProc(device);
    return answer;
}

// Lets the plug-in mark the base calibrations it supports by setting their flags from 0 to 1, and
// returns the marked ones in their given order: of 100, 200 and 300 with only the second marked,
// an array holding 200. Missing input or an unknown device gives an empty Value, a failed call an
// empty array.
Value SpectrometerModel::getSupportBaseCalibIndexArray(std::string_view device,
                                                       std::string_view model,
                                                       const Value& baseCalibArray) {
    const Array* indexes = baseCalibArray.asArray();
    MRDEntryProtocol* p = plugIn(device);
    if (!indexes || indexes->empty() || model.empty() || !p) {
        return Value();
    }
    std::vector<SUPPORT_CALIB_ENTRY> entries;
    SUPPORT_CALIB_TABLE table{};
    try {
        entries.resize(indexes->size());
    } catch (const std::bad_alloc&) {
        return Value::array();
    }
    for (std::size_t i = 0; i < indexes->size(); ++i) {
        CopyTextField(entries[i].m_szCalibIndex, SixDigits((*indexes)[i].toInt()));
        entries[i].m_usFlag = 0;
    }
    // The count has 16 bits, so at most 65535 entries are offered; without the cap a longer list
    // would wrap round to a small count.
    table.m_usCount = static_cast<uint16_t>(std::min<std::size_t>(entries.size(), UINT16_MAX));
    table.m_pEntries = entries.data();
    clearRecord();
    CopyTextField(m_info.m_szModelName, model);
    m_info.m_pSupportCalibTable = &table;
    const int32_t result = p->DoParameter(&m_info);
    p->DoFinish(&m_info);
    // The table lives on this call's stack, so the record must not keep its address.
    m_info.m_pSupportCalibTable = nullptr;
    Value out = Value::array();
    if (result == 0) {
        for (std::size_t i = 0; i < table.m_usCount; ++i) {
            if (entries[i].m_usFlag == 1) {
                out.append((*indexes)[i]);
            }
        }
    }
    return out;
}

uint16_t SpectrometerModel::isMachineControll(std::string_view device) const {
    auto it = m_bControlDic.find(device);
    return it != m_bControlDic.end() && it->second ? 1 : 0;
}

// Overrides what the plug-in reported until the next successful initSpectrometerModel, which
// replaces the whole map.
void SpectrometerModel::setMachineControll(std::string_view device, bool control) {
    m_bControlDic[std::string(device)] = control;
}

// ---------------------------------------------------------------- messages

std::optional<std::string> SpectrometerModel::getSpectrometerErrorCodeKey(int32_t code) {
    // Codes outside kMRDChartIdMismatch .. kMRDChartImage (success, cancelled, repeat) show
    // nothing.
    if (code < kMRDChartIdMismatch || code > kMRDChartImage) {
        return std::nullopt;
    }
    for (const auto& [c, key] : kErrorKeys) {
        if (c == code) {
            return std::string(key);
        }
    }
    // The fallback for codes inside the range that have no row in kErrorKeys.
    return std::string(code == kMRDChartImage ? "ERR0030" : "ERR0021");
}

// Other codes give no value, but these two give an empty string when no listed bit is set. Flags
// of 2049 have bits 11 and 0 set and give the measurement source line first, then the illumination
// line.
std::optional<std::string> ErrorDetailText(int32_t code, int32_t flags) {
    if (code != kMRDChartFault && code != kMRDMeasureFault) {
        return std::nullopt;
    }
    const uint32_t bits = static_cast<uint32_t>(flags);
    std::string text;
    for (const DetailKey& d : kDetailKeys) {
        if ((bits >> d.bit) & 1u) {
            text += Localized(d.key);
            text += '\n';
        }
    }
    return text;
}

// Uses the plug-in's fault lines, or the general message of the code if there are none, and adds
// the detail lines. A code that shows nothing gives no value even when fault lines exist.
std::optional<std::string> ErrorAlertText(int32_t code, int32_t flags,
                                          std::span<const InstrumentFaultLine> lines) {
    const std::optional<std::string> key = SpectrometerModel::getSpectrometerErrorCodeKey(code);
    if (!key) {
        return std::nullopt;
    }
    std::string text;
    for (const InstrumentFaultLine& l : lines) {
        // The values are put in after the text is looked up, so that a value is never read as
        // a marker.
        const std::string line = Localized(l.key);
        // Only %1 and %2 are markers; another percent sign is copied as it is. "Patch %1: %2" with
        // the values "7" and "%1" gives "Patch 7: %1".
        for (std::size_t i = 0; i < line.size(); ++i) {
            const bool marker = line[i] == '%' && i + 1 < line.size() &&
                                (line[i + 1] == '1' || line[i + 1] == '2');
            if (marker) {
                text += line[i + 1] == '1' ? l.first : l.second;
                ++i;
            } else {
                text += line[i];
            }
        }
        text += '\n';
    }
    if (text.empty()) {
        ValuePtr table = GetLocalizeIniDic();
        text = GetKindString("msg", *key, table.get()) + "\n";
    }
    if (const std::optional<std::string> detail = ErrorDetailText(code, flags);
        detail && !detail->empty()) {
        // text already ends with a line end, so the added one makes a blank line before the
        // details.
        text += "\n" + *detail;
    }
    // Both ways of filling text end it with a line end, so it is not empty here.
    text.pop_back(); // the last line's end
    return text;
}

std::optional<std::string> SpectrometerModel::getErrorSubMsg(int32_t code) const {
    return ErrorDetailText(code, m_info.m_lErrDetail);
}

// Stores a key with up to two values; ErrorAlertText looks the key up later. A report without a
// key is dropped, and a null value becomes an empty string.
void SpectrometerModel::faultLine(const char* key, const char* first, const char* second) {
    // Bounded: a plug-in that keeps on reporting cannot grow the alert without end.
    constexpr std::size_t kMaxLines = 32;
    if (key == nullptr || m_faultLines.size() >= kMaxLines) {
        return;
    }
    m_faultLines.push_back(
        {key, first != nullptr ? first : "", second != nullptr ? second : ""});
}

std::optional<std::string> SpectrometerModel::getErrorMsg(int32_t code) const {
    return ErrorAlertText(code, m_info.m_lErrDetail, m_faultLines);
}

void SpectrometerModel::showStructureParamLog(std::string_view title) const {
    char line[512];
    log(title);
    // Formats into the one buffer and logs it at once, while the temporary strings behind the
    // c_str arguments are still alive. A line longer than 511 bytes is cut.
    const auto put = [&](const char* format, auto... args) {
        std::snprintf(line, sizeof line, format, args...);
        log(line);
    };
    put("m_usVersion = %u", static_cast<unsigned>(m_info.m_usVersion));
    put("m_szMenuItem = %s", FieldText(m_info.m_szMenuItem).c_str());
    put("m_szChart = %s", FieldText(m_info.m_szChart).c_str());
    put("m_bControl = %u", static_cast<unsigned>(m_info.m_bControl));
    put("m_szModelName = %s", FieldText(m_info.m_szModelName).c_str());
    put("m_szCalibIndex = %s", FieldText(m_info.m_szCalibIndex).c_str());
    put("m_lInkType = %d", m_info.m_lInkType);
    put("m_lNumOfSets = %d", m_info.m_lNumOfSets);
    put("m_lErrDetail = %d", m_info.m_lErrDetail);
    put("m_lPrintSize = %d", m_info.m_lPrintSize);
    put("m_lInkSet = %d", m_info.m_lInkSet);
    put("m_szSelCalibIndex = %s", FieldText(m_info.m_szSelCalibIndex).c_str());
    put("m_szSerialNo = %s", FieldText(m_info.m_szSerialNo).c_str());
    put("m_lChartUseType = %d", m_info.m_lChartUseType);
    put("m_usMeasFilter = %u", static_cast<unsigned>(m_info.m_usMeasFilter));
    put("m_usBackColor = %u", static_cast<unsigned>(m_info.m_usBackColor));
    put("m_ulTopMargin = %u", m_info.m_ulTopMargin);
    put("m_ulLeftMargin = %u", m_info.m_ulLeftMargin);
    put("m_ulDeviceGeneration = %u", m_info.m_ulDeviceGeneration);
}

// ---------------------------------------------------------------- call-backs

QWidget* SpectrometerModel::toolWindow() {
    std::lock_guard lock(m_mutex);
    return m_mainWindow;
}

void SpectrometerModel::deliver(int32_t result) {
    // The target is taken under the lock and called outside it, so a screen that
    // becomes the target meanwhile never sees a half-replaced pointer.
    std::shared_ptr<SpectrometerCallbackTarget> target;
    {
        std::lock_guard lock(m_mutex);
        target = m_target;
    }
    // Without a target the result is dropped, not kept for a later one.
    if (!target) {
        return;
    }
    if (result == kMRDRepeat) {
        target->calibCompleteProcessRestart();
    } else {
        target->calibCompleteProcess(static_cast<int8_t>(result));
    }
}

void SpectrometerModel::calibComplete(int32_t result) {
    deliver(result);
}

void SpectrometerModel::calibCompleteNoWaitUntilDone(int32_t result) {
    MainThreadDispatcher dispatcher;
    {
        std::lock_guard lock(m_mutex);
        dispatcher = m_dispatcher;
    }
    if (dispatcher) {
        // The target is looked up when the dispatched call runs, so one set in the meantime gets
        // the result. Capturing this needs a model that outlives the call, as the shared one does.
        dispatcher([this, result] { deliver(result); });
    } else {
        deliver(result);
    }
}

// ---------------------------------------------------------------- function layer

namespace {
// Without an argument the target stays as it was. A controller replaces it before the step runs,
// so a completion reported during the step reaches the new one.
SpectrometerModel& S(CallbackTargetPtr target = nullptr) {
    return SpectrometerModel::defaultSpectrometerModel(std::move(target));
}
} // namespace

int32_t InitSpectrometerModel(QWidget* mainWindow, const Locations& locations) {
    return S().initSpectrometerModel(mainWindow, locations);
}
std::vector<std::string> GetSpectrometerNameArray() {
    return S().getSpectrometerNameArray();
}
std::optional<std::string> GetSpectrometerNameOfBundle(std::string_view bundleName) {
    return S().getSpectrometerNameOfBundle(bundleName);
}
int32_t DoParameterProc(CallbackTargetPtr controller, std::string_view device,
                        std::optional<std::string_view> model) {
    return S(std::move(controller)).doParameterProc(device, model);
}
int32_t DoPrepareProc(CallbackTargetPtr controller, std::string_view device, const Value& dic) {
    return S(std::move(controller)).doPrepareProc(device, dic);
}
int32_t DoStartProc(CallbackTargetPtr controller, std::string_view device) {
    return S(std::move(controller)).doStartProc(device);
}
int32_t DoGetDataProc(CallbackTargetPtr controller, std::string_view device, const Value* dic) {
    return S(std::move(controller)).doGetDataProc(device, dic);
}
int32_t DoFinishProc(CallbackTargetPtr controller, std::string_view device) {
    return S(std::move(controller)).doFinishProc(device);
}
int32_t DoGenerateProc(CallbackTargetPtr controller, std::string_view model,
                       std::string_view media) {
    return S(std::move(controller)).doGenerateProc(model, media);
}
int32_t GetPrecisionResult(std::string_view model, std::string_view media) {
    return S().getPrecisionResult(model, media);
}
int32_t GetPrecisionViewValue(int32_t precision) {
    return GetPrecisionViewValue(precision, GetOperationMode());
}
mrdplg_info* GetMrdplugInfo() {
    return S().getMrdplugInfo();
}
const CALIB_DATA& GetCalibHeader() {
    return S().getCalibHeader();
}
const std::vector<uint16_t>& GetCalibTable() {
    return S().getCalibTable();
}
void FreeMrdplugInfoMeasData() {
    S().freeMrdplugInfoMeasData();
}
int32_t SetTiffDataHeader(SDataHeader* header) {
    return S().setTiffDataHeader(header);
}
const MRDPosition* GetChartLogoPos() {
    return S().getChartLogoPos();
}
const MRDRect* GetChartTextRect() {
    return S().getChartTextRect();
}
int32_t GetInkType() {
    return S().getInkType();
}
uint32_t GetTopMargin() {
    return S().getTopMargin();
}
uint32_t GetLeftMargin() {
    return S().getLeftMargin();
}
// Not a plain query: the short run behind it clears the shared record and the measured arrays.
std::optional<std::string> GetPrintSize(std::string_view device, std::string_view model,
                                        int32_t calibIndex) {
    return S().getPrintSize(device, model, calibIndex);
}
int32_t GetSpectrometerBackColor(std::string_view device, std::string_view model,
                                 int32_t calibIndex) {
    return S().getSpectrometerBackColor(device, model, calibIndex);
}
Value GetSupportBaseCalibIndexArray(std::string_view device, std::string_view model,
                                    const Value& baseCalibArray) {
    return S().getSupportBaseCalibIndexArray(device, model, baseCalibArray);
}
uint16_t IsMachineControll(std::string_view device) {
    return S().isMachineControll(device);
}
std::optional<std::string> GetSpectrometerErrorCodeKey(int32_t code) {
    return SpectrometerModel::getSpectrometerErrorCodeKey(code);
}
std::optional<std::string> GetErrorSubMsg(int32_t code) {
    return S().getErrorSubMsg(code);
}
std::optional<std::string> GetErrorMsg(int32_t code) {
    return S().getErrorMsg(code);
}
int32_t GetInkCount(int32_t inkType) {
    return SpectrometerModel::getInkCount(inkType);
}

} // namespace hl
