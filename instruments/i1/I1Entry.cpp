/*
 * Runs one measurement of a chart with the hand-held instrument, from opening the device to
 * handing the readings to the host. DoStart opens and calibrates the instrument, sizes the
 * buffers, fills the sheet and returns while the sheet is still open; from then on a self-renewing
 * tick polls the worker, and collect writes readings and patch states. The sheet's end is reported
 * through the host's calibComplete, and DoGetData delivers readings only after an end with OK.
 * m_returnParam, m_patchStatus and m_targetWhole share one patch index, with three values per
 * patch in the first and last. m_running marks an open sheet and guards the tick and the closing
 * path.
 */
#include "instruments/i1/I1Entry.h"

#include "instruments/common/InstrumentCodes.h"
#include "instruments/common/PlugInSettings.h"
#include "instruments/i1pro/I1ProGeneration.h"
#include "instruments/plugin/PlugInUi.h"
#include "instruments/plugin/QtText.h"
#include "instruments/plugin/RoundedPanel.h"
#include "interfaces/PlugIn.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cmath>

namespace hl::instr {

namespace {

using namespace std::chrono_literals;
using plugin::CatchAll;

const DeviceProfile kProfile{"MRHLi1", "Eye-One", "i1.tif", "Eye-One", {"eye-one"}, 1};

// The wait before the next tick. calibInterval calls rearm as its last step, so the time spent in
// a tick is added to this and two ticks cannot overlap.
constexpr auto kTick = 100ms;

// The sound of a reading that came back short or failed.
void Basso() {
    QApplication::beep();
}

} // namespace

// Patches before first + count are left alone because their readings are already stored. With
// first 20, count 7 and length 10, patch 27 becomes missing and 28 and 29 skipped. A count of 0
// marks the first patch missing and the rest skipped. A full line, a negative argument or a line
// reaching past the end of states changes nothing.
void MarkShortLine(std::span<int32_t> states, int first, int count, int length) {
    if (first < 0 || count < 0 || count >= length ||
        static_cast<std::size_t>(first + length) > states.size()) {
        return;
    }
    states[static_cast<std::size_t>(first + count)] = kPatchMissing;
    for (int i = count + 1; i < length; ++i) {
        states[static_cast<std::size_t>(first + i)] = kPatchSkipped;
    }
}

I1Entry::I1Entry(eyeone::Sdk* sdk)
    : ForwardingEntry(kProfile), m_worker(sdk ? *sdk : eyeone::DefaultSdk()),
      m_schedule(QtScheduler()) {}

// A tick may still be waiting in the scheduler, so the alive flag is cleared first and rearm's
// callback then does nothing. m_sheet is a QPointer: if the host's window has already destroyed
// its child dialog, it reads null and the delete has no effect.
I1Entry::~I1Entry() {
    *m_alive = false;
    m_worker.stopScan();
    m_worker.i1_Close();
    delete m_sheet.data();
}

// buildSheet reports failure only by leaving m_view null, which happens when the table's pictures
// cannot be loaded.
InstrumentCode I1Entry::afterInit() {
    buildSheet();
    return m_view != nullptr ? kInstrOk : kInstrNoInstrument;
}

// Builds the sheet once; later measurements reuse it hidden or shown. The table is created before
// any other widget, so a failure leaves no half-built sheet and m_sheet stays null, which DoStart
// refuses.
void I1Entry::buildSheet() {
    auto view = ColorTableView::create(m_core.resourcesPath() / "warning.xpm",
                                       m_core.resourcesPath() / "error.xpm");
    if (!view) {
        return;
    }
    const StringTable* texts = &m_core.localize();
    auto* sheet = new QDialog(m_core.host()->toolWindow());
    sheet->setObjectName("MRHLi1");
    sheet->setWindowTitle(Q("Eye-One"));
    sheet->setWindowModality(Qt::WindowModal);
    auto* message = new QLabel(Q(Localized(texts, "Bundle_oLabelMessage")), sheet);
    message->setWordWrap(true);
    auto* box = new QGroupBox(Q(Localized(texts, "Bundle_oBoxTitle")), sheet);
    m_line = new QRadioButton(Q(Localized(texts, "Bundle_oMatrixLine")), box);
    m_spot = new QRadioButton(Q(Localized(texts, "Bundle_oMatrixSpot")), box);
    auto* group = new QButtonGroup(box);
    group->addButton(m_line, 0);
    group->addButton(m_spot, 1);
    auto* boxLayout = new QHBoxLayout(box);
    boxLayout->addWidget(m_line);
    boxLayout->addWidget(m_spot);
    m_panel = new RoundedPanel(sheet);
    // Ownership passes from the unique_ptr to Qt's parent chain: the panel owns the table and the
    // sheet owns the panel, so m_view must not be deleted separately.
    m_view = view.release();
    m_view->setObjectName("ColorTableView");
    m_view->setParent(m_panel);
    m_view->move(10, 10);
    auto* arrows = new QHBoxLayout;
    // The order has to match Move, whose values run from 1 to 4: index 0 is Up, 1 Down, 2 Left and
    // 3 Right. arrowButton relies on the same offset of one.
    const char* glyphs[4] = {"\u2191", "\u2193", "\u2190", "\u2192"};
    for (int i = 0; i < 4; ++i) {
        m_arrows[i] = new QPushButton(Q(glyphs[i]), sheet);
        const auto direction = static_cast<Move>(i + 1);
        QObject::connect(m_arrows[i], &QPushButton::clicked, sheet,
                         [this, direction] { colorTableArrow(direction); });
        arrows->addWidget(m_arrows[i]);
    }
    auto* uvRow = new QHBoxLayout;
    uvRow->addWidget(new QLabel(Q(Localized(texts, "Bundle_oLabelUV")), sheet));
    m_uvState = new QLabel(sheet);
    uvRow->addWidget(m_uvState);
    uvRow->addStretch();
    auto* buttons = new QHBoxLayout;
    m_cancel = new QPushButton(Q(Localized(texts, "Bundle_oButtonCancel")), sheet);
    m_ok = new QPushButton(Q(Localized(texts, "Bundle_oButtonOk")), sheet);
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_ok);
    auto* layout = new QVBoxLayout(sheet);
    layout->addWidget(message);
    layout->addWidget(box);
    layout->addWidget(m_panel);
    layout->addLayout(arrows);
    layout->addLayout(uvRow);
    layout->addLayout(buttons);
    QObject::connect(m_ok, &QPushButton::clicked, sheet, [this] { colorTableOK(); });
    QObject::connect(m_cancel, &QPushButton::clicked, sheet, [this] { colorTableCancel(); });
    // The sheet ends through its buttons only.
    QObject::connect(sheet, &QDialog::rejected, sheet, [this] { colorTableCancel(); });
    // clicked is raised by the operator, not by setChecked. Code that checks a radio button itself
    // must therefore also call setLineScanState or setSpotScanState if the mode is to change.
    QObject::connect(m_line, &QRadioButton::clicked, sheet, [this] { setLineScanState(); });
    QObject::connect(m_spot, &QRadioButton::clicked, sheet, [this] { setSpotScanState(); });
    m_sheet = sheet;
}

