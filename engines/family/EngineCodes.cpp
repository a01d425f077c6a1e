/*
 * Maps state and result classes to application codes through stateless switches, with the two
 * codes that differ between engines taken from the caller's table. Polls first reduce an ended
 * run's status to a class, then convert that class.
 */
#include "EngineCodes.h"

namespace hl::engine {

int32_t ConvertStatusCode(const CodeTables& tables, StateClass c) {
    switch (c) {
    case StateClass::Ready:
        return kAppSuccess;
    case StateClass::Busy:
        return kAppBusy;
    case StateClass::PaperOut:
        return tables.paperOut;
    default:
        return kAppNotReady;
    }
}

NozzleClass NozzleClassOfEndedRun(RunStatus s) {
    switch (s) {
    case RunStatus::NozzleCheckDone:
        return NozzleClass::Done;
    case RunStatus::Cancelled:
        return NozzleClass::Cancelled;
    case RunStatus::Timeout:
        return NozzleClass::Timeout;
    // Internal results stored through RunStatusOf also land here unless they share a value with a
    // case above.
    default:
        return NozzleClass::Failed;
    }
}

int32_t ConvertANCStatusCode(const CodeTables& tables, NozzleClass c) {
    switch (c) {
    case NozzleClass::Done:
        return kAppNozzleCheckDone;
    case NozzleClass::Failed:
        return tables.nozzleCheckFailed;
    case NozzleClass::WaitingForPaper:
        return kAppWaitingForPaper;
    case NozzleClass::Cancelled:
    // Both share one code, so the application cannot tell a cancel from a timeout.
    case NozzleClass::Timeout:
        return kAppTimeout;
    // Running ends here: success from a poll means the check is still going on, not that it is
    // done.
    default:
        return kAppSuccess;
    }
}

int32_t ConvertHeadCLStatusCode(HeadCleaningClass c) {
    switch (c) {
    case HeadCleaningClass::Failed:
        return kAppHeadCleaningFailed;
    case HeadCleaningClass::Done:
        return kAppHeadCleaningDone;
    case HeadCleaningClass::Cancelled:
    case HeadCleaningClass::Timeout:
        return kAppTimeout;
    default:
        return kAppSuccess;
    }
}

} // namespace hl::engine
