/*
 * Gives each PdCode its message text and converts it to and from the integers of three boundaries:
 * the print job, the halftone tool and the microweave engine. The conversions share one constant
 * table that is searched from the top, by code on the way out and by tool result on the way back.
 * A search that finds no row answers a fixed value of that boundary, so a conversion has no
 * failure of its own to report. The messages reach callers through a std::error_category, which
 * PdError carries when it is thrown.
 */
#include "common/PdError.h"

#include "foundation/ErrorCategory.h"
#include "interfaces/HTMWProtocol.h"

namespace hl::pd {

namespace {

// The switch has no default label, so a compiler that warns about unhandled enumerators can point
// at a new PdCode without a text. PdCode has a fixed underlying type and can hold a number outside
// its list; such a value leaves the switch and gets the text at the end.
const char* DescribePdCode(PdCode code) noexcept {
    switch (code) {
    case kPdOk:
        return "success";
    case kPdDiskFull:
        return "not enough free space for the job";
    case kPdWriteFailed:
        return "the job file cannot be created, written or given its name";
    case kPdOpenFailed:
        return "a file cannot be opened";
    case kPdReadFailed:
        return "a chart tag is missing or a read was short";
    case kPdFlushFailed:
        return "a flush or a write of the job was short";
    case kPdNoMemory:
        return "out of memory";
    case kPdFailure:
        return "failure";
    case kPdInvalid:
        return "invalid record, value or parameter";
    case kPdMissingResource:
        return "the chart, the settings or a resource is missing or refused";
    case kPdNoVerticalResolution:
        return "the chart names no vertical resolution";
    case kPdEngineFailed:
        return "the imaging engine or the output failed";
    case kPdException:
        return "an unexpected exception";
    case kPdNoColourSetUp:
        return "no colour set-up";
    case kPdOptionRefused:
        return "an option of the colour engine was refused";
    case kPdNotBuilt:
        return "a stage this build does not have";
    case kPdEngineStatus:
        return "an imaging engine's status";
    case kPdBwDotMode:
        return "a dot mode outside the table of modes";
    case kPdBwWidth:
        return "a line width the raster command cannot carry";
    case kPdBwWeaveType:
        return "no pass writer for the weave type";
    case kPdBwRefused:
        return "refused by the caller";
    case kPdBwResolution:
        return "a resolution the commands or the pass table cannot express";
    case kPdBwPlanes:
        return "a plane count outside 1 to 8";
    case kPdBwNoPasses:
        return "no passes at this resolution";
    case kPdBwTable:
        return "a pass table that reads outside itself or divides by zero";
    case kPdBwTableType:
        return "a pass table for a weave type without one";
    case kPdBwOverride:
        return "the pass-table override cannot be read";
    case kPdBwNoBuffer:
        return "all band buffers are in use";
    case kPdBwNotStarted:
        return "no page was started";
    case kPdOutPlanes:
        return "a plane count the output does not write";
    case kPdOutBits:
        return "a bit offset, dot bits or width the output does not write";
    case kPdMwNoRoom:
        return "no free raster entry";
    case kPdMwWaitData:
        return "a raster of the pass has not arrived";
    case kPdMwBuffer:
        return "the raster buffer cannot be made";
    case kPdMwCommand:
        return "a printer command cannot be built or sent";
    case kPdMwFeed:
        return "a feed, footer or dot-division rule failed";
    case kPdMwNoPass:
        return "no pass left on the page";
    case kPdMwHead:
        return "the head cannot be placed";
    case kPdMwSpill:
        return "a spill-file read or write failed";
    case kPdMwStore:
        return "a line does not fit its raster";
    }
    return "unknown print-data result";
}

// Every internal result with the integer of each boundary. FromToolResult takes the first row
// that answers a tool result, so the row a tool result stands for comes first.
struct Boundaries {
    PdCode code;
    int32_t job;  // ToJobResult
    int32_t tool; // ToToolResult
    // Rows that list three values take this initialiser, so a code without a status word of its
    // own answers kMwErrNone.
    int32_t mw = kMwErrNone; // ToMwStatus
};
// Each code has at most one row, so the order does not matter for lookups by code; it decides only
// what FromToolResult finds. Moving the kPdOpenFailed row above kPdInvalid, for instance, would
// make tool result 1 read back as kPdOpenFailed.
constexpr Boundaries kTable[] = {
    {kPdOk, kHTMWOK, kToolOK},
    {kPdInvalid, kHTMWInvalid, kToolRefused},
    {kPdEngineFailed, kHTMWWriteFailed, kToolEngineFailed},
    {kPdException, kHTMWWriteFailed, kToolException},
    {kPdMissingResource, kHTMWMissingResource, kToolResourceMissing},
    {kPdFlushFailed, kHTMWFlushFailed, kToolWriteFailed},
    {kPdNoColourSetUp, kHTMWFailure, kToolNoColourSetUp},
    {kPdOptionRefused, kHTMWFailure, kToolOptionRefused},
    {kPdNotBuilt, kHTMWFailure, kToolNotBuilt},
    // Results the tool never answers as such.
    {kPdFailure, kHTMWFailure, kToolException},
    {kPdDiskFull, kHTMWDiskFull, kToolException},
    {kPdWriteFailed, kHTMWWriteFailed, kToolWriteFailed},
    {kPdOpenFailed, kHTMWOpenFailed, kToolRefused},
    {kPdReadFailed, kHTMWReadFailed, kToolException},
    {kPdNoMemory, kHTMWNoMemory, kToolException},
    {kPdNoVerticalResolution, kHTMWNoVerticalResolution, kToolException},
    // The tool answers the status it carries (the two-argument ToToolResult).
    {kPdEngineStatus, kHTMWFailure, kToolException},
    // The microweave engine's reasons, each with its status word.
    {kPdMwNoRoom, kHTMWFailure, kToolException, kMwErrNoRoom},
    {kPdMwWaitData, kHTMWFailure, kToolException, kMwErrWaitData},
    {kPdMwBuffer, kHTMWFailure, kToolException, kMwErrBuffer},
    {kPdMwCommand, kHTMWFailure, kToolException, kMwErrCommand},
    {kPdMwFeed, kHTMWFailure, kToolException, kMwErrFeed},
    {kPdMwNoPass, kHTMWFailure, kToolException, kMwErrNoPass},
    {kPdMwHead, kHTMWFailure, kToolException, kMwErrHead},
    {kPdMwSpill, kHTMWFailure, kToolException, kMwErrSpill},
    {kPdMwStore, kHTMWFailure, kToolException, kMwErrStore},
    // A code without a row (the band generator's and the TIFF outputs' refusals) answers
    // kHTMWFailure, kToolException and kMwErrNone.
};

// The result points into the constant table, so it stays valid and nobody frees it. Null means the
// code has no row, and each caller supplies its own fallback.
const Boundaries* RowOf(PdCode code) {
    for (const Boundaries& row : kTable) {
        if (row.code == code) {
            return &row;
        }
    }
    return nullptr;
}

} // namespace

const std::error_category& PdCategory() noexcept {
    // Error codes compare their categories by address, so all of them must share this one object;
    // the local static is built once, on first use.
    static const EnumCategory<PdCode> category("print data", DescribePdCode);
    return category;
}

// std::error_code finds this function by argument-dependent lookup, because is_error_code_enum is
// specialised for PdCode. The number is kept unchanged, which lets PdError::pdCode cast it back.
std::error_code make_error_code(PdCode code) noexcept {
    return {static_cast<int>(code), PdCategory()};
}

int32_t ToJobResult(PdCode code) {
    const Boundaries* row = RowOf(code);
    return row ? row->job : kHTMWFailure;
}

int32_t ToToolResult(PdCode code) {
    const Boundaries* row = RowOf(code);
    return row ? row->tool : kToolException;
}

// engineStatus counts only with kPdEngineStatus: that code with 259 answers 259, while kPdOk with
// 259 still answers 0.
int32_t ToToolResult(PdCode code, int32_t engineStatus) {
    return code == kPdEngineStatus ? engineStatus : ToToolResult(code);
}

int32_t ToMwStatus(PdCode code) {
    const Boundaries* row = RowOf(code);
    return row ? row->mw : kMwErrNone;
}

// The way back loses detail, because many codes share a tool result. kPdDiskFull goes out as 3, 3
// comes back as kPdException, and ToJobResult then answers kHTMWWriteFailed instead of
// kHTMWDiskFull. An engine status such as 259 matches no row and becomes kPdFailure.
PdCode FromToolResult(int32_t toolResult) {
    for (const Boundaries& row : kTable) {
        if (row.tool == toolResult) {
            return row.code;
        }
    }
    return kPdFailure;
}

} // namespace hl::pd
