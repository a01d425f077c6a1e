#include "instruments/dtp20/Dtp20Entry.h"

#include "foundation/IniText.h"
#include "instruments/common/ChartFiles.h"
#include "instruments/common/InstrumentCodes.h"
#include "instruments/common/PlugInSettings.h"
#include "instruments/common/TargetParam.h"
#include "instruments/plugin/MainThread.h"
#include "instruments/plugin/PlugInUi.h"
#include "instruments/plugin/QtText.h"
#include "instruments/plugin/RoundedPanel.h"
#include "instruments/plugin/UserState.h"
#include "interfaces/PlugIn.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <charconv>
#include <cmath>

namespace hl::instr {

namespace {

using namespace std::chrono_literals;
using plugin::CatchAll;

const DeviceProfile kProfile{"MRHLDTP20",       kDisplayNameDTP20, "DTP20.tif",
                             kDisplayNameDTP20, {"DTP20"},         1};
constexpr const char* kDemoSerial = "0000000000";
// Pause between two patches drawn, and between two polls of the instrument.
constexpr int kStepMs = 100;
// How long the sheet's end waits for the worker.
constexpr auto kWorkerEndLimit = 60s;

std::string Without(std::string text, std::string_view part) {
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at)) {
        text.erase(at, part.size());
    }
    return text;
}

} // namespace

Dtp20Entry::Dtp20Entry(xds::Sdk* sdk, Clock* clock)
    : m_core(kProfile), m_clock(clock ? *clock : SystemClock()),
      m_accessor(xds::kProfileDTP20, sdk, &m_clock) {}

Dtp20Entry::~Dtp20Entry() {
    m_calibStart = false;
    if (m_worker.joinable()) {
        m_worker.join();
    }
    joinDrawThreads();
    delete m_sheet.data();
}

// ---------------------------------------------------------------- protocol

int32_t Dtp20Entry::InitMRDEntry(MRDHost* host, const char* bundlePath) {
    return CatchAll(
        [&] {
            if (const InstrumentCode r = m_core.init(host, bundlePath); r != kInstrOk) {
                return ToMRDResult(r);
            }
            return buildSheet() ? kMRDOk : kMRDNoInstrument;
        },
        kMRDInternal);
}

int32_t Dtp20Entry::DoParameter(mrdplg_info* info) {
    return CatchAll([&] { return ToMRDResult(m_core.doParameter(info)); }, kMRDInternal);
}

InstrumentCode Dtp20Entry::getChartID(const mrdplg_info& info) {
    const CHART_ID_INFO id = ChartIdInfoOf(info);
    InstrumentCode result = kInstrOk;
    const auto text = m_core.chartId().chartIdGet8NumericalId(&id, 10, &result);
    if (result != kInstrOk) {
        return result;
    }
    if (!text) {
        return kInstrParameter;
    }
    // The target-ID strip carries the chart ID.
    Value target = m_core.target();
    target["UserDefine"] = *text;
    m_core.setTarget(std::move(target));
    return kInstrOk;
}

int32_t Dtp20Entry::DoPrepare(mrdplg_info* info) {
    return CatchAll(
        [&]() -> int32_t {
            if (const InstrumentCode r = m_core.prepareChart(info); r != kInstrOk) {
                return ToMRDResult(r);
            }
            const int32_t mode = m_core.operationMode();
            m_demoMode = mode == kOperationDemo || mode == kOperationDemoStoredStrips ? mode : 0;
            if (info->m_lInkSet == -1) {
                return kMRDOk;
            }
            if (const DescriptionResult r = m_core.makeTargetDicWithUv(false); !r.ok()) {
                return ToMRDResult(ChartFault(r, info));
            }
            if (const InstrumentCode r = getChartID(*info); r != kInstrOk) {
                return ToMRDResult(r);
            }
            if (info->m_pTiffDataHeader == nullptr) {
                return kMRDOk;
            }
            return ToMRDResult(m_core.compose(info, m_core.target(), m_core.gradation()));
        },
        kMRDInternal);
}

