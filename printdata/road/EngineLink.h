// What every engine link of the chart-job drivers shares: where the numbered resource files
// lie, the whole-file read, the line buffers, and the two ways to run a page: batch by batch in
// line, or on the band pipeline with the engine's split bands.
#pragma once

#include "common/PdError.h"
#include "engine-b/EngineTypes.h"
#include "engine-b/halftone/BandPlanes.h"
#include "foundation/SafeFiles.h"
#include "road/BandPipeline.h"
#include "road/CCreatePrn.h"
#include "road/ChartEngineLink.h"
#include "road/DataInput.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace hl::road {

// Where the numbered resource files lie: a folder and a file-name pattern with one "%3.3d" (the
// number, three digits at least). Only the name is formatted, never the folder.
struct ResourceTemplate {
    std::filesystem::path folder;
    std::string namePattern; // e.g. "Wumk%3.3d.bin"

    // Splits a whole template ("<folder>/HT/Wumk%3.3d.bin") at its last "/".
    static ResourceTemplate Split(const std::string& whole);
    // The path of resource n.
    std::filesystem::path PathOf(int32_t n) const;
};

// Reads a whole regular file of at most maxBytes bytes (ReadRegularFile: the open never blocks):
// kPdInvalid for an empty path or a larger file (refused unread), kPdMissingResource when it
// does not open, is no regular file or reads short, kPdNoMemory.
PdCode ReadWholeFile(const std::filesystem::path& path, std::vector<uint8_t>& out,
                     size_t maxBytes = kAnyFileSize);

// The line buffers of an engine link: L input lines of the input's destination line size (L =
// `batch`: 2 when HT_INFO word 8 is 0, else 1), where a batch's line is copied when a later line
// of the batch would be read over it (else the engine reads the input's own line), and two
// output lines of the ink planes of HT_INFO word 3 (InkPlanesOf: eight, or ten for ten inks) of
// `planeBytes` = ceil(D x B / 8) bytes each, D = `dots` =
// pixels x the input's horizontal expansion x (HT_INFO word 7 + 1), B = word 6 bits per dot.
struct LinkLines {
    std::array<std::vector<uint8_t>, 4> in;
    std::array<std::vector<uint8_t>, 2> out;
    uint32_t batch = 2;
    uint32_t dots = 0;
    uint32_t planeBytes = 0;

    // Sizes the buffers for `input` and `ht` (std::bad_alloc when they cannot be had).
    void Allocate(const CDataInput& input, const pd::HT_INFO& ht);
    void Release();
};

// The engine's halftone of one batch: the input lines (null past `given`), the output lines and
// the number of input lines given; the engine's code.
using BatchHalftone =
    std::function<int32_t(const uint8_t* const* src, uint8_t* const* dst, uint32_t given)>;

// One batch of a link's page: pulls up to `lines.batch` input lines (a short last batch of an
// 8- or 10-channel input repeats its last line, so the engine always gets a whole batch), runs
// `halftone`, hands each output line to the writer and counts it in `written`. kPdOk with `ended`
// true when the input was used up with `expected` lines written; kPdFailure when it ended short
// of that; the engine's code through EngineCodeToPdCode; the input's and the writer's codes.
PdCode HalftoneBatch(CDataInput& input, CCreatePrn& writer, const pd::HT_INFO& ht,
                     LinkLines& lines, uint64_t expected, uint32_t& written, bool& ended,
                     const BatchHalftone& halftone);

// The ordered step of one batch (engine-b/halftone/BandPlanes.h, genB::HalftoneSplit): the input
// lines (null past `given`), the output lines, the number of input lines given, the output lines
// of the page before the batch, whether no plane of an earlier batch runs, and the planes it
// leaves to run; the engine's code (kStatusWaitForPlanes: run it again once no plane runs).
using BandSplit = std::function<int32_t(const uint8_t* const* src, uint8_t* const* dst,
                                        uint32_t given, uint32_t lineNo, bool idle,
                                        genB::HtBandPlanes& planes)>;

