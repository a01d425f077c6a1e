// The instrument plug-in host.
//
// Every measuring instrument is driven through a plug-in: one bundle per instrument in
// the folder "Spectrophotometer" of the application's plug-ins folder (its Locations,
// given at start-up). SpectrometerModel finds
// and binds them at start-up, keeps the list of instruments the screens show (ordered by
// device name without regard to case), owns the one parameter record mrdplg_info that
// crosses the plug-in boundary, forwards each measurement step to the plug-in of the named
// instrument, and passes a plug-in's end-of-measurement call-back to the screen
// controller that last started an instrument step (the callback target).
//
// It also holds the results of a measurement (the measurement arrays hung in the record),
// runs table generation and the confirmation precision on them (the numerics live in
// app/core/calib) and writes the measurement text file in the diagnostic modes.
//
// Threads. Instrument steps run on the main thread, the chart sequence on the print
// thread and generation on a worker; the screens let only one sequence use the record at
// a time. The callback target and the main-thread dispatcher are guarded by a mutex, as
// plug-ins report from their own threads.
#pragma once

#include "calib/CalibData.h"
#include "foundation/Locations.h"
#include "foundation/Value.h"
#include "interfaces/MRDEntryProtocol.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class QWidget;

namespace hl {

// The screen controller that receives the end of a measurement.
class SpectrometerCallbackTarget {
public:
    virtual ~SpectrometerCallbackTarget() = default;
    // The measurement ended with this result (narrowed to a signed 8-bit value).
    virtual void calibCompleteProcess(int8_t result) = 0;
    // The plug-in asks for the whole measurement sequence to run again.
    virtual void calibCompleteProcessRestart() = 0;
};

// Runs a call on the main thread (the application installs a queued invocation).
// Without one, calls run on the thread that reports.
using MainThreadDispatcher = std::function<void(std::function<void()>)>;
// Where diagnostic lines go (the system log by default).
using InstrumentLogSink = std::function<void(std::string_view line)>;

// One fault line of a plug-in (MRDHost::faultLine): the key of its text and the values of the
// text's "%1" and "%2".
struct InstrumentFaultLine {
    std::string key;
    std::string first;
    std::string second;
};

// The detail lines of kMRDChartFault and kMRDMeasureFault from the detail flags, in their fixed
// order, each ending with a line end; nothing for other codes.
std::optional<std::string> ErrorDetailText(int32_t code, int32_t flags);
// The message of the alert of a failure code: the plug-in's fault lines (localised, one a line),
// else the code key's message; under it, after an empty line, the detail lines. Nothing for a
// code without a key.
std::optional<std::string> ErrorAlertText(int32_t code, int32_t flags,
                                          std::span<const InstrumentFaultLine> lines);

class SpectrometerModel final : public MRDHost {
public:
    SpectrometerModel();
    ~SpectrometerModel();
    SpectrometerModel(const SpectrometerModel&) = delete;
    SpectrometerModel& operator=(const SpectrometerModel&) = delete;

    // The one host of the process, made on first use; a non-null target becomes the
    // callback target (the previous one is released).
    static SpectrometerModel&
    defaultSpectrometerModel(std::shared_ptr<SpectrometerCallbackTarget> target = nullptr);
    void setCallbackTarget(std::shared_ptr<SpectrometerCallbackTarget> target);

    // Loads the plug-ins of the locations' plug-ins folder ("Spectrophotometer"): kMRDOk,
    // or kMRDNoInstrument when none was accepted.
    int32_t initSpectrometerModel(QWidget* mainWindow, const Locations& locations);
    std::vector<std::string> getSpectrometerNameArray() const;
    int32_t getBundleArrayIndex(std::string_view device) const;
    // The device name of the loaded plug-in whose bundle has that file name in the
    // plug-ins folder ("MRHLDTP20.bundle"); none when no accepted plug-in came from it.
    std::optional<std::string> getSpectrometerNameOfBundle(std::string_view bundleName) const;

    // ---- Measurement steps ----
    int32_t doParameterProc(std::string_view device, std::optional<std::string_view> model);
    // Keys "modelname", "calibindex", optional "inkset" with "chart_use_type" and
    // "serial_no".
    int32_t doPrepareProc(std::string_view device, const Value& dic);
    int32_t doStartProc(std::string_view device);
    int32_t doFinishProc(std::string_view device);
    // Keys "modelname" and "chart_use_type"; null where no file is wanted.
    int32_t doGetDataProc(std::string_view device, const Value* dic);

    // ---- Results ----
    // Forecast class 0..3 of a new generation (3 on every failure).
    int32_t doGenerateProc(std::string_view model, std::string_view media);
    // Precision number 0..255, or -1 for a failed confirmation.
    int32_t getPrecisionResult(std::string_view model, std::string_view media);
    // Writes the measurement text file into the measurement folder.
    uint16_t createMeasureDatFile(const Value* dic);
    static int32_t getInkCount(int32_t inkType);
    // The value rounded to two decimals (halves away from zero), "%.2f".
    static std::string roundValue(double value);

    mrdplg_info* getMrdplugInfo() { return &m_info; }
    const CALIB_DATA& getCalibHeader() const { return m_calibHeader; }
    // One 256-entry table per ink code of the model, in their order.
    const std::vector<uint16_t>& getCalibTable() const { return m_calibTable; }
    void freeMrdplugInfoMeasData();