void I1Entry::afterModelParameter(mrdplg_info& info) {
    info.m_ulDeviceGeneration =
        i1pro::i1Pro2_GetDevice(Locations::OfModule(reinterpret_cast<const void*>(&kProfile)));
}

void I1Entry::closeInstrument() {
    m_worker.stopScan();
    m_worker.i1_Close();
}

// Builds the targets for the given UV setting, then takes the chart's geometry, which the buffer
// sizes below depend on. On failure the instrument is left as it is; DoStart closes it.
InstrumentCode I1Entry::prepareForCalibStart(bool uv, mrdplg_info* info) {
    if (const DescriptionResult r = m_core.makeTargetDicWithUv(uv); !r.ok()) {
        return ChartFault(r, info);
    }
    if (const InstrumentCode r = takeChartGeometry(); r != kInstrOk) {
        return r;
    }
    const auto n = static_cast<std::size_t>(m_paramTotalChartID);
    m_returnParam.assign(n * 3, 0.0);
    // Every patch starts from the filler 100, 1, 1. Whether a patch has been measured is told by
    // m_patchStatus, not by these values.
    for (std::size_t i = 0; i < n; ++i) {
        m_returnParam[i * 3] = 100.0;
        m_returnParam[i * 3 + 1] = 1.0;
        m_returnParam[i * 3 + 2] = 1.0;
    }
    m_patchStatus.assign(n, kPatchOpen);
    if (const InstrumentCode r = m_core.fillOwnBuffers(nullptr); r != kInstrOk) {
        return r;
    }
    m_targetWhole.assign(n * 3, 0.0);
    if (const InstrumentCode r = m_core.chartIdTargetData(m_targetWhole); r != kInstrOk) {
        return r;
    }
    // The table takes its target colours as float, while the comparison with readings keeps the
    // double values in m_targetWhole.
    m_displayLab.assign(m_targetWhole.begin(), m_targetWhole.end());
    // Room for one full line, the largest reading collect asks for; a spot reading uses only the
    // first element.
    m_samples.assign(static_cast<std::size_t>(m_paramX), eyeone::Lab{});
    return kInstrOk;
}