InstrumentCode Dtp20Entry::prepareForCalibStart(bool uv, mrdplg_info* info) {
    if (const DescriptionResult r = m_core.makeTargetDicWithUv(uv); !r.ok()) {
        return ChartFault(r, info);
    }
    m_paramX = static_cast<int32_t>(IntOfField(Get_LGOROWLENGTH(&m_core.target())));
    if (m_paramX < 1) {
        return ChartFault(kErrRowLength, info);
    }
    m_paramY = m_core.paramTotal() / m_paramX;
    if (m_paramY < 1 || m_paramX * m_paramY != m_core.paramTotal()) {
        return ChartFault(kErrNumberOfSets, info); // the chart must be whole strip lines
    }
    {
        std::lock_guard lock(m_bufferMutex);
        const std::size_t patches = static_cast<std::size_t>(m_core.paramTotal());
        const auto white = [](std::vector<double>& buffer, std::size_t n) {
            buffer.assign(n * 3, 0.0);
            for (std::size_t i = 0; i < n; ++i) {
                buffer[i * 3] = 100.0;
            }
        };
        white(m_returnParam, patches);
        m_patchStatus.assign(patches, 0);
        white(m_tidLab, kTargetIdPatches);
        white(m_tidLabSample, kTargetIdPatches);
        white(m_lidLab, static_cast<std::size_t>(m_paramY) * kLineIdPatches);
        white(m_lidLabSample, static_cast<std::size_t>(m_paramY) * kLineIdPatches);
    }
    if (const InstrumentCode r = m_core.fillOwnBuffers(nullptr); r != kInstrOk) {
        return ChartFault(kErrData, info);
    }
    std::lock_guard lock(m_bufferMutex);
    if (GetLIDLabParam(&m_core.target(), m_lidLab) != kInstrOk) {
        return ChartFault(kErrColorId, info);
    }
    if (const InstrumentCode r = getChartID(*info); r != kInstrOk) {
        return r;
    }
    if (GetTIDLabParam(&m_core.target(), m_tidLab) != kInstrOk) {
        return ChartFault(kErrTargetId, info);
    }
    return kInstrOk;
}

void Dtp20Entry::closeInstrument() {
    m_accessor.terminate();
}

int32_t Dtp20Entry::DoStart(mrdplg_info* info) {
    return CatchAll(
        [&] {
            const InstrumentCode result = startMeasurement(info);
            if (result != kInstrOk && !m_calibStart) {
                closeInstrument();
            }
            return ToMRDResult(result);
        },
        kMRDInternal);
}

InstrumentCode Dtp20Entry::startMeasurement(mrdplg_info* info) {
    if (info == nullptr || m_sheet == nullptr || m_calibStart) {
        return kInstrParameter;
    }
    QWidget* window = m_core.host()->toolWindow();
    const StringTable* texts = &m_core.localize();
    m_uvMachine = false;

    // The instrument.
    if (m_demoMode != 0) {
        AlertOk("Demo_mode", texts, window);
        if (!AlertOkCancel("OPE0001", texts, window)) {
            return kInstrCancelled;
        }
    } else {
        while (m_accessor.initialize() != kInstrOk) {
            if (!AlertOkCancel("OPE0001", texts, window)) {
                return kInstrCancelled;
            }
        }
    }

    // Its serial number and UV filter.
    Value uvList = ReadUserState(kProfile.bundleName);
    if (m_demoMode != 0) {
        m_serialNo = kDemoSerial;
    } else {
        std::string serial;
        if (m_accessor.getSerial(serial) != kInstrOk) {
            return kInstrSetupFailed;
        }
        m_serialNo = serial;
    }
    if (const Value* known = uvList.find(m_serialNo); known != nullptr && known->isBool()) {
        m_uvMachine = known->toBool();
    } else {
        m_uvMachine = AlertYesNo("OPE0000", texts, window) == 1;
        uvList[m_serialNo] = m_uvMachine;
        WriteUserState(kProfile.bundleName, uvList); // a failed write only asks again next time
    }
    setUVLabel(m_uvMachine ? 1 : 0);

    if (const InstrumentCode r = prepareForCalibStart(m_uvMachine, info); r != kInstrOk) {
        return r;
    }

    if (m_demoMode == 0) {
        static constexpr std::pair<uint32_t, uint32_t> kSettings[] = {
            {5, 1}, {7, 2}, {22, 4}, {24, 4}, {34, 1}};
        for (const auto& [setting, value] : kSettings) {
            if (m_accessor.configuration(setting, value) != kInstrOk) {
                return kInstrSetupFailed;
            }
        }
    }

    // Strips stored in the instrument.
    bool memLoad = false;
    if (m_demoMode == kOperationDemoStoredStrips) {
        for (;;) {
            const int32_t load = AlertYesNoCancel("OPE0004", texts, window);
            if (load == -1) {
                return kInstrCancelled;
            }
            if (load == 1) {
                memLoad = true;
                break;
            }
            if (AlertYesNo("OPE0005", texts, window) == 1) {
                break;
            }
        }
    } else if (m_demoMode == 0) {
        std::string stored;
        if (m_accessor.sendTargetDefinition(stored) != kInstrOk) {
            return kInstrSetupFailed;
        }
        if (!stored.empty()) {
            const bool ours = CheckTIDFormat(m_core.target(), stored);
            for (;;) {
                if (ours) {
                    const int32_t load = AlertYesNoCancel("OPE0004", texts, window);
                    if (load == -1) {
                        return kInstrCancelled;
                    }
                    if (load == 1) {
                        memLoad = true;
                        break;
                    }
                }
                if (AlertYesNo("OPE0005", texts, window) == 1) {
                    if (m_accessor.clearDatabaseRecords() != kInstrOk) {
                        return kInstrSetupFailed;
                    }
                    break;
                }
                if (!ours) {
                    return kInstrCancelled;
                }
            }
        }
    }

    // White calibration.
    if (!memLoad) {
        AlertOk(m_core.backColor() == 1 ? "OPE0002" : "OPE0010", texts, window);
        if (m_demoMode != 0) {
            if (!AlertOkCancel("OPE0003", texts, window)) {
                return kInstrCancelled;
            }
        } else {
            for (;;) {
                if (!AlertOkCancel("OPE0003", texts, window)) {
                    return kInstrCancelled;
                }
                if (m_accessor.isConnection() == 0) {
                    closeInstrument();
                    return AlertOkCancel("OPE0001", texts, window) ? kInstrRepeat : kInstrCancelled;
                }
                if (m_accessor.whiteCalibration() == kInstrOk) {
                    break;
                }
            }
        }
    }

    m_memLoad = memLoad;
    setUpSheet();
    m_sheet->open();
    m_calibStart = true;
    m_tidScanned = false;
    m_online = true;
    m_terminate = false;
    m_worker = std::thread([this] { m_demoMode != 0 ? demoThread() : calibThread(); });
    return kInstrOk;
}

