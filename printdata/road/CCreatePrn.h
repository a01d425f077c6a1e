// The printer-job writers of front end A. CCreatePrn is the base: it owns the job's file (one per
// job, opened three times: "wb" for the header, "ab" for the raster, "ab" for the footer), writes
// blocks with one error rule, frames the job with the records every model shares (the preamble
// and the remote-mode job end) and hands the raster to the band generator (bandweave/), whose
// output goes through RasterOutput into the same file. The model writers derive from it:
// CCreatePrnWumk (QM09) and CCreatePrnVUD (QM10 to QM12).
//
// The job order: WriteHeader, PreviousRasterOutput, WriteData once per halftoned raster line (all
// ink planes of the line: eight, or the count the model's raster start names), AfterRasterOutput, WriteFooter; after an error ClosePrn.
//
// Results (common/PdError.h): kPdOk; kPdOpenFailed the file cannot be opened; kPdFlushFailed a
// write, flush or close failed (a write failure in the raster is sticky: every later raster step
// answers it too); kPdNoMemory no band buffer back from the generator; kPdFailure wrong state (a
// file already open, or none) or an unexpected failure; kPdInvalid an invalid argument or value.
#pragma once

#include "bandweave/BandWeave.h"
#include "common/JobStream.h"
#include "common/PdError.h"
#include "engine-b/EngineTypes.h"
#include "road/HalftonePlanes.h"
#include "road/JobRequest.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace hl::road {

using pd::PdCode;
using enum pd::PdCode;
using Bytes = std::vector<uint8_t>;

// What the writers take of the job's print-mode row.
struct RasterMode {
    int16_t outputBit = 2; // bits per dot: 1 gives dot-mode code 213, else 233
    int16_t dotSize = 0;   // the row's dot size (100 + the file's number)
    uint8_t interlace = 0; // the row's interlace mode (the QM13/QM14 form sends it)
};

// Record bytes the models share.
inline constexpr uint8_t kRemoteStart[13] = {0x1B, 0x28, 0x52, 0x08, 0x00, 0x00, 'R',
                                             'E',  'M',  'O',  'T',  'E',  '1'};
inline constexpr uint8_t kRemoteEnd[4] = {0x1B, 0x00, 0x00, 0x00};
inline constexpr uint8_t INITIALLIZE[2] = {0x1B, 0x40};
// The preamble's magic run.
inline constexpr size_t kMagicBytes = 16384;
inline constexpr uint8_t kMagic = 0x11;
// The name the job records carry (15 characters).
inline constexpr std::string_view kJobName = "MIRAL HueLedger";
// Planes of every front-end-A raster line.
inline constexpr int32_t kPlanes = 8;

// A remote-mode record: two letters, the 16-bit little-endian count and the data.
Bytes RemoteRecord(const char (&name)[3], std::span<const uint8_t> data);
Bytes RemoteRecord(const char (&name)[3], std::initializer_list<uint8_t> data);
// The same with the data given as text bytes.
Bytes TextRecord(const char (&name)[3], const std::string& data);
// Appends `bytes` to `to`.
void Append(Bytes& to, std::span<const uint8_t> bytes);
// `text` cut or padded with blanks to `width` characters (the header's name fields).
std::string BlankPadded(std::string_view text, size_t width);
// The "%dx%d" text of the two resolutions.
std::string ResolutionText(uint32_t hRes, uint32_t vRes);
// The JS record of both models: "JS", 20 + n, 00 00 00, the job name, a blank, the text, 00.
Bytes JobStartRecord(const std::string& resolution);
// The JH record with the resolution text: 00 02 00 00 00 00, the job name, a blank, the text.
Bytes JobNameRecord(const std::string& resolution);
// The JU record: 00 00 00 and the job name.
Bytes JobUserRecord();
// What the preamble repeats before a second block: 00 00 00 and the job-language switch.
Bytes JobLanguageSwitch();
// The media id sent for a job's media and paper path.
uint32_t MediaIdSent(uint32_t media, uint32_t paperPath);
// The computer's name as the platform reports it (at most 1023 characters).
std::string GetHostName();
// The operating-system name the header carries ("Mac OS X"), written into the buffer as
// GetOSVersionString always has: 0 for a null buffer or size 0; else the text with its
// terminator when it fits, or its first `size` characters; 1.
int GetOSVersionString(char* buffer, uint32_t size);

// The pattern length kept of a nozzle-pattern file: up to and including the CR of its last CR FF
// pair, or all of it.
std::size_t NozzlePatternLength(std::span<const uint8_t> file);
// The nozzle-check pattern files in a plug-in's resource folder, one for the pages of each dot
// mode (a printer prints a page in one): two bits per dot, one bit per dot. A pattern uses the
// raster resolution of the page it is appended to (it sends no ESC ( D).
inline constexpr const char* kNozzlePatternName = "NozzlePattern.prn";
inline constexpr const char* kNozzlePattern1BitName = "NozzlePattern1Bit.prn";
// The pattern file for pages of `bitsPerDot` bits per dot.
constexpr const char* NozzlePatternName(int32_t bitsPerDot) {
    return bitsPerDot == 1 ? kNozzlePattern1BitName : kNozzlePatternName;
}
// The nozzle-check pattern file, cut after the CR of its last CR FF pair: kPdOk,
// kPdMissingResource (missing or unreadable) or kPdNoMemory.
PdCode LoadNozzlePattern(const std::filesystem::path& file, Bytes& out);
// The paper a nozzle-check pattern printed after the chart takes, in 1/360 inch (0.6 inch, the
// feed the printers make before their own pattern; the shipped pattern files fit in it). The
// page a job declares holds it, or a printer that honours the page would eject the page first.
inline constexpr int32_t kNozzlePatternLength360 = 216;
// A feed of `rasters` at `vRes` dpi in 1/360 inch, rounded up (0 for no resolution).
int32_t FeedLength360(int32_t rasters, uint32_t vRes);