// A null info, a sheet that was never built or one still running is refused before any state
// changes. Once past that, m_measured is cleared, so readings of an earlier run can no longer be
// fetched even if this start fails. Each failure after the device is opened closes it again,
// except in the demonstration, which opens none.
int32_t I1Entry::DoStart(mrdplg_info* info) {
    return CatchAll(
        [&]() -> int32_t {
            if (info == nullptr || m_sheet == nullptr || m_running) {
                return kMRDParameter;
            }
            m_uvMachine = true;
            m_spotScan = false;
            m_measured = false;
            m_machineErr = false;
            QWidget* window = m_core.host()->toolWindow();
            const StringTable* texts = &m_core.localize();
            if (m_demo) {
                AlertOk("Demo_mode", texts, window);
            } else if (!m_worker.Isi1_Open()) {
                if (m_worker.i1_Open() != eyeone::kMRi1Ok) {
                    return kMRDSetupFailed;
                }
                eyeone::DeviceInfo device{};
                if (m_worker.i1_GetInfo(device) != eyeone::kMRi1Ok) {
                    closeInstrument();
                    return kMRDSetupFailed;
                }
                const std::string_view filter = eyeone::InfoText(device.filter);
                // The filter must be known before prepareForCalibStart, because m_uvMachine
                // selects the targets built there, the label on the sheet and the flag handed over
                // with the data.
                if (filter == "no") {
                    m_uvMachine = false;
                } else if (filter == "unknown") {
                    closeInstrument();
                    return kMRDSetupFailed;
                }
            }
            AlertOk(m_core.backColor() == 1 ? "OPE0001" : "OPE0004", texts, window);
            AlertOk("OPE0002", texts, window);
            if (!m_demo && m_worker.i1Calibrate() != eyeone::kMRi1Ok) {
                closeInstrument();
                return kMRDDeviceFailed;
            }
            if (const InstrumentCode r = prepareForCalibStart(m_uvMachine, info); r != kInstrOk) {
                if (!m_demo) {
                    closeInstrument();
                }
                return ToMRDResult(r);
            }
            Value sheetDic = Value::dictionary();
            sheetDic["nPatch"] = std::to_string(m_paramTotalChartID);
            // The axes swap names here: m_paramX is the number of patches in a line and m_paramY
            // the number of lines, while the table's own m_nParamX counts lines. With m_paramX 10
            // and m_paramY 3, nRow is "3" and nLine is "10", and patch 12 is the third patch of
            // the second line.
            sheetDic["nRow"] = std::to_string(m_paramY);
            sheetDic["nLine"] = std::to_string(m_paramX);
            // Must come before setPrintLab and setLab, which check their count against the lines
            // and patches set here.
            m_view->initWithSheetDic(sheetDic);
            // The table sits at (10, 10) in the panel, so 20 more in each direction leaves a
            // margin of 10 on all sides.
            m_panel->setFixedSize(m_view->getContentSize() + QSize(20, 20));
            m_panel->changeViewSize(m_view->getContentSize() + QSize(20, 20));
            m_panel->setColorIndex(3);
            m_panel->setHighlight(true);
            m_sheet->setStyleSheet("QDialog { background: white; }");
            m_uvState->setText(
                Q(Localized(texts, m_uvMachine ? "Bundle_oLabelUV_On" : "Bundle_oLabelUV_Off")));
            m_view->setPrintLab(m_displayLab.data(), m_paramTotalChartID);
            setLineScanState();
            if (!m_demo && m_worker.startScan(m_paramX, eyeone::kLineMode) != eyeone::kMRi1Ok) {
                closeInstrument();
                return kMRDDeviceFailed;
            }
            m_view->setLab(m_returnParam.data(), m_patchStatus.data(), m_paramTotalChartID);
            m_line->setChecked(true);
            m_ok->setEnabled(false);
            // Set before the sheet opens and the first tick is armed, since both calibInterval and
            // endSheet do nothing while it is false.
            m_running = true;
            m_sheet->adjustSize();
            // open() returns at once, so the kMRDOk below means only that the measurement has
            // begun.
            m_sheet->open();
            // The table handles the arrow keys and the demonstration key itself and needs the
            // keyboard focus for them.
            m_view->setFocus();
            rearm();
            return kMRDOk;
        },
        kMRDInternal);
}

