// The principal class of the older engine PortDrvTL01.
//
// It answers the printer-engine protocol like the family engines (the operations they share are
// served by a family engine with the TL01 transport), but its printer state, ink check, settings
// queries and media id follow the older printers, and it runs its own step-by-step automatic
// nozzle check: paper set-up, ink mark sensor check, ROM version print, then the two nozzle-check
// patterns of the plug-in's resource folder, read by the printer, with a head cleaning and a new
// pass when nozzles are missing (three passes at most). Runs go on a thread of their own; waits
// sleep on the engine's clock, are cut short by a cancel and end after fifteen minutes.
#pragma once

#include "engines/common/VKOCmdTL01.h"
#include "engines/family/FamilyEngine.h"

#include <condition_variable>
#include <filesystem>

namespace hl::engine {

class PortDrvTL01 : public PrintEngineProtocol {
public:
    // resources: the folder of the pattern files ("ANC_COLORU.PRN", "ANC_COLORD.PRN"). Waits run
    // on the services' clock, transports use the I/O module of their locations.
    PortDrvTL01(std::filesystem::path resources, Services services);
    ~PortDrvTL01() override;

    void setPaperSourceLimitation(uint16_t flag) override { m_limitationFlg = flag; }
    void getPrinterList(Array& printers, const Array& supportedModels, const std::string* queueName,
                        const Value* paperPathDictionary) override {
        m_shared.getPrinterList(printers, supportedModels, queueName, paperPathDictionary);
    }
    std::optional<std::string> getPrinterModelName(const std::string& queueName) override {
        return m_shared.getPrinterModelName(queueName);
    }
    int32_t initVKO(const Data& a, const std::string& p, uint16_t r) override;
    int32_t isEqualDeviceID(const Data& a, const std::string& p, uint16_t r,
                            const std::string& driverName) override {
        return m_shared.isEqualDeviceID(a, p, r, driverName);
    }
    int32_t getSerial(const Data& a, const std::string& p, uint16_t r,
                      std::string& serialNo) override {
        return m_shared.getSerial(a, p, r, serialNo);
    }
    int32_t getInkSet(const Data& a, const std::string& p, uint16_t r, uint16_t& inkSet) override {
        return m_shared.getInkSet(a, p, r, inkSet);
    }
    int32_t getStatusReady(const Data& a, const std::string& p, uint16_t r,
                           uint16_t& ready) override {
        return m_shared.getStatusReady(a, p, r, ready);
    }
    int32_t getPrinterStatus(const Data& a, const std::string& p, uint16_t r,
                             int32_t& pStatus) override;
    // Nothing is asked: 0, the value untouched.
    int32_t getPlatenGap(const Data&, const std::string&, uint16_t, int32_t&) override {
        return kAppSuccess;
    }
    int32_t getUserPaperSetting(const Data&, const std::string&, uint16_t, int32_t&) override {
        return kAppSuccess;
    }
    int32_t autoCleaning(const Data& a, const std::string& p, uint16_t r) override;
    int32_t headCleaning(const Data& a, const std::string& p, uint16_t r) override;
    // The ink flag only; the maintenance tank is never reported.
    int32_t getCheckInkAndMaint(const Data& a, const std::string& p, uint16_t r, uint8_t inkPer,
                                uint8_t maintPer, uint16_t& inkNg, uint16_t& maintNg,
                                uint8_t type) override;
    int32_t printData(const Data& a, const std::string& p, uint16_t r,
                      const std::string& path) override;
    // Writes 1 to the end marker.
    int32_t autoCleaningCancel(uint16_t* endProc) override;
    int32_t autoCleaningRetry() override;
    int32_t getStatusAutoCleaning() override;
    int32_t headCleaningCancel() override;
    int32_t getStatusHeadCleaning() override;
    int32_t bkInkChangeCleaning(const Data&, const std::string&, uint16_t, uint8_t) override {
        return kAppSuccess;
    }
    uint16_t getInterfaceVersion() override { return kPrintEngineInterfaceVersion; }
    int32_t getPaperPath(const Data& a, const std::string& p, uint16_t r,
                         uint16_t& paperPath) override {
        return m_shared.getPaperPath(a, p, r, paperPath);
    }
    int32_t getPaperWidth(const Data& a, const std::string& p, uint16_t r,
                          double& paperWidth) override {
        return m_shared.getPaperWidth(a, p, r, paperWidth);
    }
    int32_t getMediaID(const Data& a, const std::string& p, uint16_t r, uint16_t& mediaID) override;
    int32_t getAutoCut(const Data& a, const std::string& p, uint16_t r, uint16_t& autoCut,
                       uint16_t checkStatus) override;
    int32_t getPrinterSetting(const Data& a, const std::string& p, uint16_t r, uint16_t& paperPath,
                              uint16_t& inkSet, uint16_t& mediaID) override;
    int32_t getColorID(const Data& a, const std::string& p, uint16_t r, uint8_t* id, uint8_t size,
                       uint16_t header) override {
        return m_shared.getColorID(a, p, r, id, size, header);
    }
    int32_t printDataCancel() override { return m_shared.printDataCancel(); }
    int32_t printDataPrepare() override { return m_shared.printDataPrepare(); }
    int32_t getPrinterBodyInformation2(const Data&, const std::string&, uint16_t, uint8_t*,
                                       uint8_t) override {
        return kAppSuccess;
    }
    int32_t isPaperWidthDetection(const Data&, const std::string&, uint16_t,
                                  uint16_t& pwDetection) override {
        pwDetection = 0;
        return kAppSuccess;
    }
    int32_t returnACCELFromSleep(const Data&, const std::string&, uint16_t, uint16_t) override {
        return kAppSuccess;
    }
    void setJobHistoryFlag(uint16_t flag) override { m_jobHistory = flag; }

