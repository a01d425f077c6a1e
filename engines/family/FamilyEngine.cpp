/*
 * Carries out the queries, maintenance runs and print jobs of one engine type, whose traits choose
 * commands, status rules and job sender. Most queries make a short-lived transport of their own.
 * Runs and jobs first claim a single work slot, so one of them at a time owns the transport m_vko
 * points to. A run has its own thread: startRun sets the shared state, runBody sends the command
 * and watches the printer, and the application polls until the thread has ended. A job is sent on
 * the caller's thread, where printDataCancel can reach it from another.
 */
#include "FamilyEngine.h"

#include "PrinterListGlue.h"
#include "engines/common/VKOCmdTL01.h"

#include <csignal>
#include <cstring>
#include <vector>

namespace hl::engine {

namespace {

// 53999 / 60 is 899.98 seconds. The loop tests for more than this, so 54000 ticks, a full fifteen
// minutes, is the first count that times out.
constexpr uint32_t kNozzleCheckTimeLimit = 53999; // ticks: just under fifteen minutes
constexpr uint32_t kD4ResetPause = 30;            // ticks
constexpr uint8_t kSerialBuffer = 11;             // up to ten characters and the terminator
constexpr uint8_t kBodyInformationBytes = 4;
constexpr uint8_t kPaperWidthDetectionBit = 0x08;
constexpr uint16_t kMediaIdUnknown = 65535;
constexpr uint8_t kMediaKindUnknown = 2;

// unique_ptr calls its deleter only for a non-null pointer, so a file that did not open needs no
// test here.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

File OpenJobFile(const std::string& path) {
    return File(std::fopen(path.c_str(), "rb"));
}

// Printer errors a maintenance run waits out.
bool IsToleratedRunError(int32_t e) {
    switch (e) {
    case 9:
    case 21:
    case 23:
    case 24:
    case 26:
    case 32:
        return true;
    default:
        return false;
    }
}

// Ready and error are settled first, then the other states by number. Status 13 is Busy under the
// TL02 rules and Other under the base rules.
StateClass ClassifyState(int32_t s, CStatusReply& reply, StatusRules rules) {
    if (s == kPrinterStatusReady) {
        return StateClass::Ready;
    }
    if (s == kPrinterStatusError) {
        // Starts at 0 so that the comparisons below have a defined value even if the call sets
        // none.
        int32_t e = 0;
        reply.GetPrinterErrStatus(e);
        if (e == kErrorPaperOut) {
            return StateClass::PaperOut;
        }
        return e == 1 || e == 7 ? StateClass::Busy : StateClass::Other;
    }
    switch (s) {
    case 2:
    case 3:
    case 6:
    case 7:
    case 11:
    case 12:
        return StateClass::Busy;
    case 13:
    case 15:
        return rules == StatusRules::TL02 ? StateClass::Busy : StateClass::Other;
    default:
        return StateClass::Other;
    }
}

// What sets the wait loops of the runs apart.
struct WaitLoopSpec {
    // The status that means "go on waiting"; checkErrorStatus answers it when the printer reports
    // no error.
    RunStatus running;
    RunStatus finished;
    bool nozzleStyle;      // ready three times in a row after busy; tolerated errors may finish
    bool tl02Read;         // read through the TL02 status
    bool waitingIsWorking; // status waiting (3) counts as work in progress
    int32_t workingStatus; // the status that shows the work in progress
};

} // namespace

FamilyEngine::FamilyEngine(const EngineTraits& traits, Services services)
    : m_traits(traits), m_services(std::move(services)) {}

FamilyEngine::~FamilyEngine() {
    // A run still going is asked to stop and waited for: it uses this object.
    m_run.stop();
    // Comes after the stop request, so the run wakes from its pause and then finds that it may not
    // go on. Without it the join would sit out the pause.
    m_run.pause.stop();
    // An ended thread is still joinable until joined, and destroying a joinable std::thread
    // terminates the program.
    if (m_runThread.joinable()) {
        m_runThread.join();
    }
}

void FamilyEngine::setPieceObserver(std::function<void(size_t)> observer) {
    // Stored without a lock and read by sendJob when streaming begins, so set it while no job is
    // being started.
    m_pieceObserver = std::move(observer);
}

// The class made here decides which downcasts are valid later, so the kind must match the commands
// the caller means to send.
std::unique_ptr<CVKOCommand> FamilyEngine::makeTransport(TransportKind kind, const Data& address,
                                                         const std::string& port, uint16_t rcode,
                                                         uint16_t jobHistory) const {
    std::unique_ptr<CVKOCommand> t;
    switch (kind) {
    case TransportKind::Base:
        t = MakeEngineTransport<CVKOCommand>(locations(), address, port, rcode, jobHistory);
        break;
    case TransportKind::TL02:
        t = MakeEngineTransport<CVKOCmdTL02>(locations(), address, port, rcode, jobHistory);
        break;
    case TransportKind::TL05:
        t = MakeEngineTransport<CVKOCmdTL05>(locations(), address, port, rcode, jobHistory);
        break;
    case TransportKind::TL06:
        t = MakeEngineTransport<CVKOCmdTL06>(locations(), address, port, rcode, jobHistory);
        break;
    case TransportKind::TL01:
        t = MakeEngineTransport<CVKOCmdTL01>(locations(), address, port, rcode, jobHistory);
        break;
    }
    if (t) {
        // The handler is what turns a print-end flag into a stop and notes a cancel at the panel,
        // so it is set before the transport is handed out.
        t->SetErrorHandler(EngineErrorHandler);
    }
    return t;
}

bool FamilyEngine::claim(Work work) {
    // A local, because a failed exchange writes the current work into it. The exchange succeeds
    // only from None, so a second run or job is refused rather than queued.
    Work expected = Work::None;
    return m_work.compare_exchange_strong(expected, work);
}

void FamilyEngine::release() {
    // Must be the last step of a run or job: from here another thread may claim the slot and reuse
    // the shared state.
    m_work.store(Work::None);
}

void FamilyEngine::keep(CVKOCommand* transport, std::unique_ptr<CVKOCommand> owned) {
    // Declared outside the locked block, so the old transport is destroyed after the mutex is free
    // and a slow close does not hold up printDataCancel.
    std::unique_ptr<CVKOCommand> old;
    {
        std::lock_guard lock(m_vkoMutex);
        old = std::move(m_kept);
        m_kept = std::move(owned);
        // Changed under the same lock as the owner, so no other thread finds the pointer aimed at
        // the replaced transport.
        m_vko = transport;
    }
}

// ---------------------------------------------------------------- printer list

void FamilyEngine::getPrinterList(Array& printers, const Array& supportedModels,
                                  const std::string* queueName, const Value* paperPathDictionary) {
    try {
        Array models = supportedModels;
        // The second listing runs only for this one answer; any other result of the first is
        // final, even an empty list.
        if (GetPrinterListByDsq(locations(), printers, models, queueName, paperPathDictionary,
                                m_limitationFlg.load()) == kDsqListFallBack) {
            GetPrinterListByOpenAPI(locations(), printers, models, paperPathDictionary);
        }
    } catch (...) {
        // Entries appended before the failure stay listed.
    }
}

std::optional<std::string> FamilyEngine::getPrinterModelName(const std::string& queueName) {
    try {
        return GetPrinterModelNameByDsq(locations(), queueName);
    } catch (...) {
        // An exception reads the same to the caller as a queue without a known model.
        return std::nullopt;
    }
}

// ---------------------------------------------------------------- per-printer operations

int32_t FamilyEngine::initVKO(const Data& address, const std::string& port, uint16_t rcode) {
    // No run is started; the claim only keeps the kept transport from being replaced while it may
    // be in use.
    if (!claim(Work::Run)) {
        return kAppGeneral; // a run or a job uses the kept transport
    }
    auto transport = makeTransport(TransportKind::Base, address, port, rcode, 0);
    EngineCode r = transport ? transport->Open() : kVKOGeneral;
    if (r != kVKOSuccess) {
        // A failed open also drops the transport kept from an earlier call.
        keep(nullptr, nullptr);
        release();
        return kAppGeneral;
    }
    // Taken before the move: arguments have no fixed order of evaluation, so get() inside the call
    // could see an emptied pointer.
    CVKOCommand* raw = transport.get();
    // The transport stays open and kept until a run, a job or another initVKO replaces it.
    keep(raw, std::move(transport));
    release();
    return kAppSuccess;
}

// The cast below is unchecked, so the transport must really be of the TL02 class. The connection
// is opened and closed within each read, which lets the callers retry the whole exchange.
EngineCode FamilyEngine::statusTL02(CVKOCommand& transport, CStatusReplyTL02& reply) {
    if (const EngineCode r = transport.Open(); r != kVKOSuccess) {
        return r;
    }
    const EngineCode r = static_cast<CVKOCmdTL02&>(transport).GetStatusTL02(reply);
    transport.Close();
    return r;
}

template <class Reply, class Use>
int32_t FamilyEngine::withStatus(const Data& address, const std::string& port, uint16_t rcode,
                                 bool tl02, Use&& use) {
    // The TL02 read is compiled only for reply types that can hold its result; for a plain
    // CStatusReply the tl02 flag has no effect and the base read is used.
    if constexpr (std::is_base_of_v<CStatusReplyTL02, Reply>) {
        if (tl02) {
            return WithTransport<CVKOCmdTL02>(
                locations(), address, port, rcode, [&](CVKOCommand& t) {
                    Reply reply;
                    const EngineCode r =
                        ReadWithRetries(clock(), [&] { return statusTL02(t, reply); });
                    // use() runs only on a reply that was read, so the caller's output stays as it
                    // was when all three reads fail.
                    return r == kVKOSuccess ? use(reply) : r;
                });
        }
    }
    return WithStatusReply<CVKOCommand, Reply>(m_services, address, port, rcode, use);
}

int32_t FamilyEngine::isEqualDeviceID(const Data& address, const std::string& port, uint16_t rcode,
                                      const std::string& driverName) {
    return WithTransport<CVKOCommand>(locations(), address, port, rcode, [&](CVKOCommand& t) {
        std::string model;
        if (const EngineCode r = DeviceIDRetry(&t, model, clock()); r != kVKOSuccess) {
            return r;
        }
        // The comparison is exact and case-sensitive. A mismatch is a result of its own, apart
        // from the code of a printer that could not be read.
        return DeviceModelCompareName(model) == driverName ? kVKOSuccess : kEngineWrongModel;
    });
}

int32_t FamilyEngine::getSerial(const Data& address, const std::string& port, uint16_t rcode,
                                std::string& serialNo) {
    return withStatus<CStatusReply>(address, port, rcode, false, [&](CStatusReply& reply) {
        char serial[kSerialBuffer] = {};
        reply.GetSerialNo(serial, sizeof(serial)); // none or too long: an empty serial number
        serialNo = serial;
        // Success even for an empty serial number: the status itself was read.
        return kVKOSuccess;
    });
}

int32_t FamilyEngine::getInkSet(const Data& address, const std::string& port, uint16_t rcode,
                                uint16_t& inkSet) {
    // Answered without contacting the printer, so this succeeds even when the printer is off.
    if (m_traits.fixedPhotoBlack) {
        inkSet = 1;
        return kAppSuccess;
    }
    return withStatus<CStatusReplyTL02>(
        address, port, rcode, m_traits.tl02Commands, [&](CStatusReplyTL02& reply) {
            // The qualified name forces the base version of the call, since the object is of the
            // TL02 type even when only the base status was read into it.
            inkSet = m_traits.tl02Commands ? reply.IsInkPhoto() : reply.CStatusReply::IsInkPhoto();
            return kVKOSuccess;
        });
}

int32_t FamilyEngine::getStatusReady(const Data& address, const std::string& port, uint16_t rcode,
                                     uint16_t& ready) {
    return withStatus<CStatusReply>(address, port, rcode, false, [&](CStatusReply& reply) {
        // Folds any non-zero answer to 1.
        ready = reply.IsStatusReady() != 0 ? 1 : 0;
        return kVKOSuccess;
    });
}

int32_t FamilyEngine::getPrinterStatus(const Data& address, const std::string& port, uint16_t rcode,
                                       int32_t& pStatus) {
    // The status rules choose the read here, not tl02Commands: TL03 has the TL02 commands but base
    // rules, so its state is read and classed the base way.
    const bool tl02 = m_traits.statusRules == StatusRules::TL02;
    return withStatus<CStatusReplyTL02>(address, port, rcode, tl02, [&](CStatusReplyTL02& reply) {
        int32_t s = reply.GetPrinterStatus();
        if (tl02 && s >= 16) {
            s = kPrinterStatusUnknown; // only values below 16 are classified
        }
        pStatus = ConvertStatusCode(kFamilyCodes, ClassifyState(s, reply, m_traits.statusRules));
        return kVKOSuccess;
    });
}

int32_t FamilyEngine::getPlatenGap(const Data& address, const std::string& port, uint16_t rcode,
                                   int32_t& pg) {
    return WithTransport<CVKOCommand>(locations(), address, port, rcode, [&](CVKOCommand& t) {
        // The value is written as soon as an attempt reads it, so pg can change although the busy
        // wait that follows makes the result an error.
        return SettingValue(t, clock(), pg,
                            [](CVKOCommand& open, int32_t& v) { return open.GetPlatenGap(v); });
    });
}

int32_t FamilyEngine::getUserPaperSetting(const Data& address, const std::string& port,
                                          uint16_t rcode, int32_t& up) {
    return WithTransport<CVKOCommand>(locations(), address, port, rcode, [&](CVKOCommand& t) {
        return SettingValue(t, clock(), up, [](CVKOCommand& open, int32_t& v) {
            return open.GetUserPaperSetting(v);
        });
    });
}

// Has a loop of its own instead of SettingQuery: the query follows the open at once, the pause
// comes after a failed query, and no busy wait follows a good one.
int32_t FamilyEngine::getAutoCut(const Data& address, const std::string& port, uint16_t rcode,
                                 uint16_t& autoCut, uint16_t checkStatus) {
    return WithTransport<CVKOCommand>(locations(), address, port, rcode, [&](CVKOCommand& t) {
        if (checkStatus == 1) {
            CStatusReply reply;
            if (const EngineCode r = StatusRetry(&t, reply, clock()); r != kVKOSuccess) {
                return r;
            }
            // Only one look at the state is taken; a printer that is not ready is reported, not
            // waited for.
            if (reply.IsStatusReady() == 0) {
                return kVKONotReady;
            }
        }
        EngineCode r = kVKOGeneral;
        for (int attempt = 0; attempt < kSettingAttempts; ++attempt) {
            r = t.Open();
            if (r != kVKOSuccess) {
                // Skips the pause at the end of the loop, so failed opens follow one another at
                // once.
                continue;
            }
            uint16_t v = 0;
            r = t.GetAutoCut(v);
            t.Close();
            if (r == kVKOSuccess) {
                // Written only for a good read; after fifteen failures the caller's value is
                // unchanged.
                autoCut = v;
                break;
            }
            WaitTime(clock(), kRetryPause);
        }
        return r;
    });
}

int32_t FamilyEngine::getCheckInkAndMaint(const Data& address, const std::string& port,
                                          uint16_t rcode, uint8_t inkPer, uint8_t maintPer,
                                          uint16_t& inkNg, uint16_t& maintNg, uint8_t type) {
    switch (m_traits.inkCheck) {
    // The base check looks at all inks as the status call reports them and ignores the type
    // argument.
    case InkCheck::Base:
        return withStatus<CStatusReply>(address, port, rcode, false, [&](CStatusReply& reply) {
            inkNg = reply.IsInkLow(inkPer) != 0 ? 1 : 0;
            maintNg = reply.IsMaintTankWarn(maintPer) != 0 ? 1 : 0;
            return kVKOSuccess;
        });
    case InkCheck::TL02:
    case InkCheck::TL06:
        break;
    }
    m_inkLow = inkPer;
    // The ink kind of the change type: the black ink that is not in use is left out.
    const uint8_t kind = type == 0 ? kInkPhotoBlack : type == 1 ? kInkMatteBlack : 0;
    // One check serves both reply types below, since the TL06 reply can be passed as a TL02 one.
    auto check = [&](CStatusReplyTL02& reply) {
        inkNg = reply.IsInkSetInkLow(inkPer, kind) != 0 ? 1 : 0;
        maintNg = reply.IsMaintTankWarn(maintPer) != 0 ? 1 : 0;
        return kVKOSuccess;
    };
    // Only the reply type differs: withStatus makes a TL02 transport in both cases.
    if (m_traits.inkCheck == InkCheck::TL06) {
        return withStatus<CStatusReplyTL06>(address, port, rcode, true, check);
    }
    return withStatus<CStatusReplyTL02>(address, port, rcode, true, check);
}

int32_t FamilyEngine::getPaperPath(const Data& address, const std::string& port, uint16_t rcode,
                                   uint16_t& paperPath) {
    return withStatus<CStatusReply>(address, port, rcode, false, [&](CStatusReply& reply) {
        // A zero from the reply means it holds no paper path; that becomes an error although the
        // status was read.
        return reply.GetPaperPath(paperPath) != 0 ? kVKOSuccess : kVKOGeneral;
    });
}

int32_t FamilyEngine::getPaperWidth(const Data& address, const std::string& port, uint16_t rcode,
                                    double& paperWidth) {
    return withStatus<CStatusReply>(address, port, rcode, false, [&](CStatusReply& reply) {
        return reply.GetPaperWidth(paperWidth) != 0 ? kVKOSuccess : kVKOGeneral;
    });
}

int32_t FamilyEngine::getMediaID(const Data& address, const std::string& port, uint16_t rcode,
                                 uint16_t& mediaID) {
    return withStatus<CStatusReply>(address, port, rcode, false, [&](CStatusReply& reply) {
        uint8_t kind = 0;
        uint16_t id = 0;
        if (reply.GetMediaID(kind, id) == 0) {
            return kVKOGeneral;
        }
        // An unknown kind overrides the number: kind 2 with id 12 gives 65535, while another kind
        // with id 12 gives 12.
        mediaID = kind == kMediaKindUnknown ? kMediaIdUnknown : id;
        return kVKOSuccess;
    });
}

// Takes three settings from one status read, so they belong to the same moment and cost one
// exchange.
int32_t FamilyEngine::getPrinterSetting(const Data& address, const std::string& port,
                                        uint16_t rcode, uint16_t& paperPath, uint16_t& inkSet,
                                        uint16_t& mediaID) {
    const bool tl02 = m_traits.tl02Commands;
    return withStatus<CStatusReplyTL02>(address, port, rcode, tl02, [&](CStatusReplyTL02& reply) {
        reply.GetPaperPath(paperPath);
        inkSet = tl02 ? reply.IsInkPhoto() : reply.CStatusReply::IsInkPhoto();
        uint8_t kind = 0;
        uint16_t id = 0;
        if (reply.GetMediaID(kind, id) == 0) {
            // Unlike getMediaID, a reply without a media ID is no error here: the ID becomes 0 and
            // the other settings are still delivered.
            mediaID = 0;
        } else {
            mediaID = kind == kMediaKindUnknown ? kMediaIdUnknown : id;
        }
        return kVKOSuccess;
    });
}

int32_t FamilyEngine::getColorID(const Data& address, const std::string& port, uint16_t rcode,
                                 uint8_t* pbyColorID, uint8_t ucSize, uint16_t bAddDataHeader) {
    return withStatus<CStatusReply>(address, port, rcode, false, [&](CStatusReply& reply) {
        // The reply writes into the caller's buffer, which must have room for ucSize bytes.
        return reply.GetColorID(pbyColorID, ucSize, bAddDataHeader) != 0 ? kVKOSuccess
                                                                         : kVKOGeneral;
    });
}

int32_t FamilyEngine::getPrinterBodyInformation2(const Data& address, const std::string& port,
                                                 uint16_t rcode, uint8_t* bodyInfo, uint8_t size) {
    return withStatus<CStatusReply>(address, port, rcode, false, [&](CStatusReply& reply) {
        return reply.GetPrinterBodyInformation2(bodyInfo, size) != 0 ? kVKOSuccess : kVKOGeneral;
    });
}

int32_t FamilyEngine::isPaperWidthDetection(const Data& address, const std::string& port,
                                            uint16_t rcode, uint16_t& pwDetection) {
    uint8_t body[kBodyInformationBytes] = {};
    const int32_t r = getPrinterBodyInformation2(address, port, rcode, body, sizeof(body));
    if (r == kAppSuccess) {
        // Bit 3 of the first byte: 0x0A gives 1 and 0x07 gives 0. After a failed read pwDetection
        // is left unchanged.
        pwDetection = (body[0] & kPaperWidthDetectionBit) != 0 ? 1 : 0;
    }
    return r;
}

int32_t FamilyEngine::returnACCELFromSleep(const Data& address, const std::string& port,
                                           uint16_t rcode, uint16_t checkStatus) {
    // An engine without the wake command reports success, so callers need not ask for the type
    // first.
    if (!m_traits.wakeFromSleep) {
        return kAppSuccess;
    }
    // Made with its concrete type rather than through makeTransport, because ReturnACCEL is called
    // on it directly.
    auto t =
        MakeEngineTransport<CVKOCmdTL05>(locations(), address, port, rcode, m_jobHistory.load());
    if (!t) {
        return ConvertErrCode(kVKOGeneral);
    }
    if (checkStatus == 1) {
        CStatusReply reply;
        if (const EngineCode r = StatusRetry(t.get(), reply, clock()); r != kVKOSuccess) {
            return ConvertErrCode(r);
        }
        if (reply.IsStatusReady() == 0) {
            return ConvertErrCode(kVKONotReady);
        }
    }
    // One attempt only: neither a failed open nor a failed command is repeated.
    EngineCode r = t->Open();
    if (r == kVKOSuccess) {
        r = t->ReturnACCEL(0);
        t->Close();
    }
    return ConvertErrCode(r);
}

// ---------------------------------------------------------------- runs

int32_t FamilyEngine::autoCleaning(const Data& address, const std::string& port, uint16_t rcode) {
    // Answers once the thread has started; the outcome comes from polling getStatusAutoCleaning.
    return startRun(RunKind::NozzleCheck, address, port, rcode, 0);
}

int32_t FamilyEngine::headCleaning(const Data& address, const std::string& port, uint16_t rcode) {
    return startRun(RunKind::HeadCleaning, address, port, rcode, 0);
}

int32_t FamilyEngine::bkInkChangeCleaning(const Data& address, const std::string& port,
                                          uint16_t rcode, uint8_t type) {
    // Engines without this command answer success and start nothing, so a poll afterwards shows
    // the state of an earlier run.
    if (!m_traits.tl02Commands) {
        return kAppSuccess;
    }
    return startRun(RunKind::BkInkChange, address, port, rcode, BkInkChangeArgument(type));
}

// Sets up everything the run's thread and the polls read, then starts the thread. Every failure
// after the claim has to release the work slot, or no later run or job could start.
int32_t FamilyEngine::startRun(RunKind kind, const Data& address, const std::string& port,
                               uint16_t rcode, uint8_t cleaningType) {
    if (!claim(Work::Run)) {
        return kAppGeneral; // one run or job at a time
    }
    // Needed before the assignment further down: assigning to a std::thread that is still joinable
    // terminates the program.
    if (m_runThread.joinable()) {
        m_runThread.join(); // the previous run's thread has ended (it released the work)
    }
    TransportKind transportKind = TransportKind::Base;
    if (kind == RunKind::HeadCleaning) {
        transportKind = m_traits.headCleaningTransport;
    } else if (kind == RunKind::BkInkChange) {
        transportKind = TransportKind::TL02;
    }
    // The black-ink change is sent without the job-history flag; the other runs take the engine's
    // setting.
    const uint16_t history = kind == RunKind::BkInkChange ? 0 : m_jobHistory.load();
    auto transport = makeTransport(transportKind, address, port, rcode, history);
    // Drops a transport that initVKO left open, before the run opens its own connection to the
    // printer.
    keep(nullptr, nullptr);
    if (!transport) {
        release();
        return ConvertErrCode(kVKOGeneral);
    }
    // Only the class of the run being started is reset, so the last result of the other kind
    // stays.
    if (kind == RunKind::NozzleCheck) {
        m_nozzleSts = NozzleClass::Running;
    } else {
        m_headCLSts = HeadCleaningClass::Running;
    }
    {
        // Filled in before the thread exists, so a poll right after the start finds a running
        // status and a live thread, never the previous run's end.
        std::lock_guard lock(m_run.mutex);
        m_run.cleaningType = cleaningType;
        m_run.status = kind == RunKind::NozzleCheck ? RunStatus::NozzleCheckRunning
                                                    : RunStatus::CleaningRunning;
        m_run.continuation = true;
        m_run.threadStart = true;
        m_run.transport = std::move(transport);
    }
    // A stop left from an earlier cancel would make each pause of the new run return at once.
    m_run.pause.reset();
    {
        std::lock_guard lock(m_vkoMutex);
        m_vko = m_run.transport.get();
    }
    try {
        m_runThread = std::thread(&FamilyEngine::runBody, this, kind);
    } catch (...) {
        {
            // The pointer goes first, because abandon() below frees the transport it aims at.
            std::lock_guard lock(m_vkoMutex);
            m_vko = nullptr;
        }
        m_run.abandon();
        release();
        return ConvertErrCode(kVKOGeneral);
    }
    m_inkLow = 0;
    return kAppSuccess;
}

// Sends the command on a connection of its own and closes it again: each later status read opens
// the transport itself.
EngineCode FamilyEngine::runCommand(RunKind kind, CVKOCommand& transport) {
    if (const EngineCode r = transport.Open(); r != kVKOSuccess) {
        return r;
    }
    EngineCode r = kVKOGeneral;
    switch (kind) {
    case RunKind::NozzleCheck:
        r = transport.AutoCleaning(1, m_traits.nozzleCheckPrint ? 1 : 0, 0, 0);
        break;
    case RunKind::HeadCleaning:
        // Read without the lock: startRun writes it before the thread starts and claims the slot
        // against any other run.
        r = transport.HeadCleaning(0, m_run.cleaningType);
        break;
    case RunKind::BkInkChange:
        // The cast holds because startRun makes a TL02 transport for this kind of run.
        r = static_cast<CVKOCmdTL02&>(transport).BkInkChange(0, m_run.cleaningType, 0, nullptr);
        break;
    }
    transport.Close();
    return r;
}

// The body of the run's thread. Its end has a fixed order: set the final status, clear m_vko, free
// the transport and mark the thread ended, then release the work slot.
void FamilyEngine::runBody(RunKind kind) {
    const RunStatus running =
        kind == RunKind::NozzleCheck ? RunStatus::NozzleCheckRunning : RunStatus::CleaningRunning;
    const RunStatus finished =
        kind == RunKind::NozzleCheck ? RunStatus::NozzleCheckDone : RunStatus::CleaningDone;
    CVKOCommand* transport = m_run.transport.get();
    try {
        if (transport == nullptr) {
            setStatus(RunStatus::Failed);
        } else if (const EngineCode r = runCommand(kind, *transport); r != kVKOSuccess) {
            // The internal code itself becomes the status, and the polls then class it as an ended
            // run.
            setStatus(RunStatusOf(r));
        } else {
            const RunStatus result = waitLoop(kind);
            if (result == finished) {
                setStatus(finished);
            } else {
                // A failed run never looks like a running one.
                setStatus(result == running ? RunStatus::Failed : result);
            }
        }
    } catch (...) {
        // An exception that left the thread function would terminate the program.
        setStatus(RunStatus::Failed);
    }
    {
        // Cleared before finish() destroys the transport, so no one can reach it through m_vko
        // afterwards.
        std::lock_guard lock(m_vkoMutex);
        m_vko = nullptr;
    }
    m_run.finish();
    // Comes last because startRun, once it has the slot, joins this thread and overwrites the
    // run's state.
    release();
}

// Pauses before every read, the first included, and so also sets the pace of waitLoop: at least
// about a second passes between two readings.
EngineCode FamilyEngine::readRunStatus(RunKind kind, CStatusReply& reply) {
    CVKOCommand* t = m_run.transport.get();
    if (t == nullptr) {
        return kVKOGeneral;
    }
    EngineCode r = kVKOGeneral;
    for (int attempt = 0; attempt < kStatusAttempts; ++attempt) {
        // Lasts 60 + 1 = 61 ticks, or less when a cancel stops the pause. Retries after a stop
        // then follow without waiting.
        m_run.pause.wait(clock(), TicksDuration(kRetryPause + 1));
        if (kind == RunKind::BkInkChange) {
            // Valid because waitLoop passes a TL02 reply for every kind of run.
            r = statusTL02(*t, static_cast<CStatusReplyTL02&>(reply));
        } else {
            r = ReadStatusOnce(*t, reply);
        }
        if (r == kVKOSuccess) {
            break;
        }
    }
    return r;
}

// Publishes the status as well as returning it, so a poll sees a paper-out while the run waits.
// Without a printer error it sets the fallback again, which clears an earlier paper-out.
RunStatus FamilyEngine::checkErrorStatus(CStatusReply& reply, RunStatus fallback) {
    RunStatus s = fallback;
    if (reply.GetPrinterStatus() == kPrinterStatusError) {
        int32_t e = 0;
        reply.GetPrinterErrStatus(e);
        s = IsToleratedRunError(e) ? RunStatus::ToleratedError
            : e == kErrorPaperOut  ? RunStatus::PaperOut
                                   : RunStatus::Failed;
    }
    setStatus(s);
    return s;
}

// Polls the printer until the work is done, cancelled, failed or out of time. Completion is
// inferred: work must have been seen first, then three ready readings. In a nozzle check, ready,
// busy, ready, ready, ready finishes at the fifth reading, as the first ready came before any
// work.
RunStatus FamilyEngine::waitLoop(RunKind kind) {
    WaitLoopSpec spec{};
    switch (kind) {
    case RunKind::NozzleCheck:
        spec = {RunStatus::NozzleCheckRunning, RunStatus::NozzleCheckDone, true, false, false, 0};
        break;
    case RunKind::HeadCleaning:
        spec = {RunStatus::CleaningRunning, RunStatus::CleaningDone, false, false,
                m_traits.tl02Commands,      kPrinterStatusCleaning};
        break;
    case RunKind::BkInkChange:
        spec = {RunStatus::CleaningRunning, RunStatus::CleaningDone, false, true, false,
                kPrinterStatusBkInkChange};
        break;
    }
    // Tested once: during the loop only this thread frees the transport, and it does so after the
    // loop.
    if (m_run.transport == nullptr) {
        return RunStatus::Failed;
    }
    // The limit counts from here for all kinds of run, and time spent waiting for paper is part of
    // it.
    const uint64_t start = clock().ticks();
    bool busySeen = false;
    uint16_t readyCount = 0;
    RunStatus result = spec.running;
    for (;;) {
        CStatusReplyTL02 reply;
        if (const EngineCode r = readRunStatus(kind, reply); r != kVKOSuccess) {
            // The read has already been tried three times, so a lost connection ends the run with
            // that code.
            result = RunStatusOf(r);
            setStatus(result);
            break;
        }
        const RunStatus s = checkErrorStatus(reply, spec.running);
        const bool ready = reply.IsStatusReady() != 0;
        // Tested right after the paused read, so a cancel takes effect before the reading is
        // judged.
        if (!continuation()) {
            result = RunStatus::Cancelled;
            break;
        }
        if (s == spec.running) {
            if (spec.nozzleStyle) {
                if (!ready) {
                    busySeen = true;
                    // A busy reading between ready ones starts the count again; a short ready
                    // moment between two steps does not end the check.
                    readyCount = 0;
                } else if (busySeen && ++readyCount >= 3) {
                    result = spec.finished;
                    break;
                }
            } else {
                const int32_t st = reply.GetPrinterStatus();
                const bool working = st == spec.workingStatus ||
                                     (spec.waitingIsWorking && st == kPrinterStatusWaiting);
                if (working) {
                    busySeen = true;
                } else if (!busySeen) {
                    // Ready readings before any work do not count: the printer may not have begun
                    // the command yet.
                    readyCount = 0;
                } else if (ready && ++readyCount >= 3) {
                    result = spec.finished;
                    break;
                }
            }
        } else if (s == RunStatus::PaperOut || s == RunStatus::ToleratedError) {
            // A cleaning run simply keeps waiting here, and a nozzle check does so too until it
            // has seen the printer busy.
            if (spec.nozzleStyle && busySeen) {
                // Two ready readings after the work are enough when an error follows: the check
                // itself was over before the paper ran out.
                if (readyCount >= 2) {
                    result = spec.finished;
                    break;
                }
                readyCount = 0;
            }
        } else {
            // What is left is Failed, for an error that is neither paper-out nor tolerated.
            result = s;
            break;
        }
        if (clock().ticks() - start > kNozzleCheckTimeLimit) {
            result = RunStatus::Timeout;
            break;
        }
    }
    // Tested again because a cancel can arrive after the test in the loop; it then wins over a
    // finished or failed result.
    if (!continuation()) {
        result = RunStatus::Cancelled;
    }
    setStatus(result);
    return result;
}

int32_t FamilyEngine::getStatusAutoCleaning() {
    const RunStatus s = status();
    switch (s) {
    case RunStatus::None:
    case RunStatus::NozzlesOk:
    case RunStatus::NozzleCheckRunning:
    case RunStatus::CleaningRunning:
    case RunStatus::PaperOut:
    case RunStatus::ToleratedError:
        return ConvertANCStatusCode(kFamilyCodes, NozzleClass::Running);
    default:
        // Stored even while the thread still lives; the test below decides whether it is shown
        // yet.
        m_nozzleSts = NozzleClassOfEndedRun(s);
        break;
    }
    // The result is held back until finish() has freed the transport and marked the thread ended.
    if (threadAlive()) {
        return ConvertANCStatusCode(kFamilyCodes, NozzleClass::Running);
    }
    return ConvertANCStatusCode(kFamilyCodes, m_nozzleSts);
}

int32_t FamilyEngine::getStatusHeadCleaning() {
    // A paper-out or tolerated error is waited out by the run: still running.
    const RunStatus s = status();
    // The class kept in m_headCLSts serves head cleaning and the black-ink change alike, as both
    // end in the same statuses.
    return HeadCleaningAnswer(s, threadAlive(), true, m_headCLSts);
}

// Only asks for the stop and returns at once; the thread sets Cancelled later, so the application
// keeps polling. The permission to go on is withdrawn before the pause is broken, so the woken
// loop finds it gone.
int32_t FamilyEngine::autoCleaningCancel(uint16_t* endProc) {
    m_run.stop();
    m_run.pause.stop();
    if (endProc != nullptr) {
        *endProc = 0;
    }
    return kAppSuccess;
}

int32_t FamilyEngine::headCleaningCancel() {
    // Both kinds share the one run state, so this stops whichever run is active.
    return autoCleaningCancel(nullptr);
}

// ---------------------------------------------------------------- jobs

bool FamilyEngine::cancelFlag() const {
    std::lock_guard lock(m_cancelMutex);
    return m_cancelFlag;
}

void FamilyEngine::setCancelFlag(bool on) {
    std::lock_guard lock(m_cancelMutex);
    m_cancelFlag = on;
}

// Clears a cancel left from an earlier job. Call it before printData: StreamJob tests the flag
// before the first piece and would end the new job at once.
int32_t FamilyEngine::printDataPrepare() {
    setCancelFlag(false);
    return kAppSuccess;
}

int32_t FamilyEngine::printDataCancel() {
    // Stops the stream between two pieces; the print-end flag below is for a call already inside
    // the transport, whose errors are then answered as a stop.
    setCancelFlag(true);
    // Holding the lock keeps sendJob from clearing the pointer and freeing the transport during
    // the call below.
    std::lock_guard lock(m_vkoMutex);
    // A maintenance run's transport is left alone; those are stopped by their own cancel methods.
    if (m_vko != nullptr && m_work.load() == Work::Job) {
        m_vko->SetPrintEndFlag(1);
    }
    return kAppSuccess;
}

std::string FamilyEngine::getJobName(std::span<const uint8_t> bytes) {
    // Only the header's records are read: image data holds the two letters "JH" by chance.
    return FindJobNameRecord(bytes).value_or(ApplicationJobName());
}

// Returns only when the job is over. Exceptions from sendJob are turned into a code so that the
// slot is released on that path too.
int32_t FamilyEngine::printData(const Data& address, const std::string& port, uint16_t rcode,
                                const std::string& path) {
    if (!claim(Work::Job)) {
        return kAppGeneral; // a run or another job uses the kept transport
    }
    EngineCode r = kVKOGeneral;
    try {
        r = sendJob(address, port, rcode, path);
    } catch (...) {
        r = kVKOGeneral;
    }
    release();
    return ConvertErrCode(r);
}

EngineCode FamilyEngine::sendJob(const Data& address, const std::string& port, uint16_t rcode,
                                 const std::string& path) {
    // Writing to a connection the printer has closed then fails with an error instead of killing
    // the process. The setting holds for the whole process and stays after the job.
    std::signal(SIGPIPE, SIG_IGN);
    const JobSender sender = m_traits.jobSender;
    // The base sender takes its transport from the head-cleaning trait, which for TL00 is the base
    // class.
    const TransportKind kind = sender == JobSender::TL06   ? TransportKind::TL06
                               : sender == JobSender::TL02 ? TransportKind::TL02
                                                           : m_traits.headCleaningTransport;
    keep(nullptr, nullptr);
    File file = OpenJobFile(path);

    std::optional<std::string> jobName;
    if (sender == JobSender::TL06) {
        if (!file) {
            return kVKOGeneral;
        }
        // The name is looked for in the first piece only, at most 1 MiB, before a transport is
        // made.
        std::vector<uint8_t> head(kJobPiece);
        const size_t n = std::fread(head.data(), 1, head.size(), file.get());
        head.resize(n);
        jobName = getJobName(head);
        // Goes back to the start so that the bytes read for the name are sent as well.
        if (jobName->empty() || std::fseek(file.get(), 0, SEEK_SET) != 0) {
            return kVKOGeneral;
        }
    } else if (sender == JobSender::TL02) {
        jobName = ApplicationJobName();
    }

    std::unique_ptr<CVKOCommand> transport = makeTransport(kind, address, port, rcode, 0);
    if (!transport) {
        return kVKOGeneral;
    }
    {
        std::lock_guard lock(m_vkoMutex);
        // From here on printDataCancel can reach the job's transport.
        m_vko = transport.get();
    }
    EngineCode r = kVKOSuccess;
    bool statusThread = false;
    // Only the base sender opens the transport itself; the others go through PrepareJobCancel with
    // the job name.
    if (sender == JobSender::Base) {
        r = transport->Open();
    }
    if (r == kVKOSuccess) {
        VKOCreateLock(transport->lockSlot());
        if (sender != JobSender::Base) {
            r = transport->PrepareJobCancel(&*jobName);
        }
    }
    if (r == kVKOSuccess) {
        // Remembered separately, since r can still turn into a failure while the thread is running
        // and has to be stopped.
        r = transport->StartPrinterStatusThread();
        statusThread = r == kVKOSuccess;
    }
    // For the base and TL02 senders a missing file shows only here, so a printer that cannot be
    // reached is reported first.
    if (r == kVKOSuccess && !file) {
        r = kVKOGeneral;
    }
    if (r == kVKOSuccess) {
        std::rewind(file.get());
        JobStreamHooks hooks;
        hooks.appCancelled = [this] { return cancelFlag(); };
        hooks.onPiece = m_pieceObserver;
        // The family's rows leave appCancelFirst false, so after a failed write a cancel at the
        // printer wins over the application's.
        hooks.printerCancelFirst = !m_traits.appCancelFirst;
        r = StreamJob(*transport, file.get(), hooks);
        // Applies to any failure, a cancel at the panel included; the base sender has no job name
        // and skips it.
        if (r != kVKOSuccess && jobName) {
            transport->JobCancel(&*jobName);
        }
        if (r == kEngineJobCancelled && m_traits.cancelModuleJobOnStop) {
            transport->Cancel();
        }
    }
    // The thread uses the transport, so it must have ended before the transport is reset or freed.
    if (statusThread) {
        WaitStopGetStatusThread(transport.get());
    }
    // A cancel by the application also leads to the reset; success and a cancel at the panel do
    // not.
    if (sender == JobSender::TL06 && r != kVKOSuccess && r != kEnginePanelCancel) {
        auto& tl06 = static_cast<CVKOCmdTL06&>(*transport);
        if (tl06.IsAvailableD4Reset() == 1) {
            // Half a second before the close and again after it, at 60 ticks a second, so the
            // channel can settle before it is opened anew.
            WaitTime(clock(), kD4ResetPause);
            tl06.Close();
            WaitTime(clock(), kD4ResetPause);
            if (tl06.Open() == kVKOSuccess) {
                tl06.D4Reset();
                tl06.Close();
            }
        }
    }
    {
        // Taken back before the transport is freed, so a late cancel finds no job to act on.
        std::lock_guard lock(m_vkoMutex);
        m_vko = nullptr;
    }
    VKOCloseLock(transport->lockSlot());
    // The base sender leaves the flag set until the next printDataPrepare.
    if (sender != JobSender::Base) {
        setCancelFlag(false);
    }
    // Freed explicitly here, while the work slot is still claimed by printData.
    transport.reset();
    return r;
}

} // namespace hl::engine
