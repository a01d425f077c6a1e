// The principal class of the family engines (PortDrvTL00, TL02 to TL06): every printer operation
// of the printer-engine protocol, the maintenance runs on a thread of their own, and job sending.
// One class serves every engine type; what differs is the EngineTraits it is made with.
//
// Per-printer queries use a transport of their own for one call. The kept transport (initVKO, a
// maintenance run, a job) is owned by this object: a run or a job owns its transport until it has
// finished with it, and while one is active a second run, a job or initVKO is refused with 718,
// so neither can free the transport under the other. Results are application codes.
//
// Runs: the starter answers at once; the run thread sends the command and watches the status once
// a second (on the engine's clock) until the procedure is over, the application cancels (the
// pause is cut short), the printer reports an error, or fifteen minutes have passed. The
// application polls with getStatusAutoCleaning / getStatusHeadCleaning.
#pragma once

#include "EngineCodes.h"
#include "EngineKit.h"
#include "EngineTraits.h"
#include "engines/common/VKOCmdTypes.h"
#include "interfaces/PrintEngineProtocol.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace hl::engine {

enum class RunKind : uint8_t { NozzleCheck, HeadCleaning, BkInkChange };

// The black-ink change argument for the application's change type.
constexpr uint8_t BkInkChangeArgument(uint8_t type) {
    return type == 0 ? 0x31 : 0x51;
}

class FamilyEngine : public PrintEngineProtocol {
public:
    // Its waits run on the services' clock; its transports and printer-information libraries
    // are those of the services' locations.
    FamilyEngine(const EngineTraits& traits, Services services);
    ~FamilyEngine() override;
    FamilyEngine(const FamilyEngine&) = delete;
    FamilyEngine& operator=(const FamilyEngine&) = delete;

    const EngineTraits& traits() const { return m_traits; }

    void setPaperSourceLimitation(uint16_t flag) override { m_limitationFlg = flag; }
    void getPrinterList(Array& printers, const Array& supportedModels, const std::string* queueName,
                        const Value* paperPathDictionary) override;
    std::optional<std::string> getPrinterModelName(const std::string& queueName) override;
    int32_t initVKO(const Data& address, const std::string& port, uint16_t rcode) override;
    int32_t isEqualDeviceID(const Data& address, const std::string& port, uint16_t rcode,
                            const std::string& driverName) override;
    int32_t getSerial(const Data& address, const std::string& port, uint16_t rcode,
                      std::string& serialNo) override;
    int32_t getInkSet(const Data& address, const std::string& port, uint16_t rcode,
                      uint16_t& inkSet) override;
    int32_t getStatusReady(const Data& address, const std::string& port, uint16_t rcode,
                           uint16_t& ready) override;
    int32_t getPrinterStatus(const Data& address, const std::string& port, uint16_t rcode,
                             int32_t& pStatus) override;
    // The out value is written only when the printer gave one.
    int32_t getPlatenGap(const Data& address, const std::string& port, uint16_t rcode,
                         int32_t& pg) override;
    int32_t getUserPaperSetting(const Data& address, const std::string& port, uint16_t rcode,
                                int32_t& up) override;
    int32_t autoCleaning(const Data& address, const std::string& port, uint16_t rcode) override;
    int32_t headCleaning(const Data& address, const std::string& port, uint16_t rcode) override;
    int32_t getCheckInkAndMaint(const Data& address, const std::string& port, uint16_t rcode,
                                uint8_t inkPer, uint8_t maintPer, uint16_t& inkNg,
                                uint16_t& maintNg, uint8_t type) override;
    int32_t printData(const Data& address, const std::string& port, uint16_t rcode,
                      const std::string& path) override;
    int32_t autoCleaningCancel(uint16_t* endProc) override;
    int32_t autoCleaningRetry() override { return kAppSuccess; }
    int32_t getStatusAutoCleaning() override;
    int32_t headCleaningCancel() override;
    int32_t getStatusHeadCleaning() override;
    int32_t bkInkChangeCleaning(const Data& address, const std::string& port, uint16_t rcode,
                                uint8_t type) override;
    uint16_t getInterfaceVersion() override { return kPrintEngineInterfaceVersion; }
    int32_t getPaperPath(const Data& address, const std::string& port, uint16_t rcode,
                         uint16_t& paperPath) override;
    int32_t getPaperWidth(const Data& address, const std::string& port, uint16_t rcode,
                          double& paperWidth) override;
    int32_t getMediaID(const Data& address, const std::string& port, uint16_t rcode,
                       uint16_t& mediaID) override;
    int32_t getAutoCut(const Data& address, const std::string& port, uint16_t rcode,
                       uint16_t& autoCut, uint16_t checkStatus) override;
    int32_t getPrinterSetting(const Data& address, const std::string& port, uint16_t rcode,
                              uint16_t& paperPath, uint16_t& inkSet, uint16_t& mediaID) override;
    int32_t getColorID(const Data& address, const std::string& port, uint16_t rcode,
                       uint8_t* pbyColorID, uint8_t ucSize, uint16_t bAddDataHeader) override;
    int32_t printDataCancel() override;
    int32_t printDataPrepare() override;
    int32_t getPrinterBodyInformation2(const Data& address, const std::string& port, uint16_t rcode,
                                       uint8_t* bodyInfo, uint8_t size) override;
    int32_t isPaperWidthDetection(const Data& address, const std::string& port, uint16_t rcode,
                                  uint16_t& pwDetection) override;
    int32_t returnACCELFromSleep(const Data& address, const std::string& port, uint16_t rcode,
                                 uint16_t checkStatus) override;
    void setJobHistoryFlag(uint16_t flag) override { m_jobHistory = flag; }

