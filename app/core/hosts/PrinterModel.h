// The printer-engine plug-in host.
//
// Every conversation with a printer goes through a printer-engine plug-in: one bundle
// per engine type in the folder "Printer" of the application's plug-ins folder (its
// Locations, given at start-up), named after
// the engine that each printer definition gives. PrinterModel loads the engines the
// definitions name, has one of them list the printers, answers the screens' questions
// about that list and forwards every printer operation to the engine of the printer's
// model together with the printer's address triple (address, port name, rcode). In the
// printer-free operation modes 1 to 4 it answers with fixed or simulated values and
// sends nothing to any engine.
//
// A printer is named by its display name ("popupname"). Lookups that find nothing
// answer nothing, 0 or -1.
//
// Threads. Status queries, cleanings and their polls run on the main thread; job
// preparation and sending run on the print thread while a cancel request comes from
// the main thread. The host's own state (printer list, serial table, flags, counters)
// is guarded by a mutex or atomic; engine calls are made without holding the lock.
// The engines guard their own shared state.
#pragma once

#include "CoreError.h"
#include "foundation/Locations.h"
#include "foundation/Value.h"
#include "interfaces/PrintEngineProtocol.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hl {

// Application result codes of the printer side besides those it shares with the chart and
// print-job road (AppCode, CoreError.h: kJobNoPlugIn for an engine missing or not conforming,
// kJobFailure, kJobCancelled).
inline constexpr int32_t kPrinterNoPrinter = 701; // no printer listed
// A printer of another model, or a printer that did not answer: the engines answer this one
// code for both (kEngineWrongModel and kVKOIOFailed of engines/common/EngineError.h). The
// printer host tells them apart and answers kPrinterNoAnswer for the second.
inline constexpr int32_t kPrinterCommunication = 703;
inline constexpr int32_t kPrinterInkLow = 706;    // ink below the cleaning threshold
inline constexpr int32_t kPrinterTankFull = 707;  // maintenance tank above its threshold
// The printer did not answer: the printer host's own code, never an engine's answer.
inline constexpr int32_t kPrinterNoAnswer = 740;

// Answers of the simulated polls when they complete.
inline constexpr int32_t kAutoCleaningFinished = 905;
inline constexpr int32_t kHeadCleaningFinished = 912;

// How the simulated job and cancel wait (5 s each); tests install a shorter one.
using PrinterSimulationWait = std::function<void(std::chrono::milliseconds)>;

class PrinterModel {
public:
    PrinterModel();
    ~PrinterModel();
    PrinterModel(const PrinterModel&) = delete;
    PrinterModel& operator=(const PrinterModel&) = delete;

    // The one host of the process, made on first use. Making it installs the settings
    // model's two hooks (pop-up name to model name, loaded black ink) so that model
    // arguments may be a printer's display name.
    static PrinterModel& defaultPrinterModel();

    // Loads the engines of the locations' plug-ins folder ("Printer") and lists the
    // printers: 0, 700 (an engine that is present but does not conform or has the wrong
    // interface version, or no engine at all) or 701 (no printer listed). The locations
    // stay the host's: the print jobs find their plug-ins through them.
    int32_t initPrinterModel(const Locations& locations);
    // The locations of the last initPrinterModel (none before).
    Locations locations() const;

    // ---- The printer list ----
    Value getPrinterListArray() const;
    std::vector<std::string> getPrinterNameArray() const;
    std::vector<std::string> getModelNameArray() const;
    std::optional<std::string> getModelName(std::string_view printer) const;
    std::optional<Data> getAddress(std::string_view printer) const;
    std::optional<std::string> getPortName(std::string_view printer) const;
    std::optional<std::string> getPrefModelName(std::string_view model) const;
    int32_t getSelectPrinterListIndex(std::string_view portName) const;
    // The engine of the model of a display name or model name; null when none.
    PrintEngineProtocol* getPrnEngObject(std::string_view printerOrModel) const;
    Value getPrinterListExtraDic() const;
    int32_t getInkSet(std::string_view printer) const;
    // -1 when the listed printers of the model have one black ink loaded and every medium of the
    // model takes the other ink alone (no paper suits them), else 0.
    int32_t getPrinterInkSetStatus(std::string_view model) const;
    int32_t getInkSetFromSelPrinterAll(std::string_view model) const;
    uint16_t getCurrentInkSet(std::string_view printer);
    uint16_t getMediaRangeCheck(std::string_view printer, std::string_view mediaName,
                                std::string_view paperSource) const;
    uint16_t checkPrinterDriverExist(std::string_view printer) const;
    Value getPrinterInfoDic(std::string_view printer) const;