// Schedules a single tick. The callback holds only a weak reference to the alive flag and tests it
// before touching this object, which may have been destroyed in the meantime.
void I1Entry::rearm() {
    std::weak_ptr<bool> alive = m_alive;
    m_schedule(kTick, [this, alive] {
        if (auto a = alive.lock(); a && *a) {
            calibInterval();
        }
    });
}

void I1Entry::calibInterval() {
    if (!m_running) {
        return;
    }
    if (!m_demo && !m_worker.Isi1_Connected()) {
        // The instrument is gone: one report, and the sheet closes without a second.
        m_machineErr = true;
        // m_machineErr has to be set before this call. The host may finish the plug-in from inside
        // it, in which case afterFinish has already ended the sheet; hence the second look at
        // m_running.
        m_core.host()->calibComplete(kMRDDeviceFailed);
        if (m_running) {
            endSheet(kInstrCancelled);
        }
        return;
    }
    setButtonState();
    if (!m_demo && !m_worker.Isi1_Open()) {
        return;
    }
    collect();
    if (m_running) {
        // Worked out anew on each tick because OK can also go off again: a short second reading of
        // a finished line turns measured patches back into missing and skipped ones.
        m_ok->setEnabled(allGet());
        rearm();
    }
}

// Takes at most one reading per tick and applies it to the table's current selection, which is the
// line's first patch in line mode. When there is no reading it returns early, leaving states and
// table untouched.
void I1Entry::collect() {
    const int p = m_view->getSelectPoint();
    if (m_spotScan) {
        int32_t count = 0;
        const double* lab = nullptr;
        if (m_demo) {
            if (!m_view->getIsKeyDownForDemoMode()) {
                return;
            }
            count = 1;
            lab = &m_targetWhole[static_cast<std::size_t>(p) * 3];
        } else {
            if (m_worker.getLab(m_samples, 1, count) != eyeone::kLabTaken) {
                return; // nothing yet, or a reading of another mode
            }
        }
        double sample[3] = {};
        if (lab == nullptr && count == 1) {
            for (int c = 0; c < 3; ++c) {
                sample[c] = static_cast<double>(m_samples[0][static_cast<std::size_t>(c)]);
            }
            lab = sample;
        }
        // A reading without exactly one sample marks the patch and keeps the selection there, so
        // that it can be measured again.
        if (count != 1) {
            m_patchStatus[static_cast<std::size_t>(p)] = kPatchMissing;
            Basso();
        } else {
            storeSample(p, lab);
            QApplication::beep();
            if (m_view->nextSelect()) {
                // Measured and far patches keep their state when the selection reaches them. After
                // a short line with 27 missing and 28 and 29 skipped, a spot reading of 27 moves
                // on to 28 and turns it from skipped to missing.
                int32_t& next = m_patchStatus[static_cast<std::size_t>(m_view->getSelectPoint())];
                next = next == kPatchSkipped ? kPatchMissing
                       : next == kPatchOpen  ? kPatchNext
                                             : next;
            }
        }
    } else {
        int32_t count = 0;
        if (m_demo) {
            if (!m_view->getIsKeyDownForDemoMode()) {
                return;
            }
            count = m_paramX;
            for (int i = 0; i < m_paramX; ++i) {
                storeSample(p + i, &m_targetWhole[static_cast<std::size_t>(p + i) * 3]);
            }
        } else {
            if (m_worker.getLab(m_samples, m_paramX, count) != eyeone::kLabTaken) {
                return;
            }
            // The count comes from the worker and indexes both m_samples and the patch buffers
            // below, so it is held within one line.
            count = std::clamp(count, 0, m_paramX);
            for (int i = 0; i < count; ++i) {
                double sample[3];
                for (int c = 0; c < 3; ++c) {
                    sample[c] = static_cast<double>(
                        m_samples[static_cast<std::size_t>(i)][static_cast<std::size_t>(c)]);
                }
                storeSample(p + i, sample);
            }
        }
        if (count == m_paramX) {
            QApplication::beep();
            if (m_view->nextSelect()) {
                int32_t& first = m_patchStatus[static_cast<std::size_t>(m_view->getSelectPoint())];
                if (first == kPatchOpen) {
                    first = kPatchNext;
                }
            }
        } else {
            // The samples that did arrive are already stored. The selection does not move on, so
            // the next reading covers the same line from its start.
            MarkShortLine(m_patchStatus, p, count, m_paramX);
            Basso();
        }
    }
    m_view->setLab(m_returnParam.data(), m_patchStatus.data(), m_paramTotalChartID);
}

