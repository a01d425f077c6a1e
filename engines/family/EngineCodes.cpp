#include "EngineCodes.h"

#include <array>
#include <cstddef>

namespace hl::engine {

int32_t ConvertErrCode(int32_t internal) {
    // Indexed by the internal result 0 to 9; anything else is a general failure.
    static constexpr std::array<int32_t, 10> kTable{
        kAppSuccess, kAppWrapperFailed, kAppNoIoModule, kAppCommunication, kAppNotReady,
        kAppTimeout, kAppCommunication, kAppGeneral,    kAppJobCancelled,  kAppPanelCancel};
    if (internal < 0 || internal >= static_cast<int32_t>(kTable.size())) {
        return kAppGeneral;
    }
    return kTable[static_cast<size_t>(internal)];
}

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

int32_t ConvertANCStatusCode(const CodeTables& tables, NozzleClass c) {
    switch (c) {
    case NozzleClass::Done:
        return kAppNozzleCheckDone;
    case NozzleClass::Failed:
        return tables.nozzleCheckFailed;
    case NozzleClass::WaitingForPaper:
        return kAppWaitingForPaper;
    case NozzleClass::Cancelled:
    case NozzleClass::Timeout:
        return kAppTimeout;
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