int32_t Dtp20Entry::DoGetData(mrdplg_info* info) {
    return CatchAll(
        [&]() -> int32_t {
            std::vector<double> measured;
            {
                std::lock_guard lock(m_bufferMutex);
                measured = m_returnParam;
            }
            if (measured.empty()) {
                return kMRDParameter;
            }
            return ToMRDResult(m_core.handOver(info, measured, m_uvMachine));
        },
        kMRDInternal);
}

int32_t Dtp20Entry::DoFinish(mrdplg_info*) {
    return CatchAll([&] { return ToMRDResult(m_core.finish()); }, kMRDInternal);
}

// ---------------------------------------------------------------- the sheet

bool Dtp20Entry::buildSheet() {
    const std::filesystem::path resources = m_core.resourcesPath();
    auto view = StripView::create(resources / "warning.xpm", resources / "error.xpm");
    if (!view) {
        return false;
    }
    auto* sheet = new QDialog(m_core.host()->toolWindow());
    m_view = view.release();
    sheet->setObjectName("MRHLDTP20");
    m_panel = new RoundedPanel(sheet);
    m_view->setParent(m_panel);
    m_view->move(10, 10);
    m_labelMessage = new QLabel(sheet);
    m_labelStatus = new QLabel(sheet);
    m_labelUV = new QLabel(sheet);
    m_buttonOk = new QPushButton(sheet);
    m_buttonCancel = new QPushButton(sheet);
    m_buttonFilter = new QPushButton(sheet);
    const StringTable* texts = &m_core.localize();
    m_buttonOk->setText(Q(Localized(texts, "Bundle_oButtonOk")));
    m_buttonCancel->setText(Q(Localized(texts, "Bundle_oButtonCancel")));
    m_buttonFilter->setText(Q(Localized(texts, "Bundle_oButtonFilter")));
    m_labelStatus->setText(Q(Localized(texts, "Bundle_oLabelStatus")));
    m_labelUV->setText(Q(Localized(texts, "Bundle_oLabelUV")));

    auto* layout = new QVBoxLayout(sheet);
    layout->addWidget(m_labelMessage);
    layout->addWidget(m_panel, 0, Qt::AlignHCenter);
    auto* states = new QHBoxLayout();
    states->addWidget(m_labelStatus);
    states->addWidget(m_labelUV);
    layout->addLayout(states);
    auto* buttons = new QHBoxLayout();
    buttons->addWidget(m_buttonFilter);
    buttons->addStretch();
    buttons->addWidget(m_buttonCancel);
    buttons->addWidget(m_buttonOk);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    sheet->setWindowModality(Qt::WindowModal);
    // The sheet ends through its buttons only.
    QObject::connect(sheet, &QDialog::rejected, sheet, [this] { actColorTableCancel(); });
    QObject::connect(m_buttonOk, &QPushButton::clicked, sheet, [this] { actColorTableOK(); });
    QObject::connect(m_buttonCancel, &QPushButton::clicked, sheet,
                     [this] { actColorTableCancel(); });
    QObject::connect(m_buttonFilter, &QPushButton::clicked, sheet,
                     [this] { actColorTableFilter(); });
    m_sheet = sheet;
    return true;
}

