/*
 * Runs the printer's operations: single queries that open a transport, read a status reply or
 * setting and translate it to application codes, and two long runs, the nozzle check and the head
 * cleaning, on a background thread. A run claims the engine in startRun, fills m_run under its
 * mutex, and its thread then alternates short command exchanges with status polling until a step
 * ends. Callers follow the run by polling, and cancel or retry by changing flags in m_run and
 * notifying its condition variable. The claim is given back by endRun, so a second run cannot
 * start before the first has ended.
 */
#include "PortDrvTL01.h"

#include "engines/family/EngineKit.h"

#include <optional>

namespace hl::engine {

namespace {

// Pause() waits one tick more than this, 31 ticks. At the 60 ticks a second implied by the time
// limit below, that is about half a second.
constexpr uint32_t kRunPause = 30;        // ticks before every status read of a run
// Fifteen minutes are 54000 ticks. As timedOut() tests for more than this value, a step times out
// from tick 54000 on.
constexpr uint32_t kRunTimeLimit = 53999; // ticks: just under fifteen minutes
// Counts passes, not cleanings: a cleaning follows only a failed pass 1 or 2, so a run cleans at
// most twice.
constexpr int32_t kMaxPasses = 3;         // pattern passes of the nozzle check
// Wait result (kept as the run status): the ink mark sensor is fine.
constexpr RunStatus kSensorWithoutFault = static_cast<RunStatus>(8);
constexpr const char* kPatternUpper = "ANC_COLORU.PRN";
constexpr const char* kPatternLower = "ANC_COLORD.PRN";
// With this kind the media ID is reported as 0, whatever number came with it.
constexpr uint8_t kMediaKindUnknown = 2;

// The operations the TL01 engine shares with the family: the TL01 transport for every exchange,
// the application's cancel tested first after a failed write, no module job cancel.
constexpr EngineTraits kTL01Shared{EngineType::TL00,
                                   "PortDrvTL01",
                                   false,
                                   StatusRules::Base,
                                   false,
                                   true,
                                   TransportKind::TL01,
                                   InkCheck::Base,
                                   JobSender::Base,
                                   false,
                                   false,
                                   true};

} // namespace

// The services parameter has been moved from once m_services is built, so m_shared is given the
// member. Members are built in the order of their declaration, so m_services must be declared
// before m_shared.
PortDrvTL01::PortDrvTL01(std::filesystem::path resources, Services services)
    : m_resources(std::move(resources)), m_services(std::move(services)),
      m_shared(kTL01Shared, m_services) {}

// The thread uses this object's members, and destroying a std::thread that is still joinable ends
// the process, so the run is told to stop, woken from its wait and joined. This blocks until the
// run body has wound up its current step.
PortDrvTL01::~PortDrvTL01() {
    m_run.stop();
    m_run.changed.notify_all();
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

// The first kind is the upper pattern, the second the lower. For another kind there is no path,
// and the nozzle check ends with a general error.
std::optional<std::filesystem::path> PortDrvTL01::patternPath(uint8_t kind) const {
    if (kind == kPatternKindFirst) {
        return m_resources / kPatternUpper;
    }
    if (kind == kPatternKindSecond) {
        return m_resources / kPatternLower;
    }
    return std::nullopt;
}

// ---------------------------------------------------------------- per-printer operations

int32_t PortDrvTL01::initVKO(const Data& a, const std::string& p, uint16_t r) {
    return m_shared.initVKO(a, p, r);
}

// The return value tells whether the exchange worked, pStatus what the printer is doing; pStatus
// is set only once a reply has been read.
int32_t PortDrvTL01::getPrinterStatus(const Data& a, const std::string& p, uint16_t r,
                                      int32_t& pStatus) {
    return WithStatusReply<CVKOCmdTL01, CStatusReply>(
        m_services, a, p, r, [&](CStatusReply& reply) {
            const int32_t s = reply.GetPrinterStatus();
            if (s == kPrinterStatusReady) {
                pStatus = kAppSuccess;
            } else if (s == 1 || s == 2 || s == 3 || s == 7) {
                pStatus = kAppBusy;
            } else if (s == kPrinterStatusError) {
                int32_t e = 0;
                reply.GetPrinterErrStatus(e);
                // Error code 1 counts as busy rather than as a fault, and paper out has its own
                // answer. Everything else, including the initial 0, is not ready.
                pStatus = e == 1 ? kAppBusy : e == kErrorPaperOut ? kAppPaperOutTL01 : kAppNotReady;
            } else {
                pStatus = kAppNotReady;
            }
            return kVKOSuccess;
        });
}

// inkPer is the level below which the caller wants a warning; it is remembered in m_inkLow until
// the next run starts. The maintenance flag is always cleared here, and the two unnamed arguments
// have no effect.
int32_t PortDrvTL01::getCheckInkAndMaint(const Data& a, const std::string& p, uint16_t r,
                                         uint8_t inkPer, uint8_t, uint16_t& inkNg,
                                         uint16_t& maintNg, uint8_t) {
    return WithStatusReply<CVKOCmdTL01, CStatusReply>(
        m_services, a, p, r, [&](CStatusReply& reply) {
            m_inkLow = inkPer;
            inkNg = reply.IsInkLow(inkPer) != 0 ? 1 : 0;
            maintNg = 0;
            return kVKOSuccess;
        });
}

int32_t PortDrvTL01::getMediaID(const Data& a, const std::string& p, uint16_t r,
                                uint16_t& mediaID) {
    uint16_t path = 0;
    uint16_t ink = 0;
    return getPrinterSetting(a, p, r, path, ink, mediaID);
}

int32_t PortDrvTL01::getPrinterSetting(const Data& a, const std::string& p, uint16_t r,
                                       uint16_t& paperPath, uint16_t& inkSet, uint16_t& mediaID) {
    return WithStatusReply<CVKOCmdTL01, CStatusReply>(
        m_services, a, p, r, [&](CStatusReply& reply) {
            reply.GetPaperPath(paperPath);
            inkSet = reply.IsInkPhoto() != 0 ? 1 : 0;
            uint8_t kind = 0;
            uint16_t id = 0;
            // Here 0 means that the reply holds no media ID. The call then fails, although
            // paperPath and inkSet have already been written, so callers should use the outputs
            // only on success.
            if (reply.GetMediaID(kind, id) == 0) {
                return kVKOGeneral;
            }
            mediaID = kind == kMediaKindUnknown ? 0 : id;
            return kVKOSuccess;
        });
}

int32_t PortDrvTL01::getAutoCut(const Data& a, const std::string& p, uint16_t r, uint16_t& autoCut,
                                uint16_t) {
    return WithTransport<CVKOCmdTL01>(m_services.locations(), a, p, r, [&](CVKOCommand& t) {
        return SettingValue(t, m_services.clock(), autoCut,
                            [](CVKOCommand& open, uint16_t& v) { return open.GetAutoCut(v); });
    });
}

int32_t PortDrvTL01::printData(const Data& a, const std::string& p, uint16_t r,
                               const std::string& path) {
    return m_shared.printData(a, p, r, path);
}

// ---------------------------------------------------------------- run state

bool PortDrvTL01::timedOut(uint64_t start) const {
    // The subtraction is unsigned, so the difference stays right even if the tick counter wraps
    // around between the two readings.
    return m_services.clock().ticks() - start > kRunTimeLimit;
}

// The predicate makes a cancel end the wait early, and a pause begun after the cancel returns at
// once. A retry notification uses the same condition variable but does not shorten the pause,
// because continuation is still true.
void PortDrvTL01::pause() {
    std::unique_lock lock(m_run.mutex);
    m_services.clock().waitFor(lock, m_run.changed, TicksDuration(kRunPause + 1),
                               [this] { return !m_run.continuation; });
}

// ---------------------------------------------------------------- starting and polling

int32_t PortDrvTL01::autoCleaning(const Data& a, const std::string& p, uint16_t r) {
    // Starts the nozzle check, which cleans the heads only when a pattern shows missing nozzles;
    // the plain cleaning is headCleaning().
    return startRun(true, a, p, r);
}

int32_t PortDrvTL01::headCleaning(const Data& a, const std::string& p, uint16_t r) {
    return startRun(false, a, p, r);
}

int32_t PortDrvTL01::startRun(bool nozzleCheck, const Data& a, const std::string& p, uint16_t r) {
    // The claim comes first because everything below replaces state that an active run would still
    // be using. From here on each failing path must release it, or no later run could start.
    if (!m_shared.claimForRun()) {
        return kAppGeneral; // a run or a job is active
    }
    // A finished run leaves its thread joinable, and assigning to a joinable std::thread ends the
    // process. The wait is short, since the old thread gave up its claim as its last step.
    if (m_thread.joinable()) {
        m_thread.join();
    }
    auto transport = MakeEngineTransport<CVKOCmdTL01>(m_services.locations(), a, p, r, 0);
    if (!transport) {
        m_shared.releaseRun();
        return kAppGeneral;
    }
    transport->SetErrorHandler(EngineErrorHandler);
    transport->SetPrnFolder(m_resources.c_str());
    if (nozzleCheck) {
        m_nozzleSts = NozzleClass::Running;
    } else {
        m_headCLSts = HeadCleaningClass::Running;
    }
    {
        // All run state is set before the thread exists, so neither the thread nor a polling
        // caller sees values of the previous run. retry begins as true: waitRetryStatus() then
        // passes straight through unless a paper-out has cleared it.
        std::lock_guard lock(m_run.mutex);
        m_run.transport = std::move(transport);
        m_run.nozzleCheck = nozzleCheck;
        m_run.status = nozzleCheck ? RunStatus::NozzleCheckRunning : RunStatus::CleaningRunning;
        m_run.count = 0;
        m_run.continuation = true;
        m_run.retry = true;
        m_run.threadStart = true;
    }
    try {
        m_thread = std::thread([this, nozzleCheck] {
            // An exception that left the thread function would end the process. Caught here, it
            // becomes a failed run, and endRun() below still releases the claim.
            try {
                nozzleCheck ? nozzleCheckBody() : headCleaningBody();
            } catch (...) {
                setStatus(RunStatus::Failed);
            }
            endRun();
        });
    } catch (...) {
        // No thread was started, so endRun() will not be called and its work is undone here
        // instead.
        m_run.abandon();
        m_shared.releaseRun();
        return kAppGeneral;
    }
    m_inkLow = 0;
    return kAppSuccess;
}

// The claim is released last, so whoever obtains it next finds this run already finished.
void PortDrvTL01::endRun() {
    m_run.finish();
    m_shared.releaseRun();
}

// Only asks for the end and does not wait for it: the thread notices at its next check, and the
// status keeps answering "running" until it is done. endProc, when given, is set to 1 in any case.
int32_t PortDrvTL01::autoCleaningCancel(uint16_t* endProc) {
    m_run.stop();
    m_run.changed.notify_all();
    if (endProc != nullptr) {
        *endProc = 1;
    }
    return kAppSuccess;
}

int32_t PortDrvTL01::headCleaningCancel() {
    m_run.stop();
    m_run.changed.notify_all();
    return kAppSuccess;
}

// Matters only after a paper-out has cleared the flag. It is set under the mutex so that
// waitRetryStatus() cannot miss it between testing its predicate and going to sleep.
int32_t PortDrvTL01::autoCleaningRetry() {
    {
        std::lock_guard lock(m_run.mutex);
        m_run.retry = true;
    }
    m_run.changed.notify_all();
    return kAppSuccess;
}

// Copies the run state under the mutex and translates the copy, so status, pass count and flags
// belong to the same moment.
int32_t PortDrvTL01::getStatusAutoCleaning() {
    RunStatus s;
    int32_t count = 0;
    bool going = false;
    bool alive = false;
    {
        std::lock_guard lock(m_run.mutex);
        s = m_run.status;
        count = m_run.count;
        going = m_run.continuation;
        alive = m_run.threadStart;
    }
    switch (s) {
    case RunStatus::None:
    // Clean nozzles are still a running state: the run is done only after the finish command and
    // the wait that follows it.
    case RunStatus::NozzlesOk:
    case RunStatus::NozzleCheckRunning:
    case RunStatus::CleaningRunning:
        m_nozzleSts = NozzleClass::Running;
        return ConvertANCStatusCode(kTL01Codes, NozzleClass::Running);
    case RunStatus::PaperOut:
        // While the run goes on, paper out is a request to the operator. Once it has been stopped,
        // the same status counts as cancelled.
        if (going) {
            m_nozzleSts = NozzleClass::WaitingForPaper;
            return ConvertANCStatusCode(kTL01Codes, NozzleClass::WaitingForPaper);
        }
        m_nozzleSts = NozzleClass::Cancelled;
        break;
    default:
        // Missing nozzles are final only in the last pass. With count 1 or 2 a cleaning and
        // another pass follow, so the answer is still running; with count 3 the run has ended.
        if (s == RunStatus::NozzlesMissing && count < kMaxPasses) {
            m_nozzleSts = NozzleClass::Running;
            return ConvertANCStatusCode(kTL01Codes, NozzleClass::Running);
        }
        if (s == kSensorWithoutFault) {
            m_nozzleSts = NozzleClass::Running;
            return ConvertANCStatusCode(kTL01Codes, NozzleClass::Running);
        }
        // Done, cancelled, timed out or failed.
        m_nozzleSts = NozzleClassOfEndedRun(s);
        break;
    }
    // The end is held back until the thread has finished, because the claim may still be taken
    // while the run winds up. m_nozzleSts already holds the final class.
    if (alive) {
        return ConvertANCStatusCode(kTL01Codes, NozzleClass::Running);
    }
    return ConvertANCStatusCode(kTL01Codes, m_nozzleSts);
}

int32_t PortDrvTL01::getStatusHeadCleaning() {
    RunStatus s;
    bool alive = false;
    {
        std::lock_guard lock(m_run.mutex);
        s = m_run.status;
        alive = m_run.threadStart;
    }
    // This engine's head cleaning does not wait out a paper-out: it has failed.
    return HeadCleaningAnswer(s, alive, false, m_headCLSts);
}

// ---------------------------------------------------------------- the run threads

template <class Step>
EngineCode PortDrvTL01::exchange(Step&& step) {
    // Opens and closes the transport around a single step, so no connection is held during the
    // pauses between polls. The step's own result is returned; the result of closing is not looked
    // at.
    CVKOCmdTL01* t = m_run.transport.get();
    if (t == nullptr) {
        return kVKOGeneral;
    }
    if (const EngineCode r = t->Open(); r != kVKOSuccess) {
        return r;
    }
    const EngineCode r = step(*t);
    t->Close();
    return r;
}

// Pauses before each attempt, which also sets the pace of the polling loops. One good reply is
// enough; only when every attempt fails is the last code stored as the run status, so callers just
// return it.
EngineCode PortDrvTL01::readStatus(CStatusReplyTL01& reply, bool tl01Read) {
    EngineCode r = kVKOGeneral;
    for (int attempt = 0; attempt < kStatusAttempts; ++attempt) {
        pause();
        r = exchange(
            [&](CVKOCmdTL01& t) { return tl01Read ? t.GetStatusTL01(reply) : t.GetStatus(reply); });
        if (r == kVKOSuccess) {
            break;
        }
    }
    if (r != kVKOSuccess) {
        setStatus(RunStatusOf(r));
    }
    return r;
}

// Stores and returns the status for one reply. Paper out is tested before the general error so
// that it can be waited out; clearing retry is what later holds waitRetryStatus() until the
// operator answers. For a plain head cleaning, paper out and ink warnings are not examined, only
// the error state.
RunStatus PortDrvTL01::checkErrorStatus(CStatusReply& reply, RunStatus fallback,
                                        bool headCleaning) {
    RunStatus s = fallback;
    if (!headCleaning && reply.IsPaperOut() != 0) {
        std::lock_guard lock(m_run.mutex);
        m_run.retry = false;
        s = RunStatus::PaperOut;
    } else if (reply.IsStatusError() != 0 || (!headCleaning && reply.IsInkWarn() != 0)) {
        s = RunStatus::Failed;
    }
    setStatus(s);
    return s;
}

// Polls until the given step has ended. RunStatus::None means that the run may go on; other values
// end it, except the sensor and nozzle results, which the caller examines. The time limit starts
// anew with each call, so it bounds a step, not the whole run.
RunStatus PortDrvTL01::waitLoop(Loop loop) {
    const RunStatus fallback =
        loop == Loop::HeadCleaning ? RunStatus::CleaningRunning : RunStatus::NozzleCheckRunning;
    constexpr RunStatus running = RunStatus::NozzleCheckRunning;
    constexpr RunStatus failed = RunStatus::Failed;
    constexpr RunStatus paperOut = RunStatus::PaperOut;
    const uint64_t start = m_services.clock().ticks();
    bool cleaningSeen = false;
    std::optional<RunStatus> result; // RunStatus::None: the step is done, the run goes on
    while (!result) {
        CStatusReplyTL01 reply;
        if (const EngineCode r = readStatus(reply, true); r != kVKOSuccess) {
            return RunStatusOf(r); // the status holds the code
        }
        const RunStatus s = checkErrorStatus(reply, fallback, false);
        const bool ready = reply.IsStatusReady() != 0;
        // A cancel waits for the printer to be ready, so the run does not walk away in the middle
        // of a movement. The reset wait is exempt because it also follows runs that were already
        // cancelled.
        if (ready && !continuation() && loop != Loop::D4Reset) {
            result = RunStatus::Cancelled;
            break;
        }
        switch (loop) {
        case Loop::SetPaper:
            if (s == running && ready) {
                result = RunStatus::None;
            } else if (s == failed) {
                result = s;
            } else if (s == paperOut && !continuation()) {
                result = s;
            }
            break;
        case Loop::Common:
            if (s == running && ready) {
                result = RunStatus::None;
            } else if (s == failed || s == paperOut) {
                result = s;
            }
            break;
        case Loop::InkMarkSensor:
            // Ready is not enough here: the sensor check must also have stopped executing. If the
            // reply carries neither result, polling goes on until the time limit.
            if (s == running && ready && reply.IsExecuteCheckSensor() == 0) {
                if (reply.IsNoInkMarkSensor() != 0) {
                    result = kSensorWithoutFault;
                } else if (reply.IsOccrInkMarkSensor() != 0) {
                    setStatus(RunStatus::InkMarkFault);
                    result = RunStatus::InkMarkFault;
                }
            } else if (s == failed || s == paperOut) {
                result = s;
            }
            break;
        case Loop::NozzleCheck:
            if (s == running && ready) {
                if (reply.IsSameNozzleNG() != 0) {
                    result = RunStatus::NozzlesMissing;
                } else if (reply.IsAllNozzleOK() != 0) {
                    result = RunStatus::NozzlesOk;
                }
            } else if (s == failed || s == paperOut) {
                result = s;
            }
            break;
        case Loop::HeadCleaning:
            // The printer may still report ready before the cleaning begins, so ready counts only
            // after cleaning has been seen once. The status then returns to the nozzle check, as
            // this loop's fallback had set it to cleaning.
            if (reply.IsStatusCleaning() != 0) {
                cleaningSeen = true;
            } else if (s == failed || s == paperOut) {
                result = s;
            } else if (ready && cleaningSeen) {
                setStatus(RunStatus::NozzleCheckRunning);
                result = RunStatus::None;
            }
            break;
        case Loop::D4Reset:
            if (ready || s == failed || s == paperOut) {
                result = s;
            }
            break;
        }
        // Tested only when the reply decided nothing, so a result that arrives right at the limit
        // is still used.
        if (!result && timedOut(start)) {
            result = RunStatus::Timeout;
        }
    }
    if (loop == Loop::D4Reset) {
        return *result;
    }
    // A cancel overrides whatever the step found, even a clean pattern or a timeout.
    if (!continuation()) {
        setStatus(RunStatus::Cancelled);
        return RunStatus::Cancelled;
    }
    return *result;
}

RunStatus PortDrvTL01::waitRetryStatus() {
    // Waits (sleeping) until the operator retries or cancels, at most the run's time limit.
    std::unique_lock lock(m_run.mutex);
    m_services.clock().waitFor(lock, m_run.changed, TicksDuration(kRunTimeLimit),
                               [this] { return m_run.retry || !m_run.continuation; });
    // Cancel is tested before retry, so it wins when both are set. The status is written directly
    // because the mutex is already held.
    if (!m_run.continuation) {
        m_run.status = RunStatus::Cancelled;
        return RunStatus::Cancelled;
    }
    if (!m_run.retry) {
        m_run.status = RunStatus::Timeout;
        return RunStatus::Timeout;
    }
    return RunStatus::None;
}

void PortDrvTL01::nozzleCheckBody() {
    // The sequence is a lambda so that each early return reaches the common wind-up below with its
    // code.
    RunStatus code = [&]() -> RunStatus {
        if (!m_run.transport) {
            return RunStatusOf(kVKOGeneral);
        }
        if (const EngineCode r = exchange([](CVKOCmdTL01& t) { return t.AutoNozzleSetPaper(1); });
            r != kVKOSuccess) {
            return RunStatusOf(r);
        }
        if (const RunStatus r = waitLoop(Loop::SetPaper); r != RunStatus::None) {
            return r;
        }
        if (const RunStatus r = waitRetryStatus(); r != RunStatus::None) {
            return r;
        }
        if (const EngineCode r = exchange([](CVKOCmdTL01& t) { return t.InkMarkSensorCheck(); });
            r != kVKOSuccess) {
            return RunStatusOf(r);
        }
        if (const RunStatus r = waitLoop(Loop::InkMarkSensor); r != kSensorWithoutFault) {
            return r;
        }
        if (const EngineCode r = exchange([](CVKOCmdTL01& t) { return t.PrintRomVersion(); });
            r != kVKOSuccess) {
            return RunStatusOf(r);
        }
        if (const RunStatus r = waitLoop(Loop::Common); r != RunStatus::None) {
            return r;
        }
        {
            // Passes count from 1. If nozzles are missing each time, pass 1 is followed by a
            // cleaning, pass 2 by another, and pass 3 ends the run with NozzlesMissing.
            std::lock_guard lock(m_run.mutex);
            m_run.count = 1;
        }
        uint8_t kind = kPatternKindFirst;
        bool upperNext = true; // the alternation switch: the pattern after this one is the upper
        for (;;) {
            int32_t count = 0;
            {
                std::lock_guard lock(m_run.mutex);
                count = m_run.count;
            }
            if (!continuation() || count > kMaxPasses) {
                break;
            }
            const auto path = patternPath(kind);
            if (!path) {
                return RunStatusOf(kVKOGeneral);
            }
            if (const EngineCode r = exchange(
                    [&](CVKOCmdTL01& t) { return t.ColorNozzleCheck(kind, path->c_str()); });
                r != kVKOSuccess) {
                return RunStatusOf(r);
            }
            // Switched before the pattern is read, so the values describe the next one. In a clean
            // pass the upper pattern leaves upperNext false and the loop repeats; the lower one
            // sets it true and the loop ends, with count unchanged.
            if (upperNext) {
                kind = kPatternKindSecond;
                upperNext = false;
            } else {
                kind = kPatternKindFirst;
                upperNext = true;
            }
            const RunStatus read = waitLoop(Loop::NozzleCheck);
            if (read == RunStatus::NozzlesMissing) {
                if (count >= kMaxPasses) {
                    return read;
                }
                if (const EngineCode r =
                        exchange([](CVKOCmdTL01& t) { return t.HeadCleaningForNozzleCheck(0); });
                    r != kVKOSuccess) {
                    return RunStatusOf(r);
                }
                if (const RunStatus r = waitLoop(Loop::HeadCleaning); r != RunStatus::None) {
                    return r;
                }
                {
                    std::lock_guard lock(m_run.mutex);
                    ++m_run.count;
                }
                // After a cleaning both patterns are printed again, even if the upper one had been
                // clean in this pass.
                kind = kPatternKindFirst;
                upperNext = true;
                continue;
            }
            if (read != RunStatus::NozzlesOk) {
                return read;
            }
            if (upperNext) {
                break; // the lower pattern was read clean: both are
            }
        }
        // A cancel leaves the loop by a break just as success does, so the two are told apart
        // here.
        if (!continuation()) {
            return RunStatus::Cancelled;
        }
        if (const EngineCode r = exchange([](CVKOCmdTL01& t) { return t.AutoNozzleCheckFinish(); });
            r != kVKOSuccess) {
            return RunStatusOf(r);
        }
        if (const RunStatus r = waitLoop(Loop::Common); r != RunStatus::None) {
            return r;
        }
        return RunStatus::NozzleCheckDone;
    }();
    if (code == RunStatus::NozzleCheckDone) {
        setStatus(RunStatus::NozzleCheckDone);
        return;
    }
    // Tests the stored status, not code: a step that timed out while paper was out returns Timeout
    // but leaves PaperOut stored. Such a run is reset instead of finished, and is reported as
    // paper out or cancelled.
    if (status() == RunStatus::PaperOut) {
        if (exchange([](CVKOCmdTL01& t) { return t.D4Reset(); }) == kVKOSuccess) {
            waitLoop(Loop::D4Reset);
        }
        code = continuation() ? RunStatus::PaperOut : RunStatus::Cancelled;
    } else if (exchange([](CVKOCmdTL01& t) { return t.AutoNozzleCheckFinish(); }) == kVKOSuccess &&
               code == RunStatus::Cancelled) {
        // The finish command is sent for each other unsuccessful ending, but only a cancelled run
        // waits for the printer to complete it.
        waitLoop(Loop::Common);
    }
    // Stored last because the waits above overwrite the status with every reply.
    setStatus(code);
}

// Unlike waitLoop(), this ends on a cancel after the next reply, without waiting for the printer
// to be ready. It stores its own final status on each path.
RunStatus PortDrvTL01::waitFAHeadCleaning() {
    const uint64_t start = m_services.clock().ticks();
    bool cleaningSeen = false;
    for (;;) {
        CStatusReplyTL01 reply;
        if (const EngineCode r = readStatus(reply, false); r != kVKOSuccess) {
            return RunStatusOf(r);
        }
        const RunStatus s = checkErrorStatus(reply, RunStatus::CleaningRunning, true);
        if (!continuation()) {
            setStatus(RunStatus::Cancelled);
            return RunStatus::Cancelled;
        }
        if (s != RunStatus::CleaningRunning) {
            return s;
        }
        if (reply.IsStatusCleaning() != 0) {
            // As in the nozzle check, a ready printer counts as done only after a reply has shown
            // it cleaning.
            cleaningSeen = true;
        } else if (cleaningSeen && reply.IsStatusReady() != 0) {
            setStatus(RunStatus::CleaningDone);
            return RunStatus::CleaningDone;
        }
        if (timedOut(start)) {
            setStatus(RunStatus::Timeout);
            return RunStatus::Timeout;
        }
    }
}

void PortDrvTL01::headCleaningBody() {
    // The general error stands if there is no transport to send the command with.
    RunStatus outcome = RunStatusOf(kVKOGeneral);
    if (m_run.transport) {
        const EngineCode r = exchange([](CVKOCmdTL01& t) { return t.HeadCleaning(0, 0); });
        outcome = r == kVKOSuccess ? waitFAHeadCleaning() : RunStatusOf(r);
    }
    setStatus(outcome);
}

} // namespace hl::engine
