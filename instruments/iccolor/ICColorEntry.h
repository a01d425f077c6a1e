#pragma once

// The iCColor chart reader's entry (MRHLiCColor): the chart is described to the device, fed by
// the operator and read by the device itself; the plug-in drives it through GaugeLib's C
// interface (gaugelib/iCColorWrapper/iCColorWrapper.h) on the main thread, in timer steps every
// 0.5 s, and turns the IT8 result text into the chart's L*a*b*.
//
// DoStart connects ("Auto": USB, then the USB serial ports), downloads the chart description
// Resources/MRHLiCColor.csv and arms the measurement. A device that answers present but not
// ready is asked again every 5 s on the timer, at most kReconnectTries times, behind a sheet
// whose Cancel ends the wait; the main thread is never blocked. End reports: kMRDOk (results
// ready; a faulty result text is reported by DoGetData), kMRDCancelled (the operator, or a
// result the device marks failed), kMRDDeviceFailed (the device was lost, or never got ready),
// kMRDSetupFailed (no device, or the chart description was refused).
//
// DoPrepare refuses a calibration index that is not six digits (it names a resource folder).

#include "foundation/Clock.h"
#include "instruments/plugin/ChartScanEntry.h"

#include <chrono>
#include <cstdint>
#include <string>

namespace hl::instr {

class ICColorEntry : public ChartScanEntry {
public:
    static constexpr int kReconnectTries = 6;
    static constexpr std::chrono::seconds kReconnectWait{5};
    static constexpr std::chrono::seconds kDemoWait{5};

    enum Step : int {
        NotStarted = 0,
        WaitingForChart = 1,
        Armed = 2,
        WaitingForResult = 3,
        Connecting = 4,
    };

    // clock null: the system clock.
    explicit ICColorEntry(Clock* clock = nullptr);
    ~ICColorEntry() override;

    int32_t DoPrepare(mrdplg_info* info) override;
    int32_t DoStart(mrdplg_info* info) override;
    int32_t DoGetData(mrdplg_info* info) override;

    // The measured chart from a result text (CR CR line ends as GaugeLib hands it out): kInstrOk;
    // kInstrMeasureFault with the description's whole "ERR" (or MeasuredLab's flags) in detail;
    // a fault of the target file for the filter found.
    InstrumentCode makeOutputData(const std::string& text, int32_t& detail);

protected:
    const char* idQuestionKey() const override { return "OPE0003"; }
    Value sheetDictionary(int32_t wholeChart) const override;
    void calibInterval() override;
    void afterFinish() override;

private:
    InstrumentCode downloadAndArm();
    void startMeasure();
    void showSheet(const char* titleKey);
    void closeSheetQuietly();
    void end(InstrumentCode code);
    void reconnect();

    bool m_cancelPressed = false;
    bool m_machineErr = false;
    int m_reconnects = 0;
    std::chrono::nanoseconds m_demoStart{0};
    InstrumentCode m_outcome = kInstrOk;
    int32_t m_detail = 0;
};

} // namespace hl::instr