    // ---- Serial numbers ----
    std::optional<std::string> getSerialNo(std::string_view printer) const;
    std::optional<std::string> getPopupNameFromSerial(std::string_view serial) const;
    void setPrefSerialDic(std::string_view printer, std::string_view serial);
    Value getPrefSerialDic() const;

    // ---- Selection and connection ----
    void initPrinterSelectedFlag();
    // The device-ID check, until it passes once for the selection: 0, kPrinterCommunication
    // for a printer of another model (it answers a status request), kPrinterNoAnswer for one
    // that answers neither, or the engine's other code. After it passed, every operation
    // "...WithPrinterAccess" answers kPrinterNoAnswer where the engine answers
    // kPrinterCommunication.
    int32_t checkDeviceIDWithPrinterAccess(std::string_view printer);
    void setPrinterJobHistoryFlag(std::string_view printer);
    int32_t initVKO(std::string_view printer);

    // ---- Printer operations ----
    int32_t getSerialNoWithPrinterAccess(std::string_view printer, uint16_t& diffFlg,
                                         std::string& serialNo);
    int32_t getInkSetWithPrinterAccess(std::string_view printer, int32_t& inkSet);
    int32_t getStatusReadyWithPrinterAccess(std::string_view printer, uint16_t& ready);
    int32_t getPrinterStatusWithPrinterAccess(std::string_view printer, int32_t& status);
    int32_t getStatusAutoCleaningWithPrinterAccess(std::string_view printer);
    int32_t getStatusHeadCleaningWithPrinterAccess(std::string_view printer);
    int32_t getPlatenGapWithPrinterAccess(std::string_view printer, int32_t& pg);
    int32_t getUserPaperSettingWithPrinterAccess(std::string_view printer, int32_t& up);
    int32_t autoCleaningWithPrinterAccess(std::string_view printer);
    int32_t autoCleaningCancelWithPrinterAccess(std::string_view printer, uint16_t* endProc);
    int32_t autoCleaningRetryWithPrinterAccess(std::string_view printer);
    int32_t headCleaningWithPrinterAccess(std::string_view printer);
    int32_t blackInkChangeWithPrinterAccess(std::string_view printer, uint8_t type);
    int32_t headCleaningCancelWithPrinterAccess(std::string_view printer);
    int32_t printDataWithPrinterAccess(std::string_view printer);
    int32_t printDataCancelWithPrinterAccess(std::string_view printer);
    int32_t printDataPrepareWithPrinterAccess(std::string_view printer);
    int32_t getColorIDWithPrinterAccess(std::string_view printer, uint8_t* colorID, uint8_t size);
    int32_t isPaperWidthDetectionWithPrinterAccess(std::string_view printer, uint16_t& sensing);

    // ---- Message keys ----
    static std::optional<std::string> getPrinterErrorCodeKey(int32_t code);
    static std::optional<std::string> getANCStatusCodeKey(int32_t code);
    static std::optional<std::string> getHeadCLStatusCodeKey(int32_t code);

    // The job file the engine sends: "Chart.prn" in the private temporary folder.
    static std::string PrintJobPath();

    // Test seam: how the simulated job and cancel wait.
    void setSimulationWait(PrinterSimulationWait wait);

private:
    struct Target {
        PrintEngineProtocol* engine = nullptr;
        Data address;
        std::string port;
        uint16_t rcode = 0;
        std::string model;
    };

    // The printer's entry (a copy) or nothing.
    std::optional<Value> entry(std::string_view printer) const;
    // Engine and address triple of a printer; engine null when there is none.
    Target target(std::string_view printer) const;
    PrintEngineProtocol* engineForModel(std::string_view model) const;
    int32_t levelCheckThen(const Target& t, const Value& thresholds, uint8_t type,
                           const std::function<int32_t()>& action);
    // The device-ID check, then `call` with the printer's engine and address;
    // kJobFailure when no engine serves the printer.
    template <class Call>
    int32_t withCheckedPrinter(std::string_view printer, Call&& call);
    // Records the address under the serial number (removing it from any other serial
    // number; diffFlg is then 1).
    void recordSerial(const Data& address, const std::string& serial, uint16_t& diffFlg);
    static bool simulated();
    static int32_t poll(std::atomic<int32_t>& counter, int32_t done);
    void simulationWait();