void Dtp20Entry::setUpSheet() {
    m_view->initWithTargetDic(m_core.target());
    m_sheet->setStyleSheet("QDialog { background: white; }");
    std::lock_guard lock(m_bufferMutex);
    m_view->setTargetLab(m_core.targetBuffer().data(), m_core.paramTotal());
    m_view->setLIDLab(m_lidLab.data(), m_paramY * kLineIdPatches);
    m_view->setLIDLabSample(m_lidLabSample.data(), m_paramY * kLineIdPatches);
    m_view->setTIDLab(m_tidLab.data(), kTargetIdPatches);
    m_view->setTIDLabSample(m_tidLabSample.data(), kTargetIdPatches);
    m_view->setLab(m_returnParam.data(), m_patchStatus.data(), m_core.paramTotal());
    m_view->setCurrentStatus(StripView::WaitingForTargetId);
    m_labelStatus->setText(Q(Localized(&m_core.localize(), "Bundle_oLabelStatus_Online")));
    m_panel->changeViewSize(m_view->getContentSize() + QSize(20, 20));
    m_panel->setColorIndex(3);
    m_panel->setHighlight(true);
    const bool memLoad = m_memLoad.load();
    m_labelMessage->setText(Q(Localized(&m_core.localize(), memLoad ? "Bundle_oLabelMessage_Loading"
                                                                    : "Bundle_oLabelMessage_TID")));
    m_buttonCancel->setText(
        Q(Localized(&m_core.localize(), memLoad ? "Bundle_oButtonStop" : "Bundle_oButtonCancel")));
    m_cancelButtonState = memLoad ? 1 : 0;
    m_buttonOk->setEnabled(false);
}

void Dtp20Entry::endSheet(InstrumentCode code) {
    if (m_sheet == nullptr || !m_sheet->isVisible()) {
        return;
    }
    calibSheetDidEnd(code);
}

void Dtp20Entry::calibSheetDidEnd(InstrumentCode code) {
    m_calibStart = false;
    // The worker notices within one poll; meanwhile the main thread serves what it hands over.
    WaitServingEvents(
        m_clock, [this] { return m_terminate.load(); }, kWorkerEndLimit);
    if (m_worker.joinable()) {
        m_worker.join();
    }
    joinDrawThreads();
    m_sheet->hide();
    m_core.host()->calibComplete(ToMRDResult(code));
}

void Dtp20Entry::actColorTableOK() {
    endSheet(kInstrOk);
}

void Dtp20Entry::actColorTableCancel() {
    if (m_loading) {
        m_loading = false; // the transfer stops at the next strip
        return;
    }
    if (m_cancelButtonState == 0) {
        endSheet(kInstrCancelled);
    }
}

void Dtp20Entry::actColorTableFilter() {
    if (!AlertOkCancel("OPE0008", &m_core.localize(), m_sheet)) {
        return;
    }
    Value uvList = ReadUserState(kProfile.bundleName);
    uvList.erase(m_serialNo);
    WriteUserState(kProfile.bundleName, uvList);
    endSheet(kInstrRepeat);
}

// Control changes from any thread: queued to the main thread.
void Dtp20Entry::setMessageLabel(int value) {
    static constexpr const char* kKeys[] = {
        "Bundle_oLabelMessage_TID", "Bundle_oLabelMessage_Patch", "Bundle_oLabelMessage_Loading",
        "Bundle_oLabelMessage_Loaded", "Bundle_oLabelMessage_USBDown"};
    if (value < 0 || value > 4) {
        return;
    }
    const QString text = Q(Localized(&m_core.localize(), kKeys[value]));
    QPointer<QLabel> label(m_labelMessage);
    PostToMainThread([label, text] {
        if (label) {
            label->setText(text);
        }
    });
}