class CCreatePrn {
public:
    // The writer of `request` into the file `file` (the job file, or the staged file the driver
    // gives it its name when complete). jobControl 0 leaves out the preamble, the remote-mode
    // header and the job end.
    CCreatePrn(const JobRequest& request, std::filesystem::path file,
               uint16_t jobControl = 1);
    CCreatePrn(const CCreatePrn&) = delete;
    CCreatePrn& operator=(const CCreatePrn&) = delete;
    virtual ~CCreatePrn();

    // Writes the job through `jobFile` (a descriptor the driver keeps open, such as a staged
    // job file's) instead of opening the path: no name is looked up again, so nothing planted
    // under the path meanwhile (a link) is ever written through. An opening for "w" empties
    // the file and starts it again; "a" goes on at its end.
    void UseJobFile(int jobFile) { m_jobFile = jobFile; }
    // The job's planes seam (JobDriver::Planes), or null: every raster line WriteData takes
    // after the raster start goes to it as well.
    void CollectPlanes(HalftonePlanes* planes) { m_planes = planes; }
    // Whether the job's halftone loop runs on threads, as the engine link chose it from the
    // job's thread knobs at its set-up: a writer may then hand its file writes to stages of
    // their own, `writeStages` of them (HalftoneThreads::writeStages). Off until the link says
    // so.
    void HalftoneOnThreads(bool onThreads, int32_t writeStages = 1) {
        m_halftoneOnThreads = onThreads;
        m_writeStages = writeStages;
    }

    virtual PdCode PreviousRasterOutput(const pd::HT_INFO* ht, const RasterMode* mode,
                                        float width, float height);
    virtual PdCode AfterRasterOutput();
    // kPdFailure when a file is open already; kPdInvalid for an empty path; kPdOpenFailed.
    PdCode OpenPrn(const char* mode);
    // kPdFailure when no file is open; kPdFlushFailed when closing fails (the file is closed).
    PdCode ClosePrn();
    // kPdInvalid when no file is open; kPdFlushFailed.
    PdCode Flush();
    // One halftoned raster line. The base writes it as it is.
    virtual PdCode WriteData(const uint8_t* line, size_t length);
    PdCode WriteHeader();
    PdCode WriteFooter();

    // The blank raster lines the engine link hands over before the chart's first line and
    // after its last (the model's top and bottom dummy rasters): none in the base.
    virtual int32_t ReturnTopDummy() const { return 0; }
    virtual int32_t ReturnBottomDummy() const { return 0; }
    // The stages the writer runs beside the halftone loop for its file writes and their coding,
    // once its raster has started: none in the base.
    virtual int32_t WriteStages() const { return 0; }

    bool IsOpen() const { return m_file != nullptr; }
    // Whether a write of the raster failed (sticky for the job).
    bool WriteFailed() const { return m_writeFailed; }

    // The model's remote-mode header records (after the preamble): none in the base.
    virtual PdCode setHeaderRMT(Bytes& out) const {
        out.clear();
        return kPdOk;
    }

protected:
    virtual PdCode writeHeaderPRV();
    // setHeaderRMT's records.
    virtual PdCode writeHeaderRMT();
    virtual PdCode writeFooterPRV() { return kPdOk; }
    virtual PdCode writeFooterRMT();

    // Writes the bytes to the open file: kPdInvalid for no file, null bytes or none;
    // kPdFlushFailed on a short write.
    PdCode writeFunc(const uint8_t* bytes, size_t length);
    PdCode writeFunc(std::span<const uint8_t> bytes) { return writeFunc(bytes.data(), bytes.size()); }
    // The band generator's output routine: writes into the open file, false (and the sticky
    // flag) on a short write or without a file.
    bool RasterOutput(const uint8_t* bytes, size_t length);

    // The raster of the models: starts the generator (after choosing "reef" and checking the
    // vertical resolution) with `init` (output, dot mode, widths filled in here; planes too,
    // kPlanes, unless `init` names them) and takes its first buffer. kPdInvalid, kPdNoMemory,
    // kPdFailure (refused start), the file's codes; a failure after the opening closes the file.
    PdCode startRaster(const pd::HT_INFO& ht, const RasterMode& mode, bw::BwInit init);
    // The left margin in dots of the horizontal resolution (single precision, truncated).
    int32_t leftMarginDots() const;

    // Opens the file with `mode`, runs the two steps, closes it; every failure closes it too.
    PdCode framed(const char* mode, PdCode (CCreatePrn::*first)(), PdCode (CCreatePrn::*second)());

    const JobRequest& m_request;
    std::filesystem::path m_path;
    uint16_t m_jobControl;
    int m_jobFile = pd::kNoJobFile; // the path is opened
    HalftonePlanes* m_planes = nullptr;
    bool m_halftoneOnThreads = false; // HalftoneOnThreads
    int32_t m_writeStages = 1;
    std::FILE* m_file = nullptr;
    std::unique_ptr<char[]> m_streamBuffer; // the open stream's buffer (BufferJobStream); outlives it
    bool m_writeFailed = false;
    std::unique_ptr<bw::BandWeaver> m_weaver; // one per job: its tables start afresh
    uint8_t* m_pBandBuffer = nullptr;
    int32_t m_width = 0;
    int32_t m_lineBytes = 0;
    int32_t m_planeCount = kPlanes; // ink planes of a raster line
};

} // namespace hl::road
