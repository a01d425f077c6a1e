/*
 * Runs a measurement on a worker thread: it polls the instrument or plays a demonstration, checks
 * the text of each strip and fills the buffers and the patch window line by line. The main thread
 * calls resetBuffers first, since it sizes the buffers the threads index, and then start; end or
 * the destructor clears m_calibStart, which the loops test. calibThread chooses between
 * offlineScan for stored strips and onlineScan for live ones, and the ScanPhase they return
 * decides whether it reconnects, goes on or stops. m_lockDrawing is held for a whole strip,
 * m_bufferMutex only for a single step, so the main thread can read the buffers between two
 * patches.
 */
#include "instruments/dtp20/Dtp20Worker.h"

#include "foundation/IniText.h"
#include "foundation/StringUtil.h"
#include "instruments/common/ChartFiles.h"
#include "instruments/common/InstrumentCodes.h"
#include "instruments/common/PlugInSettings.h"
#include "instruments/common/TargetParam.h"
#include "instruments/dtp20/Dtp20Sheet.h"
#include "instruments/plugin/MainThread.h"
#include "instruments/plugin/PlugInUi.h"
#include "instruments/plugin/StripView.h"

#include <algorithm>
#include <span>

namespace hl::instr {

namespace {

using namespace std::chrono_literals;

// Pause between two patches drawn, and between two polls of the instrument.
constexpr int kStepMs = 100;
// How long the run's end waits for the worker.
constexpr auto kWorkerEndLimit = 60s;

// n colours of white (L* 100).
void White(std::vector<double>& buffer, std::size_t n) {
    // assign sizes the buffer and zeroes a* and b*, then the loop sets each L*: n = 2 gives 100,
    // 0, 0, 100, 0, 0.
    buffer.assign(n * 3, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        buffer[i * 3] = 100.0;
    }
}

} // namespace

Dtp20Worker::Dtp20Worker(xds::DtpAccessor& accessor, const EntryCore& core, Clock& clock,
                         Dtp20Sheet& sheet, std::function<void(InstrumentCode)> endSheet)
    : m_accessor(accessor), m_core(core), m_clock(clock), m_sheet(sheet),
      m_endSheet(std::move(endSheet)) {}

Dtp20Worker::~Dtp20Worker() {
    m_calibStart = false;
    if (m_thread.joinable()) {
        m_thread.join();
    }
    // Comes after the worker's join, because the worker can start drawing threads until then.
    joinDrawThreads();
}

StripView& Dtp20Worker::view() const {
    return *m_sheet.view();
}

// ---------------------------------------------------------------- before and after a run

void Dtp20Worker::resetBuffers(int32_t rowLength, int32_t lines) {
    // The threads read both dimensions without the lock, so they may change only between runs. The
    // patch buffers are sized by the core's count but indexed with (line - 1) * m_paramX + column,
    // so rowLength * lines must not exceed that count.
    m_paramX = rowLength;
    m_paramY = lines;
    std::lock_guard lock(m_bufferMutex);
    const std::size_t patches = static_cast<std::size_t>(m_core.paramTotal());
    White(m_returnParam, patches);
    m_patchStatus.assign(patches, 0);
    White(m_tidLab, kTargetIdPatches);
    White(m_tidLabSample, kTargetIdPatches);
    White(m_lidLab, static_cast<std::size_t>(m_paramY) * kLineIdPatches);
    White(m_lidLabSample, static_cast<std::size_t>(m_paramY) * kLineIdPatches);
}

// Call this after resetBuffers, which would turn the colours white again. Only the expected
// colours are taken; m_lidLabSample stays white until drawPatchView copies them over one by one.
InstrumentCode Dtp20Worker::takeLineIdColours() {
    std::lock_guard lock(m_bufferMutex);
    return GetLIDLabParam(&m_core.target(), m_lidLab);
}

InstrumentCode Dtp20Worker::takeTargetIdColours() {
    std::lock_guard lock(m_bufferMutex);
    return GetTIDLabParam(&m_core.target(), m_tidLab);
}

// The counts passed to the view are patches, not doubles: a count of 3 goes with 9 values.
void Dtp20Worker::showColours() {
    std::lock_guard lock(m_bufferMutex);
    view().setTargetLab(m_core.targetBuffer().data(), m_core.paramTotal());
    view().setLIDLab(m_lidLab.data(), m_paramY * kLineIdPatches);
    view().setLIDLabSample(m_lidLabSample.data(), m_paramY * kLineIdPatches);
    view().setTIDLab(m_tidLab.data(), kTargetIdPatches);
    view().setTIDLabSample(m_tidLabSample.data(), kTargetIdPatches);
    view().setLab(m_returnParam.data(), m_patchStatus.data(), m_core.paramTotal());
}

// Returned by value, so the copy is complete before the lock is released.
std::vector<double> Dtp20Worker::measured() const {
    std::lock_guard lock(m_bufferMutex);
    return m_returnParam;
}

// The flags are set before the thread exists, so it starts with all of them in place. m_loading is
// left alone here; offlineScan and demoThread raise it when a transfer begins.
void Dtp20Worker::start(int32_t demoMode, std::string serialNo, bool memLoad) {
    m_demoMode = demoMode;
    m_serialNo = std::move(serialNo);
    m_memLoad = memLoad;
    m_calibStart = true;
    m_tidScanned = false;
    m_online = true;
    m_terminate = false;
    // The previous run must have been joined, because assigning to a joinable std::thread
    // terminates the program.
    m_thread = std::thread([this] { m_demoMode != 0 ? demoThread() : calibThread(); });
}

// m_terminate is true until the first start, so without a run the condition waited for already
// holds.
void Dtp20Worker::end() {
    m_calibStart = false;
    // The worker notices within one poll; meanwhile the main thread serves what it hands over.
    WaitServingEvents(
        m_clock, [this] { return m_terminate.load(); }, kWorkerEndLimit);
    if (m_thread.joinable()) {
        m_thread.join();
    }
    joinDrawThreads();
}

bool Dtp20Worker::stopTransfer() {
    if (!m_loading) {
        return false;
    }
    // Drawing threads still queued with a stored strip test this flag too and then skip their
    // strip.
    m_loading = false; // the transfer stops at the next strip
    return true;
}

void Dtp20Worker::workerAlert(const char* key) {
    const StringTable* texts = &m_core.localize();
    // The second function lets the worker give up on the answer once end() has cleared the flag;
    // otherwise it could stay here while end() waits for it.
    CallOnMainThread<int32_t>(
        [key, texts] { return AlertOk(key, texts, nullptr, AlertStyle::Critical); },
        [this] { return running(); });
}

void Dtp20Worker::pause(int milliseconds) {
    m_clock.sleepFor(std::chrono::milliseconds(milliseconds));
}

// ---------------------------------------------------------------- strips

std::optional<std::vector<std::array<double, 3>>>
Dtp20Worker::getReceiveLineArray(std::string_view text, int state, int32_t& line) const {
    // Spaces go first, so the "CS04\r" removed next is found even when the text had spaces within
    // it. Columns are separated by tabs and stay intact.
    std::string cleaned = ReplaceString(text, 0, " ", "");
    if (state == 1) {
        cleaned = ReplaceString(cleaned, 0, "CS04\r", "");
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
    // In state 1 the number was read from the strip, in state 0 it is the caller's. Drawing
    // indexes the buffers with line - 1 and relies on this range check for both.
    if (line < 1 || line > m_paramY) {
        return std::nullopt;
    }
    // A negative count is raised to 0, since the cast below would make it huge. Example for state
    // 1 with 2 patches skipped and 20 per line: first becomes 2 + 2 = 4, rows 4 to 23 are read,
    // and at least 24 rows are needed.
    const int64_t skip = std::max<int64_t>(IntOfField(Get_SkipPatches_Left(&m_core.target())), 0);
    first += static_cast<std::size_t>(skip);
    if (first + static_cast<std::size_t>(m_paramX) > rows->size()) {
        return std::nullopt; // one line of patches must follow
    }
    std::vector<std::array<double, 3>> patches;
    // Rows after the line and columns after the third are ignored. One unreadable field refuses
    // the whole strip, so a caller gets a full line or nothing.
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

int32_t Dtp20Worker::checkReceiveTID(std::string_view text) const {
    const Value reported = MakeTIDDic(text);
    // Either of the two keys is enough to count as a target-ID strip; with neither, onlineScan
    // passes over the text and keeps polling.
    if (reported.find("LineNo") == nullptr && reported.find("NoOfPatch") == nullptr) {
        return -1;
    }
    return CheckTIDFormat(m_core.target(), text) ? 0 : 1;
}

bool Dtp20Worker::isAllPatchScanned() const {
    // Takes m_bufferMutex, which is not recursive, so callers must not hold it. Status 2, too far
    // from the target, counts as scanned and does not keep OK off. The test for empty is needed
    // because all_of is true for an empty range.
    std::lock_guard lock(m_bufferMutex);
    return !m_patchStatus.empty() && std::all_of(m_patchStatus.begin(), m_patchStatus.end(),
                                                 [](int32_t s) { return s != 0; });
}

// ---------------------------------------------------------------- drawing

void Dtp20Worker::okButtonEnabling() {
    // A disconnected instrument keeps OK off even when every patch has a value.
    if (isAllPatchScanned() && view().getCurrentStatus() != StripView::Disconnected) {
        m_sheet.setOkEnabled(true);
        m_sheet.setMessageLabel(3);
        return;
    }
    m_sheet.setOkEnabled(false);
    m_sheet.setMessageLabel(m_memLoad ? 2 : 1);
}

// Shows the expected colours, not measured ones: by now the strip's text has been accepted, or the
// demonstration stands in for it. The lock is released during each pause, and an ended run breaks
// off at the next patch.
void Dtp20Worker::drawTIDView() {
    for (int k = 0; k < kTargetIdPatches && running(); ++k) {
        {
            std::lock_guard lock(m_bufferMutex);
            std::copy_n(m_tidLab.begin() + k * 3, 3, m_tidLabSample.begin() + k * 3);
            view().setTIDLabSample(m_tidLabSample.data(), kTargetIdPatches);
        }
        pause(kStepMs);
    }
}

// Only the shown colours turn white; m_tidLab keeps the expected ones, so the strip can be drawn
// again after a reconnection.
void Dtp20Worker::clearTIDView() {
    m_sheet.setOkEnabled(false);
    std::lock_guard lock(m_bufferMutex);
    for (int k = 0; k < kTargetIdPatches; ++k) {
        m_tidLabSample[k * 3] = 100.0;
        m_tidLabSample[k * 3 + 1] = m_tidLabSample[k * 3 + 2] = 0.0;
    }
    view().setTIDLabSample(m_tidLabSample.data(), kTargetIdPatches);
}

void Dtp20Worker::clearPatchView(int32_t line) {
    m_sheet.setOkEnabled(false);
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
        view().setLIDLabSample(m_lidLabSample.data(), m_paramY * kLineIdPatches);
        view().setLab(m_returnParam.data(), m_patchStatus.data(), m_core.paramTotal());
    }
    if (line == 0) {
        view().setDstCellY(1);
    }
}

// line must be within 1 to m_paramY, and rows, when given, must hold m_paramX entries, which
// getReceiveLineArray ensures. Without rows, as in the demonstration, the target's own colours are
// taken as measured. Callers that share the window with drawing threads must hold m_lockDrawing;
// demoThread starts none and calls this directly.
void Dtp20Worker::drawPatchView(int32_t line, const std::vector<std::array<double, 3>>* rows) {
    // The line's ID patches, one by one (their expected colours came from the target's COLOR_ID).
    for (int k = 0; k < kLineIdPatches && running(); ++k) {
        {
            std::lock_guard lock(m_bufferMutex);
            const double* want = &m_lidLab[static_cast<std::size_t>((line - 1) * 3 + k) * 3];
            std::copy_n(want, 3, &m_lidLabSample[static_cast<std::size_t>((line - 1) * 3 + k) * 3]);
            view().setLIDLabSample(m_lidLabSample.data(), m_paramY * kLineIdPatches);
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
            // Measured (1), or too far from its target (2).
            m_patchStatus[i] = 1;
            // The subspans limit the check to patch i, so patches already judged are not touched:
            // for i = 25, doubles 75 to 77 and status 25.
            MarkFarPatches(std::span(m_core.targetBuffer()).subspan(i * 3, 3),
                           std::span(m_returnParam).subspan(i * 3, 3), m_core.threshold(),
                           std::span(m_patchStatus).subspan(i, 1));
            view().setLab(m_returnParam.data(), m_patchStatus.data(), m_core.paramTotal());
        }
        pause(kStepMs);
    }
}

void Dtp20Worker::startDrawThread(int state, int32_t line,
                                  std::vector<std::array<double, 3>> rows) {
    // The rows are moved into the thread's closure, so they outlive the caller's variables.
    std::lock_guard lock(m_drawThreadsMutex);
    m_drawThreads.emplace_back(
        [this, state, line, rows = std::move(rows)] { drawPatchViewThread(state, line, rows); });
}

void Dtp20Worker::drawPatchViewThread(int state, int32_t line,
                                      const std::vector<std::array<double, 3>>& rows) {
    {
        // std::mutex promises no order among waiting threads, so stored strips may be drawn in
        // another order than they arrived. Each of them writes only its own line, so the result is
        // the same.
        std::lock_guard drawing(m_lockDrawing);
        if (running()) {
            if (state == 1) {
                // Has to be asked before clearPatchView, which resets this line's statuses. If the
                // chart was complete, this strip is a repeated line and the view is moved to it.
                const bool allBefore = isAllPatchScanned();
                clearPatchView(line);
                // Updates the message for the line just cleared; the call after drawing turns OK
                // on if the chart is complete.
                okButtonEnabling();
                if (allBefore) {
                    view().setDstCellY(line);
                }
                drawPatchView(line, &rows);
                okButtonEnabling();
            } else if (m_loading) {
                // A stored strip is drawn only while the transfer is still on; once m_loading is
                // false its values are dropped.
                clearPatchView(line);
                okButtonEnabling();
                drawPatchView(line, &rows);
                okButtonEnabling();
            }
        }
    }
    // Skipped strips count as well, because waitOfflineDrawEnd compares with the number of threads
    // started, not of strips drawn.
    ++m_drawCount;
}

void Dtp20Worker::waitDrawEnd() {
    // Taking the lock waits for the strip being drawn. A thread that has not reached the lock yet
    // is not covered, which is why offlineScan also waits by count.
    std::lock_guard drawing(m_lockDrawing);
}

// Example: 10 strips of 20 patches give 10 * 23 * 100 + 10000 = 33000 ms. An ended run stops the
// wait early.
bool Dtp20Worker::waitOfflineDrawEnd(int32_t count) {
    // A strip takes (patches + 3) steps to draw.
    const auto limit = std::chrono::milliseconds(int64_t(count) * (m_paramX + 3) * kStepMs + 10000);
    return WaitUntil(
        m_clock, [&] { return m_drawCount.load() >= count; }, limit, [this] { return running(); });
}

void Dtp20Worker::joinDrawThreads() {
    // The list is swapped out under its lock and joined outside it, so nobody waits for the lock
    // while strips are drawn. A second call finds an empty list and does nothing.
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

void Dtp20Worker::setOfflineState() {
    // The measured values are thrown away along with the accepted target ID. After the
    // reconnection calibThread sets m_memLoad, and the chart is filled again from the strips
    // stored in the instrument.
    view().setCurrentStatus(StripView::Disconnected);
    m_sheet.setStatusLabel(0);
    clearTIDView();
    clearPatchView(0);
    m_sheet.setMessageLabel(4);
    m_online = false;
    m_tidScanned = false;
    m_loading = false;
    m_sheet.setCancelButtonState(0);
}

ScanPhase Dtp20Worker::onlineScan() {
    // The target ID is already accepted after a transfer or when the scan resumes after a failed
    // read, so it is not asked for again.
    if (m_tidScanned) {
        okButtonEnabling();
    } else {
        m_sheet.setMessageLabel(0);
    }
    for (;;) {
        std::string text;
        int32_t observed = 0;
        for (;;) {
            if (m_accessor.isConnection() == 0) {
                // The strip being drawn has to finish first, or setOfflineState would clear the
                // buffers underneath it.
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
        // The previous strip is finished before the next one is handled.
        waitDrawEnd();
        if (!m_tidScanned) {
            const int32_t tid = checkReceiveTID(text);
            if (tid == 1) {
                return ScanPhase::ForeignChart;
            }
            if (tid == 0) {
                drawTIDView();
                m_tidScanned = true;
                view().setCurrentStatus(StripView::TargetIdAccepted);
                m_sheet.setMessageLabel(1);
            }
            // Reached after an accepted target ID and also for text that is no target-ID strip, so
            // patch strips read too early are passed over.
            continue;
        }
        int32_t line = 0;
        // A refused strip is dropped without a message and polling goes on. Drawing runs on its
        // own thread, so a disconnection is still noticed meanwhile.
        if (auto rows = getReceiveLineArray(text, 1, line)) {
            startDrawThread(1, line, std::move(*rows));
        }
    }
}

ScanPhase Dtp20Worker::offlineScan() {
    m_sheet.setMessageLabel(2);
    m_loading = true;
    // Clearing m_memLoad makes calibThread choose onlineScan next. The error returns leave it set:
    // a device failure or foreign chart ends the run, and a disconnection leads to a new transfer
    // anyway.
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
            // The connection is checked after a failure to tell the causes apart: an unplugged
            // instrument leads to reconnecting, a failure of a connected one ends the run.
            return m_accessor.isConnection() == 0 ? ScanPhase::Disconnected
                                                  : ScanPhase::DeviceFailed;
        }
        // Nothing is stored, so the run goes over to live reading, still waiting for the target-ID
        // strip.
        if (stored.empty()) {
            stopLoading();
            return ScanPhase::Finished;
        }
        if (!CheckTIDFormat(m_core.target(), stored)) {
            return ScanPhase::ForeignChart;
        }
        drawTIDView();
        m_tidScanned = true;
        view().setCurrentStatus(StripView::TargetIdAccepted);
    }
    std::string indexes;
    if (m_accessor.getScannedIndex(indexes) != kInstrOk) {
        return m_accessor.isConnection() == 0 ? ScanPhase::Disconnected : ScanPhase::DeviceFailed;
    }
    const StringList lines = GetArrayFromCSV(indexes, "\t\r\n").value_or(StringList{});
    // Live strips raise this counter too, so it restarts here, before the first stored strip is
    // handed over.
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
            // Leaves the loop instead of returning, so the lines already drawn are kept and live
            // reading follows.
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
    // This wait must come before stopLoading: a thread that finds m_loading false would skip its
    // strip and lose the values. After a stopped transfer fewer strips than listed were handed
    // over, and those still queued are meant to be skipped.
    if (handed == static_cast<int32_t>(lines.size())) {
        waitOfflineDrawEnd(handed);
    }
    stopLoading();
    return ScanPhase::Finished;
}

void Dtp20Worker::calibThread() {
    ScanPhase last = ScanPhase::Finished;
    // Set when the worker itself ends the run; it stays empty when the sheet does.
    std::optional<InstrumentCode> sheetCode;
    while (running() && !sheetCode) {
        // last also catches an instrument that was unplugged during the scan and is back by now;
        // without it the old target ID and values would stay.
        if (m_online && (m_accessor.isConnection() == 0 || last == ScanPhase::Disconnected)) {
            setOfflineState();
        }
        if (!m_online) {
            // A failed attempt has no consequence; the next pass tries again after the pause.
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
                view().setCurrentStatus(StripView::WaitingForTargetId);
                m_sheet.setStatusLabel(1);
                m_online = true;
                // The chart was cleared when the connection was lost, so the stored strips are
                // transferred before live reading resumes.
                m_memLoad = true;
                if (m_accessor.clearErrors() != kInstrOk) {
                    sheetCode = kInstrDeviceFailed;
                    break;
                }
            }
        }
        if (m_online) {
            if (m_memLoad) {
                m_sheet.setCancelButtonState(1);
                m_accessor.configuration(5, 0);
                m_accessor.configuration(34, 0);
                last = offlineScan();
                // Both settings go back to 1 whatever phase the transfer ended in, before that
                // phase is looked at.
                m_accessor.configuration(5, 1);
                m_accessor.configuration(34, 1);
            } else {
                m_sheet.setCancelButtonState(0);
                last = onlineScan();
            }
            switch (last) {
            case ScanPhase::Ended:
                break;
            case ScanPhase::DeviceFailed:
                sheetCode = kInstrDeviceFailed;
                break;
            case ScanPhase::ReadFailed:
                // Not the end of the run: the next pass scans again, with the target ID and the
                // measured lines kept.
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
    m_accessor.terminate(); // the instrument closes with the run
    // If the sheet has already ended the run, the worker's own code is dropped, so m_endSheet is
    // not called as well.
    const bool endByWorker = sheetCode.has_value() && running();
    // Set after the drawing threads are joined and the instrument is closed, because end() takes
    // it as the sign that the worker is done.
    m_terminate = true;
    if (endByWorker) {
        const InstrumentCode code = *sheetCode;
        // The closure holds copies of the function and the code, so the queued call does not reach
        // back into this object.
        PostToMainThread([endSheet = m_endSheet, code] { endSheet(code); });
    }
}

void Dtp20Worker::demoThread() {
    int32_t line = 1;
    if (m_demoMode == kOperationDemoStoredStrips && m_memLoad) {
        m_loading = true;
        m_sheet.setCancelButtonState(1);
        drawTIDView();
        m_tidScanned = true;
        view().setCurrentStatus(StripView::TargetIdAccepted);
        for (; line <= m_paramY && m_loading && running(); ++line) {
            drawPatchView(line, nullptr);
            okButtonEnabling();
        }
    }
    m_loading = false;
    m_memLoad = false;
    m_sheet.setCancelButtonState(0);
    while (running() && line <= m_paramY) {
        if (m_tidScanned) {
            m_sheet.setMessageLabel(1);
        }
        if (view().getIsKeyDownForDemoMode()) {
            // The first key press stands for the target-ID strip, unless the simulated transfer
            // has shown it already; later ones draw the lines in order.
            if (!m_tidScanned) {
                view().setCurrentStatus(StripView::WaitingForTargetId);
                drawTIDView();
                m_tidScanned = true;
                view().setCurrentStatus(StripView::TargetIdAccepted);
            } else {
                drawPatchView(line, nullptr);
                okButtonEnabling();
                ++line;
            }
        }
        pause(kStepMs);
    }
    // m_endSheet is not called here and m_calibStart stays set, so after the last line the sheet
    // remains until end() is called.
    m_terminate = true;
}

} // namespace hl::instr