    // ---- Chart questions ----
    int32_t setTiffDataHeader(SDataHeader* header);
    const MRDPosition* getChartLogoPos() const { return &m_info.m_stLogoPosition; }
    const MRDRect* getChartTextRect() const { return &m_info.m_stTextRect; }
    int32_t getInkType() const { return m_info.m_lInkType; }
    uint32_t getTopMargin() const { return m_info.m_ulTopMargin; }
    uint32_t getLeftMargin() const { return m_info.m_ulLeftMargin; }
    std::optional<std::string> getPrintSize(std::string_view device, std::string_view model,
                                            int32_t calibIndex);
    int32_t getSpectrometerBackColor(std::string_view device, std::string_view model,
                                     int32_t calibIndex);
    // The supported ones of the calibration index numbers; null for a missing argument,
    // an empty array or an unknown device.
    Value getSupportBaseCalibIndexArray(std::string_view device, std::string_view model,
                                        const Value& baseCalibArray);
    uint16_t isMachineControll(std::string_view device) const;
    void setMachineControll(std::string_view device, bool control);

    // ---- Messages ----
    static std::optional<std::string> getSpectrometerErrorCodeKey(int32_t code);
    // The detail lines of kMRDChartFault and kMRDMeasureFault from m_lErrDetail; nothing for
    // other codes.
    std::optional<std::string> getErrorSubMsg(int32_t code) const;
    // ErrorAlertText of the code with the record's detail flags and the fault lines the plug-in
    // sent in the last step (each step starts without them).
    std::optional<std::string> getErrorMsg(int32_t code) const;
    void showStructureParamLog(std::string_view title) const;

    // ---- MRDHost: the plug-ins' call-backs ----
    QWidget* toolWindow() override;
    void calibComplete(int32_t result) override;
    void calibCompleteNoWaitUntilDone(int32_t result) override;
    void faultLine(const char* key, const char* first, const char* second) override;

    // ---- Seams ----
    void setMainThreadDispatcher(MainThreadDispatcher dispatcher);
    void setLogSink(InstrumentLogSink sink);

private:
    struct Instrument {
        std::string name;
        std::unique_ptr<MRDEntryProtocol> plugIn;
        std::string bundlePath;
    };

    MRDEntryProtocol* plugIn(std::string_view device) const;
    void clearRecord();
    void deliver(int32_t result);
    void log(std::string_view line) const;

    std::vector<Instrument> m_instruments; // sorted by device name, no case
    std::map<std::string, bool, std::less<>> m_bControlDic;
    mrdplg_info m_info{};
    CALIB_DATA m_calibHeader{};
    std::vector<uint16_t> m_calibTable;
    std::vector<int32_t> m_grad;
    std::vector<double> m_targetLab;
    std::vector<double> m_sampleLab;
    // The fault lines of the last step.
    std::vector<InstrumentFaultLine> m_faultLines;

    mutable std::mutex m_mutex; // guards the members below
    QWidget* m_mainWindow = nullptr;
    std::shared_ptr<SpectrometerCallbackTarget> m_target;
    MainThreadDispatcher m_dispatcher;
    InstrumentLogSink m_log;
};

// Safe measurement file name: MeasureFileName with every "/" of its parts replaced by
// "_", so that a device name such as "iCColor 210/211" stays one file name.
std::string SafeMeasureFileName(std::string_view model, std::string_view device,
                                std::string_view calibIndex, int32_t chartUseType);

// ---- The function layer; (target) functions make the controller the callback target ----
using CallbackTargetPtr = std::shared_ptr<SpectrometerCallbackTarget>;
int32_t InitSpectrometerModel(QWidget* mainWindow, const Locations& locations);
std::vector<std::string> GetSpectrometerNameArray();
std::optional<std::string> GetSpectrometerNameOfBundle(std::string_view bundleName);
int32_t DoParameterProc(CallbackTargetPtr controller, std::string_view device,
                        std::optional<std::string_view> model);
int32_t DoPrepareProc(CallbackTargetPtr controller, std::string_view device, const Value& dic);
int32_t DoStartProc(CallbackTargetPtr controller, std::string_view device);
int32_t DoGetDataProc(CallbackTargetPtr controller, std::string_view device, const Value* dic);
int32_t DoFinishProc(CallbackTargetPtr controller, std::string_view device);
int32_t DoGenerateProc(CallbackTargetPtr controller, std::string_view model,
                       std::string_view media);
int32_t GetPrecisionResult(std::string_view model, std::string_view media);
// The view value of a precision number in the current operation mode (GetPrecisionStatus
// and GetPrecisionViewStatus are the numerics' own).
int32_t GetPrecisionViewValue(int32_t precision);
mrdplg_info* GetMrdplugInfo();
const CALIB_DATA& GetCalibHeader();
const std::vector<uint16_t>& GetCalibTable();
void FreeMrdplugInfoMeasData();
int32_t SetTiffDataHeader(SDataHeader* header);
const MRDPosition* GetChartLogoPos();
const MRDRect* GetChartTextRect();
int32_t GetInkType();
uint32_t GetTopMargin();
uint32_t GetLeftMargin();
std::optional<std::string> GetPrintSize(std::string_view device, std::string_view model,
                                        int32_t calibIndex);
int32_t GetSpectrometerBackColor(std::string_view device, std::string_view model,
                                 int32_t calibIndex);
Value GetSupportBaseCalibIndexArray(std::string_view device, std::string_view model,
                                    const Value& baseCalibArray);
uint16_t IsMachineControll(std::string_view device);
std::optional<std::string> GetSpectrometerErrorCodeKey(int32_t code);
std::optional<std::string> GetErrorSubMsg(int32_t code);
std::optional<std::string> GetErrorMsg(int32_t code);
int32_t GetInkCount(int32_t inkType);

} // namespace hl
