// The halftone tool ("ht2"): reads one image, converts and halftones it through the imaging
// engine and hands the lines to an output chosen by the output name; on the plug-in road the
// output appends the raster part of the printer job. exemain is the tool's main function, run
// in-process by the job driver with the argument vector it builds, or by the stand-alone
// command line. Messages go to the standard error stream.
//
// The argument vector has no program name: word 0 names the input.
#pragma once

#include "common/JobStream.h"
#include "halftone-tool/tool/Ht2Para.h"
#include "halftone-tool/tool/ToolStages.h"
#include "road/JobChecks.h"

#include <cstdint>
#include <functional>
#include <cstdio>
#include <span>
#include <string>

namespace hl::genB {

inline constexpr const char* kToolVersion = "ht_20040723a";

// What the tool builds differ in: the keyword table, the output of a printer job ("out"
// naming none of the other outputs) and whether the run writes the page-size records
// (SetPaperSize) ahead of the raster. A job file handed in by the caller is always written by
// the printer-job output: the job's path is only a path, so a name ending ".tif" or ".h2o",
// "null" or one beginning "s:" cannot divert or discard the raster.
// A job's run names its planes seam too (road/HalftonePlanes.h): every output line then goes
// to it as well, whatever the output.
struct ToolVariant {
    std::span<const Ht2ParaEntry> keywords = Ht2Para;
    OutputKind printerJob = OutputKind::UniversalMw;
    bool paperSizeRecords = true;
    road::HalftonePlanes* planes = nullptr;
};
// The B1 tool (the universal microweave output, the page-size records) and the B2 tool (its own
// keyword table, the band microweave output; its job writer's header holds the page format).
inline const ToolVariant kToolB1{};
inline const ToolVariant kToolB2{Ht2ParaB2, OutputKind::BandMw, false};

// The output the run writes: the variant's printer-job output for a job file handed in, else
// the one "out" names.
OutputKind OutputOf(const ToolVariant& variant, const std::string& out, int jobFile);

// Runs the tool with the stages of this build (MakeToolStages) and the keyword table; answers
// the tool's result code: the run's PdCode through ToToolResult, so a kTool* code, or for a good
// run whose colour engine's release failed that release's engine status (common/Status.h).
// `jobFile` is the job file that "out" names when the caller holds it open, positioned where the
// raster part goes: the run writes the job through it (a duplicate it closes; `jobFile` stays
// open). With pd::kNoJobFile the run's writers open "out" by its name.
int32_t exemain(int32_t argc, char** argv, const char* mwFolder,
                std::span<const Ht2ParaEntry> keywords = Ht2Para, int jobFile = pd::kNoJobFile);
// The same with the caller's stages.
int32_t exemain(int32_t argc, char** argv, const char* mwFolder, ToolStages& stages,
                std::span<const Ht2ParaEntry> keywords = Ht2Para, int jobFile = pd::kNoJobFile);
// The same for a tool variant.
int32_t exemain(int32_t argc, char** argv, const char* mwFolder, const ToolVariant& variant,
                int jobFile);
int32_t exemain(int32_t argc, char** argv, const char* mwFolder, ToolStages& stages,
                const ToolVariant& variant, int jobFile);

// The command line: the input form and words, then the keyword pairs, then the parameter file
// and the pairs once more (so the command line wins). kPdOk; kPdInvalid after the message (and
// the usage where the form of the input is wrong), kPdOpenFailed when the parameter file does
// not open. `argv` is null-terminated.
pd::PdCode get_params(char** argv, ToolRecords& records,
                      std::span<const Ht2ParaEntry> keywords = Ht2Para);
// Applies the pairs from `first` on: kPdOk, or kPdInvalid after "command line parameter error \n".
pd::PdCode SetParaFromArg(char** argv, ToolRecords& records, int32_t first,
                          std::span<const Ht2ParaEntry> keywords = Ht2Para);
// Opens the dot-count log of the input form ("a+") and writes the time and the arguments; null
// after its message when it does not open.
std::FILE* LogOpen(char** argv, int32_t argc, InputKind kind);
// The dot-count log name of an input form.
const char* CntDOutFName(InputKind kind);
// Prints the usage.
void PrintUsage();

// The halftone tool's main function (argument count, argument vector, microweave resource
// folder, the open job file the vector's "out" names, to be written from its offset on),
// answering the tool's result code.
using ToolMain =
    std::function<int32_t(int32_t argc, char** argv, const char* mwFolder, int jobFile)>;

using road::strcaserncmp;
// The number of leading words of a null-terminated array that strtol reads completely.
int32_t num_str_ar_chk(char* const* words);
// The first occurrence of the pattern in the text, or null.
const char* mstrchr(const char* text, const char* pattern);

} // namespace hl::genB
