#pragma once

// The measurement-file instrument (MRHLSpectrolino, listed as "SpectroScan"): the chart is measured
// on a separate table-top instrument and exported as a measurement file, which the operator picks
// in an open panel (DoStart). DoGetData reads the file (MeasurementFile.h), checks it against the
// chart with its chart-ID line, shows the result window with the patches too far from their
// targets marked and, when the operator accepts it, hands the chart's own patches to the host. A
// file of the chart's own patches only (no chart-ID line, as the application exports a
// measurement) is placed into the chart and asked about like a chart-ID line that does not match.
// A file that cannot be read or is no measurement of the chart is refused to the host
// (kMRDFileRead, or kMRDChartFault with its detail flags) with its fault lines
// (MRDHost::faultLine: the file's name and what is wrong), which the host's alert shows with the
// detail lines of the flags. The
// folder of the last file chosen is kept in the user's state list MRHLSpectrolino. In the
// demonstration mode no file is read and the measured values equal the targets.

#include "instruments/plugin/ForwardingEntry.h"
#include "instruments/plugin/ResultWindow.h"

#include <filesystem>
#include <memory>
#include <vector>

namespace hl::instr {

class MeasurementFileEntry : public ForwardingEntry {
public:
    MeasurementFileEntry();
    ~MeasurementFileEntry() override;

    int32_t DoStart(mrdplg_info* info) override;
    int32_t DoGetData(mrdplg_info* info) override;

    ResultWindow* resultWindow() const { return m_window.get(); }
    const std::filesystem::path& dataPath() const { return m_dataPath; }
    // The folder the next open panel starts in.
    std::filesystem::path startFolder() const;

private:
    InstrumentCode afterInit() override;

    std::filesystem::path m_dataPath;
    std::unique_ptr<ResultWindow> m_window;
};

} // namespace hl::instr
