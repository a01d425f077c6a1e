// What the family engines and the TL01 engine share: the per-printer call pattern (a short-lived
// transport for the printer address, one exchange, the internal result turned into the
// application's code), the status and device-ID reads with their retries, the busy wait, the
// settings queries with their fifteen attempts, and the job streaming loop.
//
// Internal results are EngineCode values (engines/common/EngineError.h); every wait goes through
// the clock of the engine's services, and every transport finds the I/O module through their
// locations.
#pragma once

#include "EngineCodes.h"
#include "engines/common/PrinterAddress.h"
#include "engines/common/VKOCommand.h"
#include "foundation/Services.h"
#include "foundation/Value.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace hl::engine {

// The attempts and pauses of the reads and queries.
inline constexpr int kStatusAttempts = 3;
inline constexpr int kSettingAttempts = 15;
inline constexpr uint32_t kRetryPause = 60; // ticks: one second

// Returns once more than n ticks of the clock have passed: sleeps, does not poll.
inline void WaitTime(const Clock& clock, uint32_t n) {
    clock.sleepFor(TicksDuration(uint64_t{n} + 1));
}
// Jobs stream in pieces of this size through one buffer.
inline constexpr size_t kJobPiece = 1024 * 1024;

// A transport of type T for the address, with the I/O module of the locations, or null when the
// port name does not fit the length-prefixed form or the object cannot be made.
template <class T>
std::unique_ptr<T> MakeEngineTransport(const Locations& locations, const Data& address,
                                       const std::string& port, uint16_t rcode,
                                       uint16_t jobHistory) {
    const auto pascal = MakePascalPortName(port);
    if (!pascal) {
        return nullptr;
    }
    try {
        return std::make_unique<T>(std::span<const uint8_t>(address), *pascal, rcode, jobHistory,
                                   locations);
    } catch (...) {
        return nullptr;
    }
}

// The per-printer call pattern: a transport of type T (job-history flag 0), exchange(transport)
// for the internal result, the transport deleted, the application's code answered (ConvertErrCode).
// No transport: kVKOGeneral; an exception inside ends with kVKOGeneral as well.
template <class T, class Exchange>
int32_t WithTransport(const Locations& locations, const Data& address, const std::string& port,
                      uint16_t rcode, Exchange&& exchange) {
    try {
        auto transport = MakeEngineTransport<T>(locations, address, port, rcode, 0);
        if (!transport) {
            return ConvertErrCode(kVKOGeneral);
        }
        return ConvertErrCode(exchange(*transport));
    } catch (...) {
        return ConvertErrCode(kVKOGeneral);
    }
}

// Up to three calls of read(), one second's pause after each failed one: the last code.
template <class Read>
EngineCode ReadWithRetries(const Clock& clock, Read&& read) {
    EngineCode r = kVKOGeneral;
    for (int attempt = 0; attempt < kStatusAttempts; ++attempt) {
        r = read();
        if (r == kVKOSuccess) {
            break;
        }
        WaitTime(clock, kRetryPause);
    }
    return r;
}

// Open, read the status into the reply, close: the read's code (or the open's).
EngineCode ReadStatusOnce(CVKOCommand& transport, CStatusReply& reply);
// Up to three reads, one second's pause after each failed one; the last code.
EngineCode StatusRetry(CVKOCommand* transport, CStatusReply& reply, const Clock& clock);
// The device ID's model text with the same retries; out is the text read (empty when none).
EngineCode DeviceIDRetry(CVKOCommand* transport, std::string& out, const Clock& clock);
// The name a device-ID model text is compared as: kept when it begins with the maker's name,
// else "MIRAL " in front.
std::string DeviceModelCompareName(const std::string& model);

// The busy class of a status read.
enum class BusyClass : int32_t { Ready = 0, NotReady = 1, Busy = 2 };
// NotReady without a transport or when the status cannot be read; Busy for the busy printer
// states; Ready when ready; NotReady otherwise.
BusyClass StatusBusy(CVKOCommand* transport, const Clock& clock);
// Up to fifteen pauses of a second, each followed by StatusBusy, until it answers other than
// Busy: kVKOSuccess when ready, kVKOIOFailed otherwise (also after fifteen busy answers).
EngineCode WaitBusy(CVKOCommand* transport, const Clock& clock);
// The settings queries: up to fifteen attempts of open, a second's pause, query(transport),
// close; a failed open retries at once. The last code when all fail, else WaitBusy's result.
EngineCode SettingQuery(CVKOCommand& transport, const Clock& clock,
                        const std::function<EngineCode(CVKOCommand&)>& query);