    // The job name of a job's first bytes: the name of the job-name record in the job's header
    // (FindJobNameRecord), else the application's name. Image data is never read as a record.
    static std::string getJobName(std::span<const uint8_t> bytes);

    // A run kept elsewhere (the TL01 runs) takes the kept transport's place: while claimed, runs,
    // jobs and initVKO of this object are refused. False when something else is active.
    bool claimForRun() { return claim(Work::Run); }
    void releaseRun() { release(); }

    // Test seam: told the size of every piece of a job that was sent.
    void setPieceObserver(std::function<void(size_t)> observer);

private:
    enum class Work : uint8_t { None, Run, Job };

    struct RunState : RunFlags<CVKOCommand> {
        uint8_t cleaningType = 0;
        CancellableWait pause; // cut short by a cancel
    };

    const Clock& clock() const { return m_services.clock(); }
    const Locations& locations() const { return m_services.locations(); }
    std::unique_ptr<CVKOCommand> makeTransport(TransportKind kind, const Data& address,
                                               const std::string& port, uint16_t rcode,
                                               uint16_t jobHistory) const;
    bool claim(Work work);
    void release();
    // Replaces the kept transport (null: none kept).
    void keep(CVKOCommand* transport, std::unique_ptr<CVKOCommand> owned);

    // ---- Reads ----
    EngineCode statusTL02(CVKOCommand& transport, CStatusReplyTL02& reply);
    template <class Reply, class Use>
    int32_t withStatus(const Data& address, const std::string& port, uint16_t rcode, bool tl02,
                       Use&& use);

    // ---- Runs ----
    int32_t startRun(RunKind kind, const Data& address, const std::string& port, uint16_t rcode,
                     uint8_t cleaningType);
    void runBody(RunKind kind);
    EngineCode runCommand(RunKind kind, CVKOCommand& transport);
    RunStatus waitLoop(RunKind kind);
    // Up to three paused reads; kVKOSuccess or the last code.
    EngineCode readRunStatus(RunKind kind, CStatusReply& reply);
    RunStatus checkErrorStatus(CStatusReply& reply, RunStatus fallback);
    RunStatus status() const { return m_run.getStatus(); }
    void setStatus(RunStatus s) { m_run.setStatus(s); }
    bool continuation() const { return m_run.going(); }
    bool threadAlive() const { return m_run.alive(); }

    // ---- Jobs ----
    EngineCode sendJob(const Data& address, const std::string& port, uint16_t rcode,
                       const std::string& path);
    bool cancelFlag() const;
    void setCancelFlag(bool on);

    const EngineTraits& m_traits;
    Services m_services;
    std::atomic<uint16_t> m_limitationFlg{1};
    std::atomic<uint16_t> m_jobHistory{0};
    std::atomic<int32_t> m_inkLow{0};
    NozzleClass m_nozzleSts = NozzleClass::Running;
    HeadCleaningClass m_headCLSts = HeadCleaningClass::Running;

    std::atomic<Work> m_work{Work::None};
    std::mutex m_vkoMutex; // guards m_vko and m_kept
    CVKOCommand* m_vko = nullptr;
    std::unique_ptr<CVKOCommand> m_kept; // made by initVKO
    RunState m_run;
    std::thread m_runThread;

    mutable std::mutex m_cancelMutex;
    bool m_cancelFlag = false;
    std::function<void(size_t)> m_pieceObserver;
};

} // namespace hl::engine