    mutable std::mutex m_mutex;
    Locations m_locations;
    std::map<std::string, std::unique_ptr<PrintEngineProtocol>, std::less<>> m_bundleObjectDic;
    Value m_printerListArray = Value::array();
    Value m_prefSerialDic = Value::dictionary();
    std::string m_lastInitVKOPrinter;
    uint16_t m_lastInitVKOFlg = 0;
    PrinterSimulationWait m_wait;

    std::atomic<uint16_t> m_deviceIDChecked{0};
    std::atomic<uint16_t> m_cancelFlag{0};
    std::atomic<int32_t> m_readyCounter{0};
    std::atomic<int32_t> m_autoCleaningCounter{0};
    std::atomic<int32_t> m_headCleaningCounter{0};
};

// ---- The function layer: each forwards to the shared host ----
int32_t InitPrinterModel(const Locations& locations);
Value GetPrinterListArray();
Value GetPrinterListExtraDic();
std::vector<std::string> GetPrinterNameArray();
std::vector<std::string> GetModelNameArray();
std::optional<std::string> GetModelName(std::string_view printer);
std::optional<std::string> GetSerialNo(std::string_view printer);
std::optional<std::string> GetPopupNameFromSerial(std::string_view serial);
int32_t GetInkSet(std::string_view printer);
void SetPrefSerialDic(std::string_view printer, std::string_view serial);
Value GetPrefSerialDic();
int32_t GetPrinterInkSetStatus(std::string_view model);
int32_t GetInkSetFromSelPrinterAll(std::string_view model);
uint16_t GetMediaRangeCheck(std::string_view printer, std::string_view mediaName,
                            std::string_view paperSource);
uint16_t CheckPrinterDriverExist(std::string_view printer);
uint16_t GetCurrentInkSet(std::string_view printer);
int32_t InitVKO(std::string_view printer);
void InitPrinterSelectedFlag();
void SetPrinterJobHistoryFlag(std::string_view printer);
int32_t GetSerialNoWithPrinterAccess(std::string_view printer, uint16_t& diffFlg,
                                     std::string& serialNo);
int32_t GetInkSetWithPrinterAccess(std::string_view printer, int32_t& inkSet);
int32_t GetStatusReadyWithPrinterAccess(std::string_view printer, uint16_t& ready);
int32_t GetPrinterStatusWithPrinterAccess(std::string_view printer, int32_t& status);
int32_t GetStatusAutoCleaningWithPrinterAccess(std::string_view printer);
int32_t GetStatusHeadCleaningWithPrinterAccess(std::string_view printer);
int32_t GetPlatenGapWithPrinterAccess(std::string_view printer, int32_t& pg);
int32_t GetUserPaperSettingWithPrinterAccess(std::string_view printer, int32_t& up);
int32_t AutoCleaningWithPrinterAccess(std::string_view printer);
int32_t AutoCleaningCancelWithPrinterAccess(std::string_view printer, uint16_t* endProc);
int32_t AutoCleaningRetryWithPrinterAccess(std::string_view printer);
int32_t HeadCleaningWithPrinterAccess(std::string_view printer);
int32_t BlackInkChangeWithPrinterAccess(std::string_view printer, uint8_t type);
int32_t HeadCleaningCancelWithPrinterAccess(std::string_view printer);
int32_t PrintDataWithPrinterAccess(std::string_view printer);
int32_t PrintDataCancelWithPrinterAccess(std::string_view printer);
int32_t PrintDataPrepareWithPrinterAccess(std::string_view printer);
int32_t GetColorIDWithPrinterAccess(std::string_view printer, uint8_t* colorID, uint8_t size);
int32_t IsPaperWidthDetectionWithPrinterAccess(std::string_view printer, uint16_t& sensing);
std::optional<std::string> GetPrefModelName(std::string_view model);
std::optional<std::string> GetPrinterErrorCodeKey(int32_t code);
std::optional<std::string> GetANCStatusCodeKey(int32_t code);
std::optional<std::string> GetHeadCLStatusCodeKey(int32_t code);

} // namespace hl
