/*
 * Takes a chart's values from a measurement file the operator picks. DoStart opens the file panel
 * and returns at once; the answer arrives in a callback, which stores m_dataPath and reports the
 * end to the host. DoGetData then works on that path: it checks the file, fills m_returnParam with
 * three values per patch of the whole chart, has the operator review them in m_window and hands
 * over the chart's own patches. afterInit must have created m_window by then, since DoGetData uses
 * it without a test.
 */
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

// Drops the flag before m_dataPath and m_window go. The panel's callback holds only a weak
// reference to it, so an answer that comes after destruction finds it false or gone and leaves the
// entry alone.
MeasurementFileEntry::~MeasurementFileEntry() {
    *m_alive = false;
}

InstrumentCode MeasurementFileEntry::afterInit() {
    m_window =
        ResultWindow::create(m_core.resourcesPath(), "SpectroScan", &m_core.localize(), true);
    return m_window ? kInstrOk : kInstrNoInstrument;
}

// The remembered folder may have been removed since, so it counts only while it exists. The
// error_code form of exists answers false on a failed lookup instead of throwing, so an
// unreachable folder also falls back to the documents folder.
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
            // The callback can outlive this entry, so it captures a weak reference next to this
            // and tests it before touching a member.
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
                                    // A panel closed without a choice is reported too, since
                                    // DoStart has already answered kMRDOk; m_dataPath keeps its
                                    // earlier value.
                                    m_core.host()->calibComplete(kMRDCancelled);
                                    return;
                                }
                                // Set before calibComplete, because DoGetData reads from this
                                // path.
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
            // A refused file is said by the host's alert: the file's name, the lines of what is
            // wrong and the detail lines of the flags.
            const std::string fileName = m_dataPath.filename().string();
            // The refusals of the file end here: the fault lines go to the host first, then the
            // code. Only a chart fault carries detail flags, passed on with info through
            // ChartFault; other codes go straight to ToMRDResult.
            auto refuse = [&](InstrumentCode code, int32_t detail,
                              const std::vector<MeasurementFault>& lines) {
                MRDHost* host = m_core.host();
                host->faultLine("MeasFile_File", fileName.c_str(), "");
                for (const MeasurementFault& l : lines) {
                    host->faultLine(l.key.c_str(), l.first.c_str(), l.second.c_str());
                }
                return ToMRDResult(code == kInstrChartFault ? ChartFault(detail, info) : code);
            };
            if (!m_demo) {
                InstrumentCode read = kInstrOk;
                std::vector<MeasurementFault> lines;
                auto description = ReadMeasurementFile(m_dataPath, read, &lines);
                if (!description) {
                    return refuse(read, 0, {{"MeasFile_Unreadable", fileName, {}}});
                }
                if (const DescriptionResult r = DescriptionError(*description); !r.ok()) {
                    return refuse(r.code, r.detail, lines);
                }
                uv = MeasuredWithUV(*description);
                sample = std::move(*description);
            }
            // Comes after the file is read, because the file's own filter setting decides which
            // targets are made; in the demonstration mode uv stays false.
            if (const DescriptionResult r = m_core.makeTargetDicWithUv(uv); !r.ok()) {
                return ToMRDResult(ChartFault(r, info));
            }
            int32_t rowLength = 0;
            const auto chartSets = m_core.chartIdNumOfSets(rowLength);
            // Refusing a row length below 1 here also keeps the later sets / rowLength from
            // dividing by zero.
            if (!chartSets || rowLength < 1) {
                return kMRDParameter;
            }
            const int32_t sets = *chartSets;
            const int32_t ownPatches = m_core.paramTotal();
            // Three values per patch of the whole chart, chart-ID line included: 240 sets give 720
            // doubles and 240 statuses.
            m_returnParam.assign(static_cast<std::size_t>(sets) * 3, 0.0);
            m_patchStatus.assign(static_cast<std::size_t>(sets), 1);
            if (const InstrumentCode r = m_core.fillOwnBuffers(info); r != kInstrOk) {
                return ToMRDResult(r);
            }
            std::vector<double> expected(static_cast<std::size_t>(sets) * 3, 0.0);
            if (const InstrumentCode r = m_core.chartIdTargetData(expected); r != kInstrOk) {
                return ToMRDResult(r);
            }
            // A file of the chart's own patches only (as the application exports a measurement)
            // has no chart-ID line to check: its patches take their places in the chart, the
            // line its targets, and the operator is asked as for a line that does not match.
            bool withoutIdLine = false;
            if (m_demo) {
                m_returnParam = expected;
            } else {
                // The row count tells the two kinds of file apart. With 240 sets of which 220 are
                // the chart's own, a file of 220 rows has no chart-ID line; a file with another
                // count is read as a whole chart. When both totals are equal there is no such line
                // to miss, and the file is read as whole.
                withoutIdLine = ownPatches != sets &&
                                MeasurementRows(sample) == static_cast<std::size_t>(ownPatches);
                std::vector<MeasurementFault> lines;
                std::vector<double> ownLab(
                    withoutIdLine ? static_cast<std::size_t>(ownPatches) * 3 : 0, 0.0);
                const DescriptionResult r =
                    withoutIdLine ? MeasuredLab(sample, ownPatches, ownLab, &lines)
                                  : MeasuredLab(sample, sets, m_returnParam, &lines);
                if (!r.ok()) {
                    return refuse(r.code, r.detail, lines);
                }
                if (withoutIdLine) {
                    if (const InstrumentCode placed =
                            m_core.chartId().chartIdSetTargetData(ownLab, m_returnParam);
                        placed != kInstrOk) {
                        return ToMRDResult(placed);
                    }
                }
            }
            // Yes (1) gives the measurement up, No goes on. Without a chart-ID line the check is
            // skipped and the question asked anyway, because that line was filled from the targets
            // and comparing it would prove nothing.
            if ((withoutIdLine || m_core.chartIdCheckLine(m_returnParam) != kInstrOk) &&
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
            // The host gets the chart's own patches without the chart-ID line, so 240 sets with
            // 220 own patches leave 660 values.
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
