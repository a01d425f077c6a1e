#pragma once

// The DTP20 strip reader's plug-in (MRHLDTP20): its entry class, the protocol's side of the
// measurement.
//
// DoPrepare reads the chart's target and puts the chart ID into its target-ID strip (the chart has
// no chart-ID line). DoStart opens the instrument, settles the UV filter of this instrument (asked
// once per serial number and kept in the user's state list MRHLDTP20), reads the chart's target,
// configures the instrument, offers to load strips stored in it, runs the white calibration, puts
// the measuring sheet (Dtp20Sheet.h) on the host's window and starts the run on its worker
// (Dtp20Worker.h). The sheet ends with OK (every patch measured), Cancel, the Filter button (the
// UV question is asked again: the host starts over) or by the worker (a foreign chart, another
// instrument, an instrument failure); its end is reported to the host. DoGetData hands the
// measured chart over. In the demonstration modes no instrument is touched.
//
// Threads: the protocol, the sheet and every alert run on the main thread; the run's threads
// reach the entry only through the sheet's end, queued to the main thread.

#include "foundation/Clock.h"
#include "instruments/dtp20/Dtp20Sheet.h"
#include "instruments/dtp20/Dtp20Worker.h"
#include "instruments/plugin/ForwardingEntry.h"
#include "instruments/xds/DtpAccessor.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QDialog;
class QLabel;
class QPushButton;

namespace hl::instr {

class Dtp20Entry : public ForwardingEntry {
public:
    // sdk and clock null: the default SDK and the system clock.
    explicit Dtp20Entry(xds::Sdk* sdk = nullptr, Clock* clock = nullptr);
    ~Dtp20Entry() override;

    int32_t DoPrepare(mrdplg_info* info) override;
    int32_t DoStart(mrdplg_info* info) override;
    int32_t DoGetData(mrdplg_info* info) override;

    // ---- The sheet (for the host's window and for tests) ----
    QDialog* sheet() const { return m_sheet.dialog(); }
    StripView* view() const { return m_sheet.view(); }
    QPushButton* okButton() const { return m_sheet.okButton(); }
    QPushButton* cancelButton() const { return m_sheet.cancelButton(); }
    QPushButton* filterButton() const { return m_sheet.filterButton(); }
    QLabel* messageLabel() const { return m_sheet.messageLabel(); }
    QLabel* statusLabel() const { return m_sheet.statusLabel(); }
    QLabel* uvLabel() const { return m_sheet.uvLabel(); }
    bool isMeasuring() const { return m_worker.isMeasuring(); }
    bool uvMachine() const { return m_uvMachine; }

    // The run's strip reader (Dtp20Worker::getReceiveLineArray), on the chart of the last DoStart.
    std::optional<std::vector<std::array<double, 3>>>
    getReceiveLineArray(std::string_view text, int state, int32_t& line) const {
        return m_worker.getReceiveLineArray(text, state, line);
    }

private:
    // The sheet; kInstrNoInstrument when its patch window cannot be made.
    InstrumentCode afterInit() override;
    InstrumentCode getChartID(const mrdplg_info& info);
    InstrumentCode prepareForCalibStart(bool uv, mrdplg_info* info);
    InstrumentCode startMeasurement(mrdplg_info* info);
    void closeInstrument();
    // The measuring sheet ends with what the host is told: kInstrOk (OK), kInstrCancelled (the
    // operator's Cancel, or the instrument's), kInstrRepeat (measure again after the filter
    // changed) or the worker's failure.
    void endSheet(InstrumentCode code);
    void calibSheetDidEnd(InstrumentCode code);
    void actColorTableOK();
    void actColorTableCancel();
    void actColorTableFilter();

    Clock& m_clock;
    xds::DtpAccessor m_accessor;
    int32_t m_demoMode = 0;
    std::string m_serialNo;
    bool m_uvMachine = false;
    Dtp20Sheet m_sheet;
    // Declared last: the run's threads end before the sheet and the instrument go.
    Dtp20Worker m_worker;
};

} // namespace hl::instr
