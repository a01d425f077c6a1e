/*
 * Gives an EngineCode its message for std::error_code and the two integers that other code
 * receives for it. Both conversions search the same constant table, so a result's application code
 * and module code sit in one row and change together. The messages come from a separate switch, so
 * a new enumerator needs a case there as well as a row in the table. Without them it reads as
 * unknown and answers as a general failure.
 */
#include "EngineError.h"

#include "foundation/ErrorCategory.h"

namespace hl::engine {

namespace {

// There is no default label, so a compiler that warns about unhandled enumerators can point at a
// missing case. A value outside the enumeration reaches the last return.
const char* DescribeEngineCode(EngineCode code) noexcept {
    switch (code) {
    case kVKOSuccess:
        return "success";
    case kVKOWrapperFailed:
        return "the I/O wrapper could not be made";
    // A separate label for kEnginePatternUnreadable would not compile, because both enumerators
    // have the value 2.
    case kVKONoPluginPath: // also kEnginePatternUnreadable
        return "a file the engine needs (the I/O module or a pattern file) was not found";
    case kVKOIOFailed:
        return "the I/O module reported a failure";
    case kVKONotReady:
        return "the printer is not ready";
    case kEngineBusyTimeout:
        return "the printer stayed busy";
    case kEngineWrongModel:
        return "the printer is another model";
    case kVKOGeneral:
        return "general failure";
    case kEngineJobCancelled:
        return "cancelled by the application";
    case kEnginePanelCancel:
        return "cancelled on the printer's panel";
    case kVKOErrStopped:
        return "the I/O module was asked to stop";
    case kVKOErrIO:
        return "the device or the connection failed";
    case kVKOErrTimeout:
        return "no progress within the time limit";
    case kVKOErrDisconnected:
        return "the printer dropped the connection";
    case kVKOErrState:
        return "the connection is not initialised or not open";
    case kVKOErrArgument:
        return "invalid argument or address";
    case kVKOErrUnsupported:
        return "the operation is not supported by the connection";
    case kVKOErrPanelCancel:
        return "the job was cancelled on the printer's panel";
    }
    return "unknown engine result";
}

} // namespace

const std::error_category& EngineCategory() noexcept {
    // std::error_code compares categories by address, so one shared object is needed for equal
    // results to compare equal.
    static const EnumCategory<EngineCode> category("engine", DescribeEngineCode);
    return category;
}

// Argument-dependent lookup finds this function when an EngineCode converts implicitly to
// std::error_code.
std::error_code make_error_code(EngineCode code) noexcept {
    return {static_cast<int>(code), EngineCategory()};
}

namespace {

// Every internal result with the integer of each boundary.
struct Boundaries {
    EngineCode code;
    int32_t app;    // ConvertErrCode
    int32_t module; // ToVKOResult
};
// The two panel cancellations differ: kEnginePanelCancel answers 738 to the application,
// kVKOErrPanelCancel only the general 718.
constexpr Boundaries kTable[] = {
    {kVKOSuccess, kAppSuccess, 0},
    {kVKOWrapperFailed, kAppWrapperFailed, VKO_ERR_IO},
    {kVKONoPluginPath, kAppNoIoModule, VKO_ERR_IO}, // also kEnginePatternUnreadable
    {kVKOIOFailed, kAppCommunication, VKO_ERR_IO},
    {kVKONotReady, kAppNotReady, VKO_ERR_IO},
    {kEngineBusyTimeout, kAppTimeout, VKO_ERR_IO},
    {kEngineWrongModel, kAppCommunication, VKO_ERR_IO},
    {kVKOGeneral, kAppGeneral, VKO_ERR_IO},
    {kEngineJobCancelled, kAppJobCancelled, VKO_ERR_IO},
    {kEnginePanelCancel, kAppPanelCancel, VKO_ERR_IO},
    {kVKOErrStopped, kAppGeneral, VKO_ERR_STOPPED},
    {kVKOErrIO, kAppGeneral, VKO_ERR_IO},
    {kVKOErrTimeout, kAppGeneral, VKO_ERR_TIMEOUT},
    {kVKOErrDisconnected, kAppGeneral, VKO_ERR_DISCONNECTED},
    {kVKOErrState, kAppGeneral, VKO_ERR_STATE},
    {kVKOErrArgument, kAppGeneral, VKO_ERR_ARGUMENT},
    {kVKOErrUnsupported, kAppGeneral, VKO_ERR_UNSUPPORTED},
    {kVKOErrPanelCancel, kAppGeneral, VKO_ERR_PANEL_CANCEL},
};
// A value outside the enumeration.
constexpr Boundaries kUnknown{kVKOGeneral, kAppGeneral, VKO_ERR_IO};

// The references returned stay valid, since the rows and kUnknown have static storage.
const Boundaries& rowOf(EngineCode code) {
    for (const Boundaries& row : kTable) {
        if (row.code == code) {
            return row;
        }
    }
    return kUnknown;
}

} // namespace

int32_t ConvertErrCode(EngineCode internal) {
    return rowOf(internal).app;
}

int32_t ToVKOResult(EngineCode internal) {
    return rowOf(internal).module;
}

} // namespace hl::engine
