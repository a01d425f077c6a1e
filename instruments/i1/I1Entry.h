#pragma once

// The hand-held Eye-One's plug-in (MRHLi1). The operator sees the chart as a patch table on a
// sheet hung on the host's window and measures it line by line (the instrument slid along a line
// with its button held) or patch by patch (spot mode), in any order the table allows. The reading
// worker (eyeone::ReadingWorker) takes the readings; a 0.1-second timer on the main thread
// collects them, checks each against its target, moves the selection on and enables OK once
// every patch is measured. A short line reading marks the first missing patch and the rest of the
// line; a spot reading that failed marks the patch: neither is ever handed over as measured.
// In the demonstration no instrument is touched: the M key on the table stands in for the
// instrument's button and the readings equal the targets.

#include "instruments/eyeone/ReadingWorker.h"
#include "instruments/i1/ColorTableView.h"
#include "instruments/plugin/ForwardingEntry.h"
#include "instruments/plugin/MainThread.h"

#include <QDialog>
#include <QPointer>
#include <memory>
#include <span>
#include <vector>

class QLabel;
class QPushButton;
class QRadioButton;

namespace hl::instr {

class RoundedPanel;

// A line reading of `count` samples short of the line of `length` patches from `first`: the first
// missing patch is marked missing, the rest of the line skipped (they are not handed over as
// measured; the line can be measured again).
void MarkShortLine(std::span<int32_t> states, int first, int count, int length);

class I1Entry : public ForwardingEntry {
public:
    // sdk null: the default Eye-One SDK.
    explicit I1Entry(eyeone::Sdk* sdk = nullptr);
    ~I1Entry() override;

    int32_t DoStart(mrdplg_info* info) override;
    int32_t DoGetData(mrdplg_info* info) override;

    void setScheduler(Scheduler scheduler) { m_schedule = std::move(scheduler); }

    // ---- The sheet's actions (also for tests) ----
    void colorTableOK();
    void colorTableCancel();
    void colorTableArrow(Move direction);
    void setSpotScanState();
    void setLineScanState();

    QDialog* sheet() const { return m_sheet.data(); }
    ColorTableView* table() const { return m_view; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* arrowButton(Move direction) const;
    const std::vector<int32_t>& states() const { return m_patchStatus; }
    bool allGet() const;

private:
    // The sheet; kInstrNoInstrument when its table cannot be made.
    InstrumentCode afterInit() override;
    // The instrument's generation.
    void afterModelParameter(mrdplg_info& info) override;
    // Ends a sheet that an instrument failure left open.
    void afterFinish() override;
    void buildSheet();
    InstrumentCode prepareForCalibStart(bool uv, mrdplg_info* info);
    void calibInterval();
    void rearm();
    void collect();
    void setButtonState();
    bool checkColorDifference(int patch) const;
    void storeSample(int patch, const double* lab);
    // The measuring sheet ends with kInstrOk (OK) or kInstrCancelled (Cancel, or a failure that
    // reported already).
    void endSheet(InstrumentCode code);
    void calibSheetDidEnd(InstrumentCode code);
    void closeInstrument();

    eyeone::ReadingWorker m_worker;
    Scheduler m_schedule;
    bool m_spotScan = false;
    bool m_machineErr = false;
    bool m_uvMachine = true;
    bool m_running = false;
    bool m_measured = false;
    std::vector<double> m_targetWhole;
    std::vector<float> m_displayLab;
    std::vector<eyeone::Lab> m_samples;

    QPointer<QDialog> m_sheet;
    ColorTableView* m_view = nullptr;
    RoundedPanel* m_panel = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_arrows[4] = {};
    QRadioButton* m_line = nullptr;
    QRadioButton* m_spot = nullptr;
    QLabel* m_uvState = nullptr;
    QSize m_sheetFrame;
};

} // namespace hl::instr
