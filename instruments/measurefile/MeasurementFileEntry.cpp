#include "instruments/measurefile/MeasurementFileEntry.h"

#include "instruments/common/ChartFiles.h"
#include "instruments/common/InstrumentCodes.h"
#include "instruments/common/PlugInSettings.h"
#include "instruments/plugin/MeasurementFile.h"
#include "instruments/plugin/PlugInUi.h"
#include "instruments/plugin/UserState.h"
#include "interfaces/PlugIn.h"

#include <QStandardPaths>
#include <cmath>

namespace hl::instr {

namespace {

using plugin::CatchAll;

const DeviceProfile kProfile{"MRHLSpectrolino",        "SpectroScan",
                             "Spectrolino.tif",        kMeasurementDisplayName,
                             MeasurementInstruments(), 0};
constexpr std::string_view kSavePanelPath = "savePanelPath";

} // namespace

MeasurementFileEntry::MeasurementFileEntry() : ForwardingEntry(kProfile) {}

MeasurementFileEntry::~MeasurementFileEntry() {
    *m_alive = false;
}

InstrumentCode MeasurementFileEntry::afterInit() {
    m_window =
        ResultWindow::create(m_core.resourcesPath(), "SpectroScan", &m_core.localize(), true);
    return m_window ? kInstrOk : kInstrNoInstrument;
}

std::filesystem::path MeasurementFileEntry::startFolder() const {
    const Value state = ReadUserState(kProfile.bundleName);
    const std::string_view remembered = state.textAt(kSavePanelPath);
    std::error_code ec;
    if (!remembered.empty() && std::filesystem::exists(remembered, ec)) {
        return std::filesystem::path(remembered);
    }
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString();
}

int32_t MeasurementFileEntry::DoStart(mrdplg_info*) {
    return CatchAll(
        [&]() -> int32_t {
            QWidget* window = m_core.host()->toolWindow();
            if (m_demo) {
                AlertOk("Demo_mode", &m_core.localize(), window);
            }
            std::weak_ptr<bool> alive = m_alive;
            const StringTable* texts = &m_core.localize();
            FileRequest request;
            request.title = Localized(texts, "Open Panel Title");
            request.filters = {Localized(texts, "Measurement Files") + " (" +
                                   std::string(kMeasurementFilePatterns) + ")",
                               Localized(texts, "All Files") + " (*)"};
            request.start = startFolder();
            request.parent = window;
            Ui().chooseFile(request,
                            [this, alive](std::optional<std::filesystem::path> chosen) {
                                if (auto a = alive.lock(); !a || !*a) {
                                    return;
                                }
                                if (!chosen) {
                                    m_core.host()->calibComplete(kMRDCancelled);
                                    return;
                                }
                                m_dataPath = *chosen;
                                Value state = Value::dictionary();
                                state[kSavePanelPath] = m_dataPath.parent_path().string();
                                WriteUserState(kProfile.bundleName, state);
                                m_core.host()->calibComplete(kMRDOk);
                            });
            return kMRDOk;
        },
        kMRDInternal);
}

int32_t MeasurementFileEntry::DoGetData(mrdplg_info* info) {
    return CatchAll(
        [&]() -> int32_t {
            Value sample;
            bool uv = false;
            QWidget* window = m_core.host()->toolWindow();
            // Said once, naming the file and what to do, instead of the host's list of faults.
            auto badFile = [&] {
                std::string message = Localized(&m_core.localize(), "Bad_file msg");
                if (const auto at = message.find("%1"); at != std::string::npos) {
                    message.replace(at, 2, m_dataPath.filename().string());
                }
                AlertOkWithMessage("Bad_file", std::move(message), &m_core.localize(), window,
                                   AlertStyle::Critical);
                return kMRDCancelled;
            };
            if (!m_demo) {
                InstrumentCode read = kInstrOk;
                auto description = ReadMeasurementFile(m_dataPath, read);
                if (!description) {
                    return badFile();
                }
                if (const DescriptionResult r = DescriptionError(*description); !r.ok()) {
                    ChartFault(r, info);
                    return badFile();
                }
                uv = MeasuredWithUV(*description);
                sample = std::move(*description);
            }
            if (const DescriptionResult r = m_core.makeTargetDicWithUv(uv); !r.ok()) {
                return ToMRDResult(ChartFault(r, info));
            }
            int32_t rowLength = 0;
            const auto chartSets = m_core.chartIdNumOfSets(rowLength);
            if (!chartSets || rowLength < 1) {
                return kMRDParameter;
            }
            const int32_t sets = *chartSets;
            m_returnParam.assign(static_cast<std::size_t>(sets) * 3, 0.0);
            m_patchStatus.assign(static_cast<std::size_t>(sets), 1);
            if (const InstrumentCode r = m_core.fillOwnBuffers(info); r != kInstrOk) {
                return ToMRDResult(r);
            }
            std::vector<double> expected(static_cast<std::size_t>(sets) * 3, 0.0);
            if (const InstrumentCode r = m_core.chartIdTargetData(expected); r != kInstrOk) {
                return ToMRDResult(r);
            }
            if (m_demo) {
                m_returnParam = expected;
            } else if (const DescriptionResult r = MeasuredLab(sample, sets, m_returnParam);
                       !r.ok()) {
                ChartFault(r, info);
                return badFile();
            }
            if (m_core.chartIdCheckLine(m_returnParam) != kInstrOk &&
                AlertYesNoDefaultNo("OPE0001", &m_core.localize(), window) == 1) {
                return kMRDCancelled;
            }
            const int32_t lines = sets / rowLength;
            m_window->setUp(MakeChartSheet({.direction = 0,
                                            .needInfo = 1,
                                            .start = 1,
                                            .needFileInfo = 1,
                                            .patches = sets,
                                            .rows = lines,
                                            .lines = rowLength}));
            m_window->setFileName(m_dataPath.filename().string());
            MarkFarPatches(expected, m_returnParam, m_core.threshold(), m_patchStatus);
            m_window->view()->setLab(m_returnParam.data(), m_patchStatus.data(), sets, nullptr);
            m_window->setUV(uv);
            m_window->stayOver(window);
            const int answer = Ui().runModal(*m_window);
            m_window->hide();
            if (answer != 1) {
                return kMRDCancelled;
            }
            std::vector<double> own(static_cast<std::size_t>(m_core.paramTotal()) * 3, 0.0);
            if (const InstrumentCode r = m_core.chartIdSampleData(m_returnParam, own);
                r != kInstrOk) {
                return ToMRDResult(r);
            }
            return ToMRDResult(m_core.handOver(info, own, uv));
        },
        kMRDInternal);
}

} // namespace hl::instr