// SettingQuery for one value: get(open transport, value) answers a code; out is written only when
// an attempt read the value. SettingQuery's result.
template <class V, class Get>
EngineCode SettingValue(CVKOCommand& transport, const Clock& clock, V& out, Get&& get) {
    std::optional<V> value;
    const EngineCode r = SettingQuery(transport, clock, [&](CVKOCommand& open) {
        V v{};
        const EngineCode q = get(open, v);
        if (q == kVKOSuccess) {
            value = v;
        }
        return q;
    });
    if (value) {
        out = *value;
    }
    return r;
}

// The per-printer call pattern around one status read: a transport of type T, StatusRetry into a
// reply of type Reply, then use(reply) for the internal result (the read's code when it failed).
template <class T, class Reply, class Use>
int32_t WithStatusReply(const Services& services, const Data& address, const std::string& port,
                        uint16_t rcode, Use&& use) {
    return WithTransport<T>(services.locations(), address, port, rcode, [&](CVKOCommand& t) {
        Reply reply;
        if (const EngineCode r = StatusRetry(&t, reply, services.clock()); r != kVKOSuccess) {
            return r;
        }
        return use(reply);
    });
}

// The state a maintenance run shares with its starter and the application's polls: the run's
// status, whether it may go on, whether its thread is alive, and the transport the run owns.
// Engines add their own fields, guarded by the same mutex.
template <class Transport>
struct RunFlags {
    mutable std::mutex mutex; // guards every field
    RunStatus status = RunStatus::None;
    bool continuation = false;
    bool threadStart = false;
    std::unique_ptr<Transport> transport;

    RunStatus getStatus() const {
        std::lock_guard lock(mutex);
        return status;
    }
    void setStatus(RunStatus s) {
        std::lock_guard lock(mutex);
        status = s;
    }
    bool going() const {
        std::lock_guard lock(mutex);
        return continuation;
    }
    bool alive() const {
        std::lock_guard lock(mutex);
        return threadStart;
    }
    // Asks the run to stop at its next check.
    void stop() {
        std::lock_guard lock(mutex);
        continuation = false;
    }
    // The end of a run's thread: the transport is freed outside the lock (its status thread may
    // still ask for it), then the thread is marked ended.
    void finish() {
        std::unique_ptr<Transport> done;
        {
            std::lock_guard lock(mutex);
            done = std::move(transport);
        }
        done.reset();
        std::lock_guard lock(mutex);
        threadStart = false;
    }
    // A run whose thread could not start: no transport, not alive, failed.
    void abandon() {
        std::lock_guard lock(mutex);
        transport.reset();
        threadStart = false;
        status = RunStatus::Failed;
    }
};

// The answer to a head-cleaning poll for the run's status s: running while the run goes on (also
// while it waits out a paper-out or a tolerated error when errorsWaitedOut), else the class of the
// result, kept in kept; running as long as the thread is alive.
int32_t HeadCleaningAnswer(RunStatus s, bool alive, bool errorsWaitedOut, HeadCleaningClass& kept);

// The job stream's answers to the sender between pieces.
struct JobStreamHooks {
    std::function<bool()> appCancelled;  // the application asked to cancel
    std::function<void()> onCancel;      // a cancel or failure stops the job (job cancel)
    std::function<void(size_t)> onPiece; // a piece of that many bytes was sent (observation)
    bool printerCancelFirst = false;     // after a failed write test the printer cancel first
};
// Streams the open file to the transport in pieces of kJobPiece bytes and closes the transport at
// the end of the file: kVKOSuccess once the printer has taken the whole job, kEngineJobCancelled
// when the application cancelled, kEnginePanelCancel when the printer did, kVKOGeneral when the
// file cannot be read, else the code of the failed write or close.
EngineCode StreamJob(CVKOCommand& transport, std::FILE* file, const JobStreamHooks& hooks);

// The error call-back of the engines' transports: VKO_ERR_STOPPED once the print-end flag is set; a
// cancel on the printer's panel sets the transport's printer-cancel flag, so the job ends as
// cancelled at the printer even before the status thread has seen it; anything else unchanged.
int32_t EngineErrorHandler(void* context, int32_t error, const char* message);

// The name of the running program (the job name of the engines that send one).
std::string ApplicationJobName();

} // namespace hl::engine