// A link's page with the bands' ink planes on plane workers of the module's worker pool and the
// output on a stage of its own, the same job as HalftoneBatch run to the end: each batch is read
// and split on the calling thread (so the engine's one random sequence fixes only this order),
// its planes run on the workers, and the output writes the lines in page order once their planes
// have run. Waits sleep. A failed read or split ends the page once the lines before it are out,
// with its code; a failed write ends it at once and its code wins. Results as HalftoneBatch's at
// the end of the input; std::bad_alloc and std::system_error when the workers or buffers cannot
// be had. The planes run on `threads.planeThreads` workers and the output's helpers.
PdCode HalftonePipelined(CDataInput& input, CCreatePrn& writer, const pd::HT_INFO& ht,
                         const LinkLines& lines, uint64_t expected, const BandSplit& split,
                         const HalftoneThreads& threads);

// The page of a generation's engine link: batch by batch in line, or on the band pipeline with
// the engine's split bands (unless the halftone loop is set to run in line,
// kHalftonePipelineVariable, as the job's thread knobs read at its set-up say); the job is the
// same either way. A link supplies its engine's two
// halftone calls, whether its engine is set up, and its page end; its InitMRHT attaches the job's
// objects (Attach) and sizes the lines (m_lines.Allocate).
class BandLink : public ChartEngineLink {
public:
    // Attaches the job's objects and creates the engine (CreateEngine), then sizes the line
    // buffers; any failure finishes the link (FinishMRHT). kPdInvalid for a null argument,
    // kPdFailure when the engine is made already; CreateEngine's codes; kPdNoMemory.
    pd::PdCode InitMRHT(const pd::CMM_INFO* cmm, const pd::HT_INFO* ht, CDataInput* input,
                        CCreatePrn* writer) final;
    // The whole page, then the page end (also after a failed page, its failure replacing the
    // page's result): the writer's top dummy rasters (ReturnTopDummy blank lines), the chart's
    // lines, and once every expected line is out the bottom dummy rasters; each write is
    // checked. HalftonePipelined's or HalftoneBatch's codes, the writer's, kPdInvalid without
    // an input or a writer.
    pd::PdCode HalftoneExec() override;
    // One batch: kPdOk with `ended` false (more to do), kPdOk with `ended` true (end of image),
    // or the failure; kPdInvalid when the engine is not set up. `written` counts the output
    // lines handed to the writer.
    virtual pd::PdCode HalftoneCall(uint32_t& written, bool& ended);

    // The output lines the whole image gives: N x Y x (K + 1) (N image lines, Y the input's
    // vertical repeat, K HT_INFO word 8); 0 before Attach.
    uint64_t ExpectedLines() const;
    uint32_t PlaneBytes() const { return m_lines.planeBytes; }
    uint32_t Dots() const { return m_lines.dots; }

protected:
    // Whether any part of the engine is made (a second set-up is refused).
    virtual bool EngineMade() const { return EngineReady(); }
    // Creates the engine for the job (it may throw; InitMRHT answers what it threw as a code).
    virtual pd::PdCode CreateEngine(const pd::CMM_INFO& cmm, const pd::HT_INFO& ht) = 0;
    // Whether the engine halftones.
    virtual bool EngineReady() const = 0;
    // One group of input lines into its output lines; `lineNo` counts the page's output lines
    // before it. The engine's code.
    virtual int32_t EngineHalftone(const uint8_t* const* src, uint8_t* const* dst, uint32_t given,
                                   uint32_t lineNo) = 0;
    // The same group's ordered step, its planes left in `planes` (BandSplit).
    virtual int32_t EngineSplit(const uint8_t* const* src, uint8_t* const* dst, uint32_t given,
                                uint32_t lineNo, bool idle, genB::HtBandPlanes& planes) = 0;
    // Closes the page in the engine (none by default).
    virtual pd::PdCode PageEnd() { return pd::kPdOk; }

    const pd::CMM_INFO* m_cmmInfo = nullptr;
    const pd::HT_INFO* m_htInfo = nullptr;
    CDataInput* m_input = nullptr;
    CCreatePrn* m_writer = nullptr;
    LinkLines m_lines;
    // The job's thread knobs, read as it sets up (InitMRHT).
    HalftoneThreads m_threads;
};

} // namespace hl::road