// The reading must be copied in before the check, because checkColorDifference reads it back from
// m_returnParam.
void I1Entry::storeSample(int patch, const double* lab) {
    const auto at = static_cast<std::size_t>(patch) * 3;
    std::copy_n(lab, 3, m_returnParam.begin() + static_cast<std::ptrdiff_t>(at));
    m_patchStatus[static_cast<std::size_t>(patch)] =
        checkColorDifference(patch) ? kPatchFar : kPatchMeasured;
}

// Straight-line distance between target and reading in L*a*b*. A target of 50, 0, 0 and a reading
// of 53, 4, 0 give the square root of 9 + 16, that is 5; with a threshold of 5 this already counts
// as too far.
bool I1Entry::checkColorDifference(int patch) const {
    const auto at = static_cast<std::size_t>(patch) * 3;
    const double dl = m_targetWhole[at] - m_returnParam[at];
    const double da = m_targetWhole[at + 1] - m_returnParam[at + 1];
    const double db = m_targetWhole[at + 2] - m_returnParam[at + 2];
    return std::sqrt(dl * dl + da * da + db * db) >= m_core.threshold();
}

// A patch too far from its target still counts as measured, so it does not hold back OK. Before
// the first preparation there are no states and the answer is false.
bool I1Entry::allGet() const {
    if (m_patchStatus.empty()) {
        return false;
    }
    const auto n = static_cast<std::size_t>(m_paramX) * static_cast<std::size_t>(m_paramY);
    for (std::size_t i = 0; i < n && i < m_patchStatus.size(); ++i) {
        if (m_patchStatus[i] != kPatchMeasured && m_patchStatus[i] != kPatchFar) {
            return false;
        }
    }
    return true;
}

