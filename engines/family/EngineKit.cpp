/*
 * Wraps single printer exchanges in retry and wait rules, and streams job files. The settings
 * query rests on WaitBusy, which rests on StatusBusy and StatusRetry, so one call can take many
 * paused reads. StreamJob needs a transport ready for writing and closes it only at the end of the
 * file; after a cancel or failure the caller cleans up. EngineErrorHandler sets the printer-cancel
 * flag that StreamJob tests.
 */
#include "EngineKit.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

namespace hl::engine {

EngineCode ReadStatusOnce(CVKOCommand& transport, CStatusReply& reply) {
    if (const EngineCode r = transport.Open(); r != kVKOSuccess) {
        return r;
    }
    const EngineCode r = transport.GetStatus(reply);
    // Closed whatever the read answered, so the next attempt can open again; the close's own code
    // is dropped.
    transport.Close();
    return r;
}

EngineCode StatusRetry(CVKOCommand* transport, CStatusReply& reply, const Clock& clock) {
    if (transport == nullptr) {
        return kVKOGeneral;
    }
    return ReadWithRetries(clock, [&] { return ReadStatusOnce(*transport, reply); });
}

EngineCode DeviceIDRetry(CVKOCommand* transport, std::string& out, const Clock& clock) {
    if (transport == nullptr) {
        return kVKOGeneral;
    }
    // Zeroed here and terminated again after the reads, so the text ends inside the buffer
    // whatever a failed read leaves in it.
    char buffer[kDeviceIdBuffer] = {};
    const EngineCode r = ReadWithRetries(clock, [&] {
        EngineCode code = transport->Open();
        if (code == kVKOSuccess) {
            code = transport->GetDeviceID(buffer, sizeof(buffer));
            transport->Close();
        }
        return code;
    });
    buffer[sizeof(buffer) - 1] = '\0';
    out = buffer;
    return r;
}

std::string DeviceModelCompareName(const std::string& model) {
    // The same maker-prefix rule as the printer list's model names.
    return PrefixedModelName(model).value_or("MIRAL ");
}

BusyClass StatusBusy(CVKOCommand* transport, const Clock& clock) {
    if (transport == nullptr) {
        return BusyClass::NotReady;
    }
    CStatusReply reply;
    if (StatusRetry(transport, reply, clock) != kVKOSuccess) {
        return BusyClass::NotReady;
    }
    switch (reply.GetPrinterStatus()) {
    case 2:
    case 3:
    case 11:
    case 12:
        return BusyClass::Busy;
    case kPrinterStatusReady:
        return BusyClass::Ready;
    default:
        return BusyClass::NotReady;
    }
}

// The pause comes before each status read, which gives the printer time to leave the state the
// last command put it in. An unreadable status ends the wait as NotReady; only Busy goes round
// again.
EngineCode WaitBusy(CVKOCommand* transport, const Clock& clock) {
    for (int attempt = 0; attempt < kSettingAttempts; ++attempt) {
        WaitTime(clock, kRetryPause);
        const BusyClass busy = StatusBusy(transport, clock);
        if (busy != BusyClass::Busy) {
            return busy == BusyClass::Ready ? kVKOSuccess : kVKOIOFailed;
        }
    }
    return kVKOIOFailed;
}

EngineCode SettingQuery(CVKOCommand& transport, const Clock& clock,
                        const std::function<EngineCode(CVKOCommand&)>& query) {
    EngineCode r = kVKOGeneral;
    for (int attempt = 0; attempt < kSettingAttempts; ++attempt) {
        r = transport.Open();
        if (r != kVKOSuccess) {
            // The failed open still uses up one of the attempts.
            continue; // a printer that does not open is asked again at once
        }
        // This pause runs with the connection open, between the open and the query.
        WaitTime(clock, kRetryPause);
        r = query(transport);
        transport.Close();
        if (r == kVKOSuccess) {
            break;
        }
    }
    if (r != kVKOSuccess) {
        return r;
    }
    // The query has succeeded here, yet the answer is the busy wait's: a caller can hold a good
    // value together with an error code.
    return WaitBusy(&transport, clock);
}

// While the run goes on, kept is left alone; an ended status overwrites it, even when the thread
// still lives and the answer is Running.
int32_t HeadCleaningAnswer(RunStatus s, bool alive, bool errorsWaitedOut, HeadCleaningClass& kept) {
    switch (s) {
    case RunStatus::None:
    case RunStatus::CleaningRunning:
        return ConvertHeadCLStatusCode(HeadCleaningClass::Running);
    case RunStatus::PaperOut:
    case RunStatus::ToleratedError:
        if (errorsWaitedOut) {
            return ConvertHeadCLStatusCode(HeadCleaningClass::Running);
        }
        kept = HeadCleaningClass::Failed;
        break;
    case RunStatus::Timeout:
        kept = HeadCleaningClass::Timeout;
        break;
    case RunStatus::Cancelled:
        kept = HeadCleaningClass::Cancelled;
        break;
    case RunStatus::CleaningDone:
        kept = HeadCleaningClass::Done;
        break;
    default:
        kept = HeadCleaningClass::Failed;
        break;
    }
    if (alive) {
        return ConvertHeadCLStatusCode(HeadCleaningClass::Running);
    }
    return ConvertHeadCLStatusCode(kept);
}

EngineCode StreamJob(CVKOCommand& transport, std::FILE* file, const JobStreamHooks& hooks) {
    // A failed write or close: a cancel that explains it is the result.
    auto failed = [&](EngineCode r) {
        const bool printer = transport.GetPrinterCancelFlag() == 1;
        const bool app = hooks.appCancelled && hooks.appCancelled();
        if (hooks.printerCancelFirst) {
            // With both flags set, printerCancelFirst decides which cancel is reported; with
            // neither, the write's or close's own code stands.
            return printer ? kEnginePanelCancel : app ? kEngineJobCancelled : r;
        }
        return app ? kEngineJobCancelled : printer ? kEnginePanelCancel : r;
    };
    std::vector<uint8_t> buffer(kJobPiece);
    for (;;) {
        const size_t n = std::fread(buffer.data(), 1, buffer.size(), file);
        // Tested after the read and before the write, so a piece read while a cancel came in is
        // not sent.
        if (hooks.appCancelled && hooks.appCancelled()) {
            return kEngineJobCancelled;
        }
        if (transport.GetPrinterCancelFlag() == 1) {
            return kEnginePanelCancel;
        }
        // A short last piece is sent first; only the next read, with no bytes, tells the end of
        // the file or a read error.
        if (n == 0) {
            if (std::ferror(file) != 0) {
                return kVKOGeneral;
            }
            // Written is not yet taken: the close waits for the printer's end of the connection.
            const EngineCode closed = transport.Close();
            return closed == kVKOSuccess ? kVKOSuccess : failed(closed);
        }
        if (const EngineCode r = transport.PrintData(buffer.data(), static_cast<uint32_t>(n));
            r != kVKOSuccess) {
            return failed(r);
        }
        if (hooks.onPiece) {
            hooks.onPiece(n);
        }
    }
}

int32_t EngineErrorHandler(void* context, int32_t error, const char*) {
    if (context == nullptr) {
        return error;
    }
    auto* transport = static_cast<CVKOCommand*>(context);
    // Tested before the error itself: once the application has ended the job, any error is
    // answered as a stop and no longer marks a printer cancel.
    if (transport->GetPrintEndFlag() == 1) {
        return VKO_ERR_STOPPED;
    }
    if (error == VKO_ERR_PANEL_CANCEL) {
        transport->SetPrinterCancelFlag(1);
    }
    return error;
}

std::string ApplicationJobName() {
    std::error_code ec;
    // The link names the running binary whatever the program was started as; the fixed name below
    // serves when it cannot be read.
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec && !exe.filename().empty()) {
        return exe.filename().string();
    }
    return "HueLedger";
}

} // namespace hl::engine