    // The path of a pattern file (kind 1 upper, 2 lower), or nothing for another kind.
    std::optional<std::filesystem::path> patternPath(uint8_t kind) const;
    void setPieceObserver(std::function<void(size_t)> observer) {
        m_shared.setPieceObserver(std::move(observer));
    }

private:
    struct Run : RunFlags<CVKOCmdTL01> {
        std::condition_variable changed; // a cancel, a retry
        int32_t count = 0;
        bool retry = false;
        bool nozzleCheck = false;
    };

    int32_t startRun(bool nozzleCheck, const Data& a, const std::string& p, uint16_t r);
    void nozzleCheckBody();
    void headCleaningBody();
    void endRun();
    // Pauses 30 ticks (cut short by a cancel); false once cancelled.
    void pause();
    EngineCode readStatus(CStatusReplyTL01& reply, bool tl01Read);
    RunStatus checkErrorStatus(CStatusReply& reply, RunStatus fallback, bool headCleaning);
    enum class Loop : uint8_t {
        SetPaper,
        Common,
        InkMarkSensor,
        NozzleCheck,
        HeadCleaning,
        D4Reset
    };
    // The run waits: RunStatus::None when the step is done and the run goes on, else the outcome
    // (a failed status read as RunStatusOf its code).
    RunStatus waitLoop(Loop loop);
    RunStatus waitRetryStatus();
    RunStatus waitFAHeadCleaning();
    template <class Step>
    EngineCode exchange(Step&& step);

    RunStatus status() const { return m_run.getStatus(); }
    void setStatus(RunStatus s) { m_run.setStatus(s); }
    bool continuation() const { return m_run.going(); }
    bool timedOut(uint64_t start) const;

    std::filesystem::path m_resources;
    Services m_services;
    FamilyEngine m_shared;
    uint16_t m_limitationFlg = 1; // kept only: this engine's printer list uses its own setting
    uint16_t m_jobHistory = 0;    // kept only: every transport is made with the flag 0
    std::atomic<int32_t> m_inkLow{0};
    NozzleClass m_nozzleSts = NozzleClass::Running;
    HeadCleaningClass m_headCLSts = HeadCleaningClass::Running;
    std::atomic<bool> m_busy{false};
    Run m_run;
    std::thread m_thread;
};

} // namespace hl::engine
