// The engines' result codes: the internal results (the transport's codes of TransportCodes.h plus
// the engine's own), the application codes the protocol answers, the run states and result
// classes of the maintenance runs, and the tables that turn one into the other.
#pragma once

#include "engines/common/TransportCodes.h"

#include <cstdint>

namespace hl::engine {

// ---- Internal results beyond the transport's ----
inline constexpr int32_t kEngineBusyTimeout = 5;  // time-out
inline constexpr int32_t kEngineWrongModel = 6;   // the printer is another model
inline constexpr int32_t kEngineJobCancelled = 8; // cancelled by the application
inline constexpr int32_t kEnginePanelCancel = 9;  // cancelled on the printer's panel

// ---- Application codes ----
inline constexpr int32_t kAppSuccess = 0;
inline constexpr int32_t kAppWrapperFailed = 702;
inline constexpr int32_t kAppNoIoModule = 700;
inline constexpr int32_t kAppCommunication = 703;
inline constexpr int32_t kAppNotReady = 704;
inline constexpr int32_t kAppTimeout = 705;
inline constexpr int32_t kAppNozzleCheckFailed = 715;
inline constexpr int32_t kAppGeneral = 718;
inline constexpr int32_t kAppHeadCleaningFailed = 724;
inline constexpr int32_t kAppNozzleCheckFailedTL01 = 726;
inline constexpr int32_t kAppBusy = 727;
inline constexpr int32_t kAppPaperOut = 734;
inline constexpr int32_t kAppPaperOutTL01 = 735;
inline constexpr int32_t kAppPanelCancel = 738;
inline constexpr int32_t kAppJobCancelled = 799;
inline constexpr int32_t kAppWaitingForPaper = 809;
inline constexpr int32_t kAppNozzleCheckDone = 905;
inline constexpr int32_t kAppHeadCleaningDone = 912;

// ---- Run states (the status of a maintenance run) ----
enum class RunStatus : int32_t {
    None = 0,
    Timeout = 5,
    Failed = 7,
    InkMarkFault = 9,
    NozzlesOk = 10,
    NozzlesMissing = 11,
    NozzleCheckDone = 15,
    NozzleCheckRunning = 16,
    CleaningRunning = 17,
    PaperOut = 18,
    Cancelled = 22,
    CleaningDone = 23,
    ToleratedError = 24,
};
// A transport code stored as a run status.
constexpr RunStatus RunStatusOf(int32_t code) {
    return static_cast<RunStatus>(code);
}

// Result classes of the nozzle-check runs.
enum class NozzleClass : int32_t {
    Running = 0,
    Done = 1,
    Failed = 2,
    WaitingForPaper = 3,
    Cancelled = 4,
    Timeout = 5
};
// Result classes of the head-cleaning and black-ink change runs.
enum class HeadCleaningClass : int32_t {
    Running = 0,
    Done = 1,
    Failed = 2,
    Cancelled = 3,
    Timeout = 4
};
// Printer state classes of getPrinterStatus.
enum class StateClass : int32_t { Ready = 0, Other = 1, Busy = 2, PaperOut = 3 };

// The tables of one engine family: the family engines and the TL01 engine differ in the paper-out
// state code and the nozzle-check failure code.
struct CodeTables {
    int32_t paperOut;          // StateClass::PaperOut
    int32_t nozzleCheckFailed; // NozzleClass::Failed
};
inline constexpr CodeTables kFamilyCodes{kAppPaperOut, kAppNozzleCheckFailed};
inline constexpr CodeTables kTL01Codes{kAppPaperOutTL01, kAppNozzleCheckFailedTL01};

// Internal result -> application code.
int32_t ConvertErrCode(int32_t internal);
int32_t ConvertStatusCode(const CodeTables& tables, StateClass c);
int32_t ConvertANCStatusCode(const CodeTables& tables, NozzleClass c);
int32_t ConvertHeadCLStatusCode(HeadCleaningClass c);

} // namespace hl::engine
