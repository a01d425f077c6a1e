#pragma once

// The i1iSis chart reader's plug-in (MRHLi1iSis). The operator inserts the chart; a worker thread
// behind the insertion sheet waits until the reader has pulled it in; a second worker behind the
// scanning sheet pre-scans it, measures it in passes of two lines and reads the whole chart out
// (column-major, which is the chart-ID line's patch order with the reader's rows along a chart
// line); DoGetData shows the measured chart. A 0.5-second step timer on the main thread moves
// between the stages:
//   step 0 waiting for the chart, 1 chart wait done, 2 scan about to start, 3 scanning,
//   4 scan done.
// The reader always measures through its UV-cut setting (filter type 2). In the demonstration no
// device is touched: the chart wait and the scan take 5 seconds each (on the injectable clock) and
// the measured values equal the targets.

#include "instruments/isis/IsisReader.h"
#include "instruments/plugin/ChartScanEntry.h"

namespace hl::instr {

class IsisEntry : public ChartScanEntry {
public:
    // sdk null: the default i1iSis SDK; clock null: the system clock.
    explicit IsisEntry(isis::Sdk* sdk = nullptr, Clock* clock = nullptr);
    ~IsisEntry() override;

    int32_t DoStart(mrdplg_info* info) override;

    const isis::i1iSis_Accessor& accessor() const { return m_accessor; }

protected:
    bool chartTargetUv() const override { return true; }
    const char* idQuestionKey() const override { return "OPE0003"; }
    Value sheetDictionary(int32_t wholeChart) const override;
    void calibInterval() override;

private:
    InstrumentCode startMeasure(mrdplg_info* info);
    void waitInsertChartThread();
    InstrumentCode waitInsertChart();
    void scanThread();
    InstrumentCode scanProcess();

    isis::i1iSis_Accessor m_accessor;
};

} // namespace hl::instr