QPushButton* I1Entry::arrowButton(Move direction) const {
    return m_arrows[static_cast<int>(direction) - 1];
}

void I1Entry::setButtonState() {
    for (const Move m : {Move::Up, Move::Down, Move::Left, Move::Right}) {
        arrowButton(m)->setEnabled(m_view->getSelectPointCursorState(m));
    }
}

// The buttons are refreshed only once per tick, so a click can arrive after the selection has
// changed. The rule is checked again here because keySelect moves without a check.
void I1Entry::colorTableArrow(Move direction) {
    if (m_view->getSelectPointCursorState(direction)) {
        m_view->keySelect(direction);
    }
}

// The mode is held in three places, here, in the worker and in the table, and they must change
// together: collect branches on m_spotScan but takes its patch from the table's selection.
void I1Entry::setSpotScanState() {
    m_spotScan = true;
    if (!m_demo) {
        m_worker.setMode(eyeone::kSpotMode);
    }
    m_view->setSpotScan(true);
}

void I1Entry::setLineScanState() {
    m_spotScan = false;
    if (!m_demo) {
        m_worker.setMode(eyeone::kLineMode);
    }
    m_view->setSpotScan(false);
}

// When the check of the readings fails, the operator is asked; answer 1 ends the sheet as
// cancelled, and any other answer keeps the readings.
void I1Entry::colorTableOK() {
    if (m_core.chartIdCheckLine(m_returnParam) != kInstrOk &&
        AlertYesNoDefaultNo("OPE0003", &m_core.localize(), nullptr) == 1) {
        endSheet(kInstrCancelled);
        return;
    }
    endSheet(kInstrOk);
}

void I1Entry::colorTableCancel() {
    endSheet(kInstrCancelled);
}

// Several paths can ask for the end of one sheet, such as Cancel, the dialog's rejected signal and
// a lost instrument. Only the first gets through, so the host gets one report.
void I1Entry::endSheet(InstrumentCode code) {
    if (!m_running) {
        return;
    }
    calibSheetDidEnd(code);
}

void I1Entry::calibSheetDidEnd(InstrumentCode code) {
    m_running = false;
    if (!m_demo) {
        closeInstrument();
    }
    // The sheet is hidden, not destroyed, and its controls go back to their starting state for the
    // next DoStart.
    m_sheet->hide();
    m_line->setChecked(true);
    m_ok->setEnabled(false);
    if (m_machineErr) {
        m_machineErr = false; // the -14 went out already
        return;
    }
    // Set before the host is told, so that it can call DoGetData from inside calibComplete.
    m_measured = code == kInstrOk;
    m_core.host()->calibComplete(m_measured ? kMRDOk : kMRDCancelled);
}

int32_t I1Entry::DoGetData(mrdplg_info* info) {
    return CatchAll(
        [&]() -> int32_t {
            if (info == nullptr || !m_measured) {
                return kMRDParameter;
            }
            // The readings are held in chart order; chartIdSampleData fills this separate buffer,
            // sized by the core's own patch total, and that is what is handed over.
            std::vector<double> own(static_cast<std::size_t>(m_core.paramTotal()) * 3, 0.0);
            if (const InstrumentCode r = m_core.chartIdSampleData(m_returnParam, own);
                r != kInstrOk) {
                return ToMRDResult(r);
            }
            return ToMRDResult(m_core.handOver(info, own, m_uvMachine));
        },
        kMRDInternal);
}

void I1Entry::afterFinish() {
    if (m_machineErr) {
        endSheet(kInstrCancelled); // closes without a second report
    }
}

} // namespace hl::instr
