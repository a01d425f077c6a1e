// The seam between the halftone tool's main road and the stages it drives: the set-up of the
// input chain and geometry, the page-size records, the output classes and the engine wrapper.
// Each stage is an interface; a build without a stage uses a stand-in, which refuses with
// PdError(kPdNotBuilt) (the tool's kToolNotBuilt, after a message naming the stage) instead of
// doing half the work.
#pragma once

#include "common/PdError.h"
#include "halftone-tool/tool/HtParams.h"
#include "microweave/OutputCL.h"
#include "road/HalftonePlanes.h"

#include <cstdint>
#include <memory>
#include <string>

namespace hl::genB {

// Result codes of the tool's main function (common/PdError.h, where its table to the family's
// PdCode is).
using pd::kToolEngineFailed;
using pd::kToolException;
using pd::kToolNoColourSetUp;
using pd::kToolNotBuilt;
using pd::kToolOK;
using pd::kToolOptionRefused;
using pd::kToolRefused;
using pd::kToolResourceMissing;
using pd::kToolWriteFailed;

// The output classes, chosen by the text of `out` (ChooseOutputKind answers UniversalMw for
// a printer job; the B2 tool's printer job is BandMw).
enum class OutputKind {
    TiffPlanes,   // ".tif"/".tiff" containing "%d": one TIFF per plane
    Tiff2Bit,     // ".tif"/".tiff" containing "%D": 2-bit planes
    Tiff,         // other ".tif"/".tiff": 1-bit TIFF
    Null,         // exactly "null"
    HalftoneDump, // ".h2o"
    SimpleMw,     // beginning "s:": the simple printer command stream
    UniversalMw,  // anything else (B1 tool): the microweave output that writes the printer job
    BandMw        // anything else (B2 tool): the band microweave output (InitMwOut)
};
OutputKind ChooseOutputKind(const std::string& out);

class InputCL; // the line input chain (image input)

// An output object: takes the halftoned lines (GetBuffer, Out) and ends the output (Flush).
using OutputCL = hl::mw::OutputCL;

// The engine wrapper: colour set-up, test tables, the halftone line loop and release.
class MrhtInterface {
public:
    virtual ~MrhtInterface() = default;
    // Colour set-up of table 0 or 1: kPdOk; kPdInvalid for another table or a refused HT_INFO,
    // kPdOptionRefused, kPdEngineFailed (no colour engine) or kPdMissingResource.
    virtual pd::PdCode ProcCm(HtCmmInfo& cmm, HtHtInfo& ht, HtInternalParamST& ip,
                              int32_t table) = 0;
    // A test colour table in place of the colour engine: kPdOk; kPdInvalid for a table other
    // than 0 and 1, kPdNoMemory when memory runs out.
    virtual pd::PdCode MkTestLut(HtHtInfo& ht, int32_t table) = 0;
    // The line loop: kPdOk, kPdEngineFailed, kPdFlushFailed (the output's end not written) or
    // kPdNoColourSetUp.
    virtual pd::PdCode HalftoneMainLoop(InputCL* input, OutputCL* output, HtInternalParamST& ip,
                                        char** argv, int32_t argc) = 0;
    // The engines' own status (common/Status.h): kStatusOk, or the first failing release of a
    // colour engine.
    virtual int32_t ReleaseMrht() = 0;
    virtual void ChangeHtHtType(int32_t type) = 0;
    // The table listing: kPdOk; kPdInvalid for another flag, no table or a grid too fine to list,
    // kPdOpenFailed when the listing file cannot be written (each the tool's kToolRefused).
    virtual pd::PdCode DispLut(int32_t table, int32_t flag) = 0;
    virtual void LutDump(int32_t table) = 0;

    static const char* GetRgbInputModeStr() { return "RGB:"; }
    static const char* GetIntentChgModeStr() { return "independent"; }
    static const char* GetMrhtVerStr() { return "api6-type2-ver-2.00"; }
};

// The stages of one tool run; the object lives for the run and owns what it builds.
class ToolStages {
public:
    virtual ~ToolStages() = default;
    // Input source, modifiers and geometry: kPdOk, or kPdInvalid after the refusal's message.
    virtual pd::PdCode SetOtherPara(ToolRecords& records) = 0;
    // Appends the page-size records to the file named by `out`: kPdOk, kPdInvalid or
    // kPdWriteFailed (ToolSetUp.h SetPaperSize).
    virtual pd::PdCode SetPaperSize(ToolRecords& records) = 0;
    // The input chain's line buffer: false when there is no memory for it.
    virtual bool AllocateLineBuffer() = 0;
    virtual InputCL* Input() = 0;
    // The output object of the kind, or null (after its message) when it cannot be made.
    virtual std::unique_ptr<OutputCL> CreateOutput(OutputKind kind, ToolRecords& records,
                                                   const char* mwFolder) = 0;
    // The engine wrapper.
    virtual std::unique_ptr<MrhtInterface> CreateEngine() = 0;
};

// The geometry of the run's halftone dump and of its planes seam: the output type's planes, the
// output width, bits and plane stride, the halftone resolutions.
road::PlaneGeometry DumpGeometry(const ToolRecords& r);

// The stages of this build. A stage not built throws PdError(kPdNotBuilt) after printing
// "<stage> is not built yet\n".
std::unique_ptr<ToolStages> MakeToolStages();

} // namespace hl::genB