void Dtp20Entry::setStatusLabel(int value) {
    if (value < 0 || value > 1) {
        return;
    }
    const QString text =
        Q(Localized(&m_core.localize(),
                    value == 1 ? "Bundle_oLabelStatus_Online" : "Bundle_oLabelStatus_Offline"));
    QPointer<QLabel> label(m_labelStatus);
    PostToMainThread([label, text] {
        if (label) {
            label->setText(text);
        }
    });
}

void Dtp20Entry::setUVLabel(int value) {
    const QString text =
        Q(Localized(&m_core.localize(), value == 1 ? "Bundle_oLabelUV_On" : "Bundle_oLabelUV_Off"));
    QPointer<QLabel> label(m_labelUV);
    PostToMainThread([label, text] {
        if (label) {
            label->setText(text);
        }
    });
}

void Dtp20Entry::setCancelButtonState(int value) {
    if (value < 0 || value > 1) {
        return;
    }
    m_cancelButtonState = value;
    const QString text = Q(
        Localized(&m_core.localize(), value == 1 ? "Bundle_oButtonStop" : "Bundle_oButtonCancel"));
    QPointer<QPushButton> button(m_buttonCancel);
    PostToMainThread([button, text] {
        if (button) {
            button->setText(text);
        }
    });
}

void Dtp20Entry::setOkEnabled(bool on) {
    QPointer<QPushButton> button(m_buttonOk);
    PostToMainThread([button, on] {
        if (button) {
            button->setEnabled(on);
        }
    });
}

void Dtp20Entry::workerAlert(const char* key) {
    const StringTable* texts = &m_core.localize();
    CallOnMainThread<int32_t>(
        [key, texts] { return AlertOk(key, texts, nullptr, AlertStyle::Critical); },
        [this] { return running(); });
}

void Dtp20Entry::pause(int milliseconds) {
    m_clock.sleepFor(std::chrono::milliseconds(milliseconds));
}

// ---------------------------------------------------------------- strips

std::optional<std::vector<std::array<double, 3>>>
Dtp20Entry::getReceiveLineArray(std::string_view text, int state, int32_t& line) const {
    std::string cleaned = Without(std::string(text), " ");
    if (state == 1) {
        cleaned = Without(std::move(cleaned), "CS04\r");
    }
    const auto rows = GetLineArrayFromCSV(cleaned, "\t");
    if (!rows) {
        return std::nullopt;
    }
    std::size_t first = 0;
    if (state == 1) {
        if (rows->size() < 2 || (*rows)[1].empty()) {
            return std::nullopt;
        }
        line = LeadingInt((*rows)[1][0]);
        first = 2;
    }
    if (line < 1 || line > m_paramY) {
        return std::nullopt;
    }
    const int64_t skip = std::max<int64_t>(IntOfField(Get_SkipPatches_Left(&m_core.target())), 0);
    first += static_cast<std::size_t>(skip);
    if (first + static_cast<std::size_t>(m_paramX) > rows->size()) {
        return std::nullopt; // one line of patches must follow
    }
    std::vector<std::array<double, 3>> patches;
    for (std::size_t r = first; r < first + static_cast<std::size_t>(m_paramX); ++r) {
        const StringList& row = (*rows)[r];
        if (row.size() < 3) {
            return std::nullopt; // a partial row is no measurement
        }
        std::array<double, 3> lab{};
        for (std::size_t k = 0; k < 3; ++k) {
            const auto value = WholeNumber(row[k]);
            if (!value) {
                return std::nullopt;
            }
            lab[k] = *value;
        }
        patches.push_back(lab);
    }
    return patches;
}

int32_t Dtp20Entry::checkReceiveTID(std::string_view text) const {
    const Value reported = MakeTIDDic(text);
    if (reported.find("LineNo") == nullptr && reported.find("NoOfPatch") == nullptr) {
        return -1;
    }
    return CheckTIDFormat(m_core.target(), text) ? 0 : 1;
}

bool Dtp20Entry::isAllPatchScanned() const {
    std::lock_guard lock(m_bufferMutex);
    return !m_patchStatus.empty() && std::all_of(m_patchStatus.begin(), m_patchStatus.end(),
                                                 [](int32_t s) { return s != 0; });
}

bool Dtp20Entry::checkColorDifference(int index) const {
    const std::size_t i = static_cast<std::size_t>(index) * 3;
    const std::vector<double>& target = m_core.targetBuffer();
    const double dl = target[i] - m_returnParam[i];
    const double da = target[i + 1] - m_returnParam[i + 1];
    const double db = target[i + 2] - m_returnParam[i + 2];
    return std::sqrt(dl * dl + da * da + db * db) >= m_core.threshold();
}

