// The print-data family's one error type (front ends, the microweave engine, the band generator)
// and the one table that turns it into the integers its boundaries answer.
//
// Inside the family a function that can fail answers a PdCode (kPdOk is success), or throws a
// PdError when a constructor or a stage deep in a line loop has to unwind. Only the exported entry
// points turn a PdCode into an integer, through the table in PdError.cpp:
//   - the print-job entries (MakePrnFileEx and its older forms) answer ToJobResult,
//   - the halftone tool's main function answers ToToolResult, and a job that runs the tool reads
//     its answer back with FromToolResult,
//   - the microweave engine's entries (MwEngine.h) write ToMwStatus into their status word.
// The imaging engines' functions keep their own integers (Status.h): their API is itself fixed.
#pragma once

#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>
#include <type_traits>

namespace hl::pd {

enum class PdCode : int32_t {
    kPdOk = 0,
    // ---- The job and its files ----
    kPdDiskFull = 1,              // not enough free space on the job's volume
    kPdWriteFailed = 2,           // the job file cannot be created, written or given its name
    kPdOpenFailed = 3,            // a file the run writes cannot be opened
    kPdReadFailed = 4,            // chart tags missing, a short read
    kPdFlushFailed = 5,           // a flush or short write of the job; a page record not written
    kPdNoMemory = 6,              // out of memory
    kPdFailure = 7,               // any other failure
    kPdInvalid = 8,               // an invalid record, value or parameter: the run is refused
    kPdMissingResource = 9,       // chart image, settings or a resource missing or refused
    kPdNoVerticalResolution = 10, // the chart names no vertical resolution
    // ---- The halftone tool's own results ----
    kPdEngineFailed = 11,  // memory, engine creation, halftone or output
    kPdException = 12,     // an exception that is not a print-data failure
    kPdNoColourSetUp = 13, // the halftone loop found no colour set-up
    kPdOptionRefused = 14, // an option of the colour engine refused
    kPdNotBuilt = 15,      // a stage of the tool that this build does not have
    kPdEngineStatus = 16,  // an imaging engine's status (Status.h), answered by the tool as it is
    // ---- The band generator's refusals (bandweave/BandWeave.h) ----
    kPdBwDotMode = 17,    // a dot mode outside the table of modes
    kPdBwWidth = 18,      // a width of 0, or a line too wide for the raster command
    kPdBwWeaveType = 19,  // no pass writer for the weave type
    kPdBwRefused = 20,    // the caller's refuse flag
    kPdBwResolution = 21, // a resolution the commands or the pass table cannot express
    kPdBwPlanes = 22,     // a plane count outside 1 to 8
    kPdBwNoPasses = 23,   // the weave type's table has no passes at this resolution
    kPdBwTable = 24,      // a pass table whose words would read outside it or divide by zero,
                          // or whose passes leave a line unprinted at the page end
    kPdBwTableType = 25,  // a selection entry brings a table for a type without one
    kPdBwOverride = 26, // the override file cannot be read, or a number is missing or out of range
    kPdBwNoBuffer = 27, // all band buffers are in use
    kPdBwNotStarted = 28, // a line or a page end without a successful initialisation
    // ---- The halftone tool's TIFF outputs' refusals (halftone-tool/output/TiffOutputs.h) ----
    kPdOutPlanes = 29, // a plane count the output does not write
    kPdOutBits = 30,   // a bit offset, dot bits or width the output does not write
    // ---- The microweave engine's reasons (the words of its status, below) ----
    kPdMwNoRoom = 31,   // no free raster entry, and the caller does not let passes print
    kPdMwWaitData = 32, // a raster the pass prints has not arrived yet
    kPdMwBuffer = 33,   // the raster buffer or its spill file cannot be made
    kPdMwCommand = 34,  // a printer command cannot be built or sent
    kPdMwFeed = 35,     // a feed rule, footer rule or dot division fails
    kPdMwNoPass = 36,   // no pass left: the page has ended
    kPdMwHead = 37,     // the head cannot be placed or its nozzles assigned
    kPdMwSpill = 38,    // a spill-file read or write failed
    kPdMwStore = 39,    // a line does not fit its raster
};
using enum PdCode;

// The category of PdCode ("print data"); its messages name the result.
const std::error_category& PdCategory() noexcept;
std::error_code make_error_code(PdCode code) noexcept;

// A PdCode thrown: what a constructor refusing its arguments, or a stage that must unwind the
// line loop, throws. The one boundary that runs the stage catches it and answers its code.
class PdError : public std::system_error {
public:
    explicit PdError(PdCode code) : std::system_error(make_error_code(code)) {}
    PdCode pdCode() const noexcept { return static_cast<PdCode>(code().value()); }
};

// Runs `step` (a callable answering a PdCode) and answers its code, or what it threw as a code:
// kPdNoMemory for std::bad_alloc, a PdError's own code, kPdFailure for anything else.
template <class Step>
PdCode CatchingFailures(Step&& step) noexcept {
    try {
        return step();
    } catch (const std::bad_alloc&) {
        return PdCode::kPdNoMemory;
    } catch (const PdError& e) {
        return e.pdCode();
    } catch (...) {
        return PdCode::kPdFailure;
    }
}

// ---- The halftone tool's result codes (its main function's answer) ----
inline constexpr int32_t kToolOK = 0;
inline constexpr int32_t kToolRefused = 1;            // command line, parameters or set-up refused
inline constexpr int32_t kToolEngineFailed = 2;       // memory, engine creation, halftone or output
inline constexpr int32_t kToolException = 3;          // an exception that is not a PdError
inline constexpr int32_t kToolResourceMissing = 4;    // a colour resource missing or refused
inline constexpr int32_t kToolWriteFailed = 5;        // a page record not written
inline constexpr int32_t kToolNoColourSetUp = 255;    // the halftone loop found no colour set-up
inline constexpr int32_t kToolOptionRefused = 0x4000; // an option of the colour engine refused
// A stage of the tool that this build does not have yet.
inline constexpr int32_t kToolNotBuilt = 0x4E42;

// ---- The microweave engine's status words (STATUS_REC::error, MwRecords.h) ----
inline constexpr int32_t kMwErrNone = 0; // no reason: success, or a failure without a word
inline constexpr int32_t kMwErrNoRoom = 1;
inline constexpr int32_t kMwErrWaitData = 3;
inline constexpr int32_t kMwErrBuffer = 4;
inline constexpr int32_t kMwErrCommand = 7;
inline constexpr int32_t kMwErrFeed = 8;
inline constexpr int32_t kMwErrNoPass = 9;
inline constexpr int32_t kMwErrHead = 10;
inline constexpr int32_t kMwErrSpill = 11;
inline constexpr int32_t kMwErrStore = 12;

// ---- The one table (PdError.cpp) ----

// The print-job result (HTMWProtocol.h): kPdOk -> kHTMWOK, kPdDiskFull -> kHTMWDiskFull,
// kPdWriteFailed, kPdEngineFailed and kPdException -> kHTMWWriteFailed, kPdOpenFailed ->
// kHTMWOpenFailed, kPdReadFailed -> kHTMWReadFailed, kPdFlushFailed -> kHTMWFlushFailed,
// kPdNoMemory -> kHTMWNoMemory, kPdInvalid -> kHTMWInvalid, kPdMissingResource ->
// kHTMWMissingResource, kPdNoVerticalResolution -> kHTMWNoVerticalResolution; kPdFailure, the
// tool's other results, the band generator's and the TIFF outputs' refusals and any value
// outside the enumeration -> kHTMWFailure.
int32_t ToJobResult(PdCode code);
// The halftone tool's result: kPdOk -> kToolOK, kPdInvalid and kPdOpenFailed -> kToolRefused,
// kPdEngineFailed -> kToolEngineFailed, kPdMissingResource -> kToolResourceMissing,
// kPdFlushFailed and kPdWriteFailed -> kToolWriteFailed, kPdNoColourSetUp, kPdOptionRefused and
// kPdNotBuilt -> their kTool codes; any other (kPdEngineStatus too) -> kToolException.
int32_t ToToolResult(PdCode code);
// The same, except that kPdEngineStatus answers `engineStatus` as it is: a good run whose
// release of a colour engine failed answers that release's status (Status.h).
int32_t ToToolResult(PdCode code, int32_t engineStatus);
// The PdCode of a tool result: the first row of the table that answers it (kToolRefused ->
// kPdInvalid, kToolWriteFailed -> kPdFlushFailed, kToolException -> kPdException), kPdFailure for
// a value the tool never answers.
PdCode FromToolResult(int32_t toolResult);
// The microweave engine's status word: kPdMwNoRoom -> kMwErrNoRoom, kPdMwWaitData ->
// kMwErrWaitData, kPdMwBuffer -> kMwErrBuffer, kPdMwCommand -> kMwErrCommand, kPdMwFeed ->
// kMwErrFeed, kPdMwNoPass -> kMwErrNoPass, kPdMwHead -> kMwErrHead, kPdMwSpill -> kMwErrSpill,
// kPdMwStore -> kMwErrStore; kPdOk and every other code (a failure without a word of its own)
// -> kMwErrNone.
int32_t ToMwStatus(PdCode code);

} // namespace hl::pd

template <>
struct std::is_error_code_enum<hl::pd::PdCode> : std::true_type {};
