#pragma once

// The i1iO scanning table's plug-in (MRHLi1iO). The measurement has three stages: the operator
// teaches the table three base positions on the chart (the head's visor placed, the instrument
// button pressed) on a worker thread behind the base-position sheet; after a yes to "OPE0004" the
// table scans the chart line by line, in alternating directions, on a second worker behind the
// scanning sheet; DoGetData shows the measured chart. A 0.5-second step timer on the main thread
// moves between the stages:
//   step 0 waiting at a base position, 1 the next position is due (the prompt changes),
//   2 positions done, 3 asking whether to scan, 4 scan about to start, 5 scanning, 6 scan done.
// In the demonstration no device is touched: each base position takes 2 seconds, the scan 5 (on
// the injectable clock), and the measured values equal the targets.

#include "foundation/Locations.h"
#include "instruments/eyeone/I1ioDevice.h"
#include "instruments/plugin/ChartScanEntry.h"

namespace hl::instr {

class I1ioEntry : public ChartScanEntry {
public:
    // sdk null: the default Eye-One SDK; clock null: the system clock; locations null: the tree
    // that holds this plug-in's bundle (where the generation query finds its library).
    explicit I1ioEntry(eyeone::Sdk* sdk = nullptr, Clock* clock = nullptr,
                       const Locations* locations = nullptr);
    ~I1ioEntry() override;

    int32_t DoStart(mrdplg_info* info) override;

    int positionCount() const { return m_positionCount.load(); }
    const eyeone::i1iO_Accessor& accessor() const { return m_accessor; }

protected:
    void afterModelParameter(mrdplg_info& info) override;
    const char* idQuestionKey() const override { return "OPE0001"; }
    Value sheetDictionary(int32_t wholeChart) const override;
    void calibInterval() override;

private:
    InstrumentCode startMeasure(mrdplg_info* info);
    std::string positionPrompt(int position) const;
    void getPositionThread();
    InstrumentCode getBasePosition();
    void scanThread();
    InstrumentCode scanProcess();

    eyeone::i1iO_Accessor m_accessor;
    Locations m_locations;
    std::atomic<int> m_positionCount{0};
};

} // namespace hl::instr