void Dtp20Entry::refreshPatches() {
    std::lock_guard lock(m_bufferMutex);
    m_view->setLab(m_returnParam.data(), m_patchStatus.data(), m_core.paramTotal());
}

void Dtp20Entry::okButtonEnabling() {
    if (isAllPatchScanned() && m_view->getCurrentStatus() != StripView::Disconnected) {
        setOkEnabled(true);
        setMessageLabel(3);
        return;
    }
    setOkEnabled(false);
    setMessageLabel(m_memLoad ? 2 : 1);
}

void Dtp20Entry::drawTIDView() {
    for (int k = 0; k < kTargetIdPatches && running(); ++k) {
        {
            std::lock_guard lock(m_bufferMutex);
            std::copy_n(m_tidLab.begin() + k * 3, 3, m_tidLabSample.begin() + k * 3);
            m_view->setTIDLabSample(m_tidLabSample.data(), kTargetIdPatches);
        }
        pause(kStepMs);
    }
}

void Dtp20Entry::clearTIDView() {
    setOkEnabled(false);
    std::lock_guard lock(m_bufferMutex);
    for (int k = 0; k < kTargetIdPatches; ++k) {
        m_tidLabSample[k * 3] = 100.0;
        m_tidLabSample[k * 3 + 1] = m_tidLabSample[k * 3 + 2] = 0.0;
    }
    m_view->setTIDLabSample(m_tidLabSample.data(), kTargetIdPatches);
}

void Dtp20Entry::clearPatchView(int32_t line) {
    setOkEnabled(false);
    {
        std::lock_guard lock(m_bufferMutex);
        const auto clearLine = [this](int32_t L) {
            for (int k = 0; k < kLineIdPatches; ++k) {
                double* lab = &m_lidLabSample[static_cast<std::size_t>((L - 1) * 3 + k) * 3];
                lab[0] = 100.0;
                lab[1] = lab[2] = 0.0;
            }
            for (int c = 0; c < m_paramX; ++c) {
                const std::size_t i = static_cast<std::size_t>((L - 1) * m_paramX + c);
                m_returnParam[i * 3] = 100.0;
                m_returnParam[i * 3 + 1] = m_returnParam[i * 3 + 2] = 0.0;
                m_patchStatus[i] = 0;
            }
        };
        if (line == 0) {
            for (int32_t L = 1; L <= m_paramY; ++L) {
                clearLine(L);
            }
        } else if (line >= 1 && line <= m_paramY) {
            clearLine(line);
        }
        m_view->setLIDLabSample(m_lidLabSample.data(), m_paramY * kLineIdPatches);
        m_view->setLab(m_returnParam.data(), m_patchStatus.data(), m_core.paramTotal());
    }
    if (line == 0) {
        m_view->setDstCellY(1);
    }
}

void Dtp20Entry::drawPatchView(int32_t line, const std::vector<std::array<double, 3>>* rows) {
    // The line's ID patches, one by one (their expected colours came from the target's COLOR_ID).
    for (int k = 0; k < kLineIdPatches && running(); ++k) {
        {
            std::lock_guard lock(m_bufferMutex);
            const double* want = &m_lidLab[static_cast<std::size_t>((line - 1) * 3 + k) * 3];
            std::copy_n(want, 3, &m_lidLabSample[static_cast<std::size_t>((line - 1) * 3 + k) * 3]);
            m_view->setLIDLabSample(m_lidLabSample.data(), m_paramY * kLineIdPatches);
        }
        pause(kStepMs);
    }
    // Its patches, one by one.
    for (int c = 0; c < m_paramX && running(); ++c) {
        {
            std::lock_guard lock(m_bufferMutex);
            const std::size_t i = static_cast<std::size_t>((line - 1) * m_paramX + c);
            if (rows != nullptr) {
                std::copy_n((*rows)[static_cast<std::size_t>(c)].begin(), 3, &m_returnParam[i * 3]);
            } else {
                std::copy_n(&m_core.targetBuffer()[i * 3], 3, &m_returnParam[i * 3]);
            }
            m_patchStatus[i] = checkColorDifference(static_cast<int>(i)) ? 2 : 1;
            m_view->setLab(m_returnParam.data(), m_patchStatus.data(), m_core.paramTotal());
        }
        pause(kStepMs);
    }
}

