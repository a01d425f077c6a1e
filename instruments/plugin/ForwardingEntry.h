#pragma once

// The base of the instrument entries whose set-up steps only forward the protocol to the entry
// core (EntryCore.h) and measure a chart with a chart-ID line: each entry point catches
// everything (kMRDInternal), and
//   InitMRDEntry: the core's init, then the entry's own views (afterInit);
//   DoParameter:  the core's doParameter, then, for a record naming a model, afterModelParameter;
//   DoPrepare:    the core's prepareWithIdLine (the targets through the UV-cut filter when
//                 chartTargetUv); the demonstration mode is taken from the operation mode;
//   DoFinish:     the core's finish, then afterFinish.
// A derived entry adds DoStart and DoGetData and keeps the measured chart in m_returnParam, unless
// a run object of its own keeps it (measured() then stays empty). An entry whose chart carries no
// chart-ID line replaces DoPrepare.

#include "instruments/plugin/EntryCore.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace hl::instr {

class ForwardingEntry : public MRDEntryProtocol {
public:
    ~ForwardingEntry() override;
    ForwardingEntry(const ForwardingEntry&) = delete;
    ForwardingEntry& operator=(const ForwardingEntry&) = delete;

    int32_t InitMRDEntry(MRDHost* host, const char* bundlePath) override;
    int32_t DoParameter(mrdplg_info* info) override;
    int32_t DoPrepare(mrdplg_info* info) override;
    int32_t DoFinish(mrdplg_info* info) override;

    // The measured L*a*b* of the whole chart (chart-ID patch order).
    const std::vector<double>& measured() const { return m_returnParam; }
    bool demo() const { return m_demo; }

protected:
    explicit ForwardingEntry(DeviceProfile profile);

    // After the core's init: builds what the entry shows; kInstrOk, or kInstrNoInstrument when
    // it cannot.
    virtual InstrumentCode afterInit() = 0;
    // After DoParameter's shared steps for a model (the generation of the instrument).
    virtual void afterModelParameter(mrdplg_info& info) { (void)info; }
    // Whether DoPrepare reads the chart's targets through the UV-cut filter.
    virtual bool chartTargetUv() const { return false; }
    // After the core's finish.
    virtual void afterFinish() {}

    // The patch count and row length of the whole chart with its chart-ID line, set into
    // m_paramTotalChartID, m_paramX and m_paramY; kInstrParameter (nothing set) when either is
    // below 1.
    InstrumentCode takeChartGeometry();

    EntryCore m_core;
    bool m_demo = false;
    int32_t m_paramX = 0;              // patches per line
    int32_t m_paramY = 0;              // lines
    int32_t m_paramTotalChartID = 0;   // patches of the whole chart
    std::vector<double> m_returnParam; // whole chart, chart-ID patch order
    std::vector<int32_t> m_patchStatus;
    // Scheduled passes and panel answers hold it weakly; a derived destructor turns it off first.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace hl::instr
