// The printer engines' one error type and the one table that turns it into the integers the
// engines' exported methods (application codes) and the I/O module's functions answer.
//
// Inside the engines (the transport, its maintenance exchanges, the engine-type transports, the
// printer search, the family engines and the TL01 engine) every operation that can fail answers an
// EngineCode. The enumerators keep the values the transport and the engines have always had, so
// static_cast<int32_t> gives the internal result a log or a trace shows. Only an exported engine
// method turns an EngineCode into an application code, through ConvertErrCode; nothing inside an
// engine answers an application code.
//
// The printer I/O module answers EngineCode inside as well: its own results (kVKOErr...) carry the
// values of its function table (VKO_ERR_ of interfaces/VKOPlugin.h), and its exported functions
// turn an EngineCode into that integer through ToVKOResult. Between the module and the transport
// those integers travel as they are (IOHandler); the transport turns a failure into kVKOIOFailed.
#pragma once

#include "interfaces/VKOPlugin.h"

#include <cstdint>
#include <string>
#include <system_error>
#include <type_traits>

namespace hl::engine {

enum class EngineCode : int32_t {
    // ---- The transport's results ----
    kVKOSuccess = 0,
    // The I/O wrapper could not be made, or a status text could not be stored.
    kVKOWrapperFailed = 1,
    // The I/O module's path could not be found.
    kVKONoPluginPath = 2,
    // A nozzle-check pattern file could not be read (the TL01 transport). It has the value of
    // kVKONoPluginPath: a file the engine needs is missing, and both answer kAppNoIoModule.
    kEnginePatternUnreadable = 2,
    // The I/O module reported a failure.
    kVKOIOFailed = 3,
    // The printer is not ready (maintenance exchanges).
    kVKONotReady = 4,
    // ---- The engine's own results ----
    kEngineBusyTimeout = 5, // the printer stayed busy
    kEngineWrongModel = 6,  // the printer is another model
    // No I/O wrapper (never opened), an expected reply header or value was missing, or an
    // argument was refused.
    kVKOGeneral = 7,
    kEngineJobCancelled = 8, // cancelled by the application
    kEnginePanelCancel = 9,  // cancelled on the printer's panel
    // ---- The I/O module's results ----
    kVKOErrStopped = VKO_ERR_STOPPED,           // the error call-back asked to stop
    kVKOErrIO = VKO_ERR_IO,                     // the device or the connection failed
    kVKOErrTimeout = VKO_ERR_TIMEOUT,           // no progress within the time limit (printer busy)
    kVKOErrDisconnected = VKO_ERR_DISCONNECTED, // the printer closed or dropped the connection
    kVKOErrState = VKO_ERR_STATE,               // not initialised or not open
    kVKOErrArgument = VKO_ERR_ARGUMENT,         // a null or malformed argument, an unknown address
    kVKOErrUnsupported = VKO_ERR_UNSUPPORTED,   // the back end has no such operation
    kVKOErrPanelCancel = VKO_ERR_PANEL_CANCEL,  // the job was cancelled on the printer's panel
};
using enum EngineCode;

// The category of EngineCode ("engine"); its messages name the result.
const std::error_category& EngineCategory() noexcept;
std::error_code make_error_code(EngineCode code) noexcept;

// ---- Application codes: what an exported engine method answers ----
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

// ---- The one table (EngineError.cpp): each internal result and what each boundary answers ----

// The application's code (what an exported engine method answers): kVKOSuccess -> kAppSuccess,
// kVKOWrapperFailed -> kAppWrapperFailed, kVKONoPluginPath -> kAppNoIoModule, kVKOIOFailed and
// kEngineWrongModel -> kAppCommunication, kVKONotReady -> kAppNotReady, kEngineBusyTimeout ->
// kAppTimeout, kVKOGeneral -> kAppGeneral, kEngineJobCancelled -> kAppJobCancelled,
// kEnginePanelCancel -> kAppPanelCancel; the I/O module's results and any value outside the
// enumeration -> kAppGeneral.
int32_t ConvertErrCode(EngineCode internal);
// The I/O module's integer (what its exported functions answer): kVKOSuccess -> 0, each kVKOErr
// result -> its VKO_ERR_ value; the transport's and the engines' results and any value outside
// the enumeration -> VKO_ERR_IO.
int32_t ToVKOResult(EngineCode internal);

} // namespace hl::engine

template <>
struct std::is_error_code_enum<hl::engine::EngineCode> : std::true_type {};