void Dtp20Entry::startDrawThread(int state, int32_t line, std::vector<std::array<double, 3>> rows) {
    std::lock_guard lock(m_drawThreadsMutex);
    m_drawThreads.emplace_back(
        [this, state, line, rows = std::move(rows)] { drawPatchViewThread(state, line, rows); });
}

void Dtp20Entry::drawPatchViewThread(int state, int32_t line,
                                     const std::vector<std::array<double, 3>>& rows) {
    {
        std::lock_guard drawing(m_lockDrawing);
        if (running()) {
            if (state == 1) {
                const bool allBefore = isAllPatchScanned();
                clearPatchView(line);
                okButtonEnabling();
                if (allBefore) {
                    m_view->setDstCellY(line);
                }
                drawPatchView(line, &rows);
                okButtonEnabling();
            } else if (m_loading) {
                clearPatchView(line);
                okButtonEnabling();
                drawPatchView(line, &rows);
                okButtonEnabling();
            }
        }
    }
    ++m_drawCount;
}

void Dtp20Entry::waitDrawEnd() {
    std::lock_guard drawing(m_lockDrawing);
}

bool Dtp20Entry::waitOfflineDrawEnd(int32_t count) {
    // A strip takes (patches + 3) steps to draw.
    const auto limit = std::chrono::milliseconds(int64_t(count) * (m_paramX + 3) * kStepMs + 10000);
    return WaitUntil(
        m_clock, [&] { return m_drawCount.load() >= count; }, limit, [this] { return running(); });
}

void Dtp20Entry::joinDrawThreads() {
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(m_drawThreadsMutex);
        threads.swap(m_drawThreads);
    }
    for (std::thread& t : threads) {
        t.join();
    }
}

// ---------------------------------------------------------------- the worker

void Dtp20Entry::setOfflineState() {
    m_view->setCurrentStatus(StripView::Disconnected);
    setStatusLabel(0);
    clearTIDView();
    clearPatchView(0);
    setMessageLabel(4);
    m_online = false;
    m_tidScanned = false;
    m_loading = false;
    setCancelButtonState(0);
}

ScanPhase Dtp20Entry::onlineScan() {
    if (m_tidScanned) {
        okButtonEnabling();
    } else {
        setMessageLabel(0);
    }
    for (;;) {
        std::string text;
        int32_t observed = 0;
        for (;;) {
            if (m_accessor.isConnection() == 0) {
                waitDrawEnd();
                return ScanPhase::Disconnected;
            }
            if (!running()) {
                return ScanPhase::Ended;
            }
            observed = m_accessor.observeScanned(text);
            if (observed != 0) {
                break;
            }
            pause(kStepMs);
        }
        if (observed == -1) {
            return ScanPhase::ReadFailed;
        }
        waitDrawEnd();
        if (!m_tidScanned) {
            const int32_t tid = checkReceiveTID(text);
            if (tid == 1) {
                return ScanPhase::ForeignChart;
            }
            if (tid == 0) {
                drawTIDView();
                m_tidScanned = true;
                m_view->setCurrentStatus(StripView::TargetIdAccepted);
                setMessageLabel(1);
            }
            continue;
        }
        int32_t line = 0;
        if (auto rows = getReceiveLineArray(text, 1, line)) {
            startDrawThread(1, line, std::move(*rows));
        }
    }
}

ScanPhase Dtp20Entry::offlineScan() {
    setMessageLabel(2);
    m_loading = true;
    const auto stopLoading = [this] {
        m_loading = false;
        m_memLoad = false;
    };
    while (!m_tidScanned) {
        if (m_accessor.isConnection() == 0) {
            return ScanPhase::Disconnected;
        }
        if (!m_loading || !running()) {
            stopLoading();
            return ScanPhase::Finished;
        }
        std::string stored;
        if (m_accessor.sendTargetDefinition(stored) != kInstrOk) {
            return m_accessor.isConnection() == 0 ? ScanPhase::Disconnected
                                                  : ScanPhase::DeviceFailed;
        }
        if (stored.empty()) {
            stopLoading();
            return ScanPhase::Finished;
        }
        if (!CheckTIDFormat(m_core.target(), stored)) {
            return ScanPhase::ForeignChart;
        }
        drawTIDView();
        m_tidScanned = true;
        m_view->setCurrentStatus(StripView::TargetIdAccepted);
    }
    std::string indexes;
    if (m_accessor.getScannedIndex(indexes) != kInstrOk) {
        return m_accessor.isConnection() == 0 ? ScanPhase::Disconnected : ScanPhase::DeviceFailed;
    }
    const StringList lines = GetArrayFromCSV(indexes, "\t\r\n").value_or(StringList{});
    m_drawCount = 0;
    int32_t handed = 0;
    for (const std::string& entry : lines) {
        if (m_accessor.isConnection() == 0) {
            waitDrawEnd();
            return ScanPhase::Disconnected;
        }
        if (!running()) {
            return ScanPhase::Ended;
        }
        if (!m_loading) {
            break;
        }
        int32_t line = LeadingInt(entry);
        std::string strip;
        std::optional<std::vector<std::array<double, 3>>> rows;
        if (m_accessor.transmitStrip(line, strip) == kInstrOk) {
            rows = getReceiveLineArray(strip, 0, line);
        }
        if (!rows || rows->empty()) {
            waitDrawEnd();
            return m_accessor.isConnection() == 0 ? ScanPhase::Disconnected
                                                  : ScanPhase::DeviceFailed;
        }
        startDrawThread(0, line, std::move(*rows));
        ++handed;
    }
    waitDrawEnd();
    if (handed == static_cast<int32_t>(lines.size())) {
        waitOfflineDrawEnd(handed);
    }
    stopLoading();
    return ScanPhase::Finished;
}

