// The run states and result classes of the maintenance runs and the printer state classes, and
// the tables that turn them into the application's codes. The engines' error type, the application
// codes and the table for internal results are those of engines/common/EngineError.h.
#pragma once

#include "engines/common/EngineError.h"

#include <cstdint>

namespace hl::engine {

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
// An internal result stored as a run status (the run states share its values).
constexpr RunStatus RunStatusOf(EngineCode code) {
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

// State or result class -> application code.
int32_t ConvertStatusCode(const CodeTables& tables, StateClass c);
int32_t ConvertANCStatusCode(const CodeTables& tables, NozzleClass c);
// The nozzle-check class of a run that ended with `s`: done, cancelled, timed out, or failed for
// any other status. A cancelled check is not a finished one: nothing may count it as done.
NozzleClass NozzleClassOfEndedRun(RunStatus s);
int32_t ConvertHeadCLStatusCode(HeadCleaningClass c);

} // namespace hl::engine