void Dtp20Entry::calibThread() {
    ScanPhase last = ScanPhase::Finished;
    std::optional<InstrumentCode> sheetCode;
    while (running() && !sheetCode) {
        if (m_online && (m_accessor.isConnection() == 0 || last == ScanPhase::Disconnected)) {
            setOfflineState();
        }
        if (!m_online) {
            if (m_accessor.reconnectUSB() == kInstrOk) {
                std::string serial;
                if (m_accessor.getSerial(serial) != kInstrOk) {
                    sheetCode = kInstrDeviceFailed;
                    break;
                }
                if (serial != m_serialNo) {
                    workerAlert("OPE0009");
                    sheetCode = kInstrCancelled;
                    break;
                }
                m_view->setCurrentStatus(StripView::WaitingForTargetId);
                setStatusLabel(1);
                m_online = true;
                m_memLoad = true;
                if (m_accessor.clearErrors() != kInstrOk) {
                    sheetCode = kInstrDeviceFailed;
                    break;
                }
            }
        }
        if (m_online) {
            if (m_memLoad) {
                setCancelButtonState(1);
                m_accessor.configuration(5, 0);
                m_accessor.configuration(34, 0);
                last = offlineScan();
                m_accessor.configuration(5, 1);
                m_accessor.configuration(34, 1);
            } else {
                setCancelButtonState(0);
                last = onlineScan();
            }
            switch (last) {
            case ScanPhase::Ended:
                break;
            case ScanPhase::DeviceFailed:
                sheetCode = kInstrDeviceFailed;
                break;
            case ScanPhase::ReadFailed:
                workerAlert("OPE0007");
                break;
            case ScanPhase::ForeignChart:
                workerAlert("OPE0006");
                sheetCode = kInstrCancelled;
                break;
            default:
                break;
            }
            if (last == ScanPhase::Ended) {
                break;
            }
        }
        pause(kStepMs);
    }
    joinDrawThreads();
    closeInstrument();
    const bool endByWorker = sheetCode.has_value() && running();
    m_terminate = true;
    if (endByWorker) {
        const InstrumentCode code = *sheetCode;
        PostToMainThread([this, code] { endSheet(code); });
    }
}

void Dtp20Entry::demoThread() {
    int32_t line = 1;
    if (m_demoMode == kOperationDemoStoredStrips && m_memLoad) {
        m_loading = true;
        setCancelButtonState(1);
        drawTIDView();
        m_tidScanned = true;
        m_view->setCurrentStatus(StripView::TargetIdAccepted);
        for (; line <= m_paramY && m_loading && running(); ++line) {
            drawPatchView(line, nullptr);
            okButtonEnabling();
        }
    }
    m_loading = false;
    m_memLoad = false;
    setCancelButtonState(0);
    while (running() && line <= m_paramY) {
        if (m_tidScanned) {
            setMessageLabel(1);
        }
        if (m_view->getIsKeyDownForDemoMode()) {
            if (!m_tidScanned) {
                m_view->setCurrentStatus(StripView::WaitingForTargetId);
                drawTIDView();
                m_tidScanned = true;
                m_view->setCurrentStatus(StripView::TargetIdAccepted);
            } else {
                drawPatchView(line, nullptr);
                okButtonEnabling();
                ++line;
            }
        }
        pause(kStepMs);
    }
    m_terminate = true;
}

} // namespace hl::instr
