// Decoder of printer jobs, for tests and diagnostics. It reads the command stream as the printer
// does and keeps its own model of the printer: the units, the page format (top and bottom
// margin, page length, paper size), the head's horizontal position after every command (a
// relative move counts from where the head is, and after a raster band the head stands where
// the band ended; a carriage return takes it back to the left edge; an absolute move counts
// from the left edge) and the vertical position after every feed (counted from the top margin;
// a page format set after a feed is measured from the feed's position, as the printer does).
// It undoes the PackBits coding of the raster rows and places their dots on the page (nozzle
// spacing and column step from the raster commands), rebuilding the dot planes of the page.
// Nothing of the engine that wrote the job is assumed: where the job puts a dot is where the
// decoder puts it.
//
// The job is outside input: every read is bounded, and a malformed or unknown command is
// reported with its offset (decoding stops there, since the stream cannot be resynchronised).
// The job can be read whole (DecodeJob) or as it arrives (JobStream), with the same result; a
// stream holds only the bytes of the command being read and the dots it keeps.
//
// A job that feeds the paper past the page's bottom margin (the printer ejects the page) is
// refused there; a dot outside the page (above the top margin, at or below the bottom margin,
// left of the left edge, beyond the limits of the options) is reported as an error, and so is
// a raster band the printer cannot print: an ESC ( D raster spacing or column step that is not a
// whole number of the page's rasters or dots, bits per dot other than those of the page's first
// band (a page prints in one dot mode), or a colour code of an ink the printer does not have.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace hl::jobdecode {

// A rectangle of the page in dots: columns x0 .. x1 - 1, rasters y0 .. y1 - 1 (rasters as in
// DotPlane).
struct DotRect {
    int32_t x0 = 0;
    int32_t y0 = 0;
    int32_t x1 = 0;
    int32_t y1 = 0;
};

struct DecodeOptions {
    // Resolutions of the planes; 0 takes them from the job's unit command (ESC ( U: the
    // horizontal and vertical units), else 720.
    int32_t h_res = 0;
    int32_t v_res = 0;
    // Bits per dot of ESC . rasters (ESC i carries its own).
    int32_t bits_per_dot = 2;
    // Limits: rasters from -max_rasters to max_rasters - 1 and dots 0 .. max_dots - 1 are kept;
    // dots outside them are errors. Decoding stops after max_errors errors.
    int32_t max_rasters = 1 << 16;
    int32_t max_dots = 1 << 17;
    size_t max_errors = 64;
    // The colour codes of the printer's inks (as DecodedJob::planes keys them); a raster band in
    // another colour is refused. Empty: every colour code is taken.
    std::vector<int32_t> inks;
    // The head's rows: the vertical offset, in rasters of the page, of the nozzles that print
    // each colour code from those of the head position (a head whose colour rows stand one
    // above the other; negative: above). A colour not named prints at the head position.
    std::map<int32_t, int32_t> row_offsets;
    // False: DecodedJob::commands stays empty (a stream then holds nothing per command).
    bool keep_commands = true;
    // When set, the planes keep only the dots inside the rectangles it answers for the planes'
    // resolutions (horizontal, vertical), asked again when a band is printed at others; every
    // dot is still checked against the page. overlapping_dots then counts the kept dots only.
    std::function<std::vector<DotRect>(int32_t h_res, int32_t v_res)> keep;
};

enum class CommandKind { Header, Page, Pass, Raster };

struct JobCommand {
    size_t offset = 0;
    CommandKind kind = CommandKind::Header;
    std::string name; // "ESC ( v", "ESC .", "REMOTE JS", "CR", ...
    std::vector<uint8_t> params;
};

struct JobError {
    size_t offset = 0;
    std::string message;
};

// One colour's dots on the page: row r holds the dot values (0 to 3) of the raster r rasters
// below the top edge of the paper (negative above it), dot by dot from the left edge.
struct DotPlane {
    std::map<int32_t, std::vector<uint8_t>> rows;
};

// The page format as the job set it, in rasters from the top edge of the paper (vertical) and
// dots (horizontal). Without a page format the top margin is the top edge and there is no
// bottom margin. A page format or page length set once the paper has been fed on the page
// makes the current position the top-of-form, from which the printer then measures the format
// (its margins here still count from the paper's top edge); a form feed returns to the edge.
struct PageFormat {
    int32_t top_of_form = 0;
    int32_t top_margin = 0;
    std::optional<int32_t> bottom_margin; // ESC ( c
    std::optional<int32_t> page_length;   // ESC ( C
    std::optional<int32_t> paper_width;   // ESC ( S, in dots
    std::optional<int32_t> paper_length;  // ESC ( S
};

struct DecodedJob {
    std::vector<JobCommand> commands;
    std::vector<JobError> errors;
    // Planes by the printer's colour code (ESC r n: n; ESC ( r: first byte x 256 + second;
    // ESC i: its colour byte).
    std::map<int32_t, DotPlane> planes;
    PageFormat page; // of the last raster band (the last page printed), else at the job's end
    std::vector<PageFormat> printed_pages; // the formats raster bands printed in, in order
    int32_t raster_bands = 0;
    int32_t pages = 0;            // form feeds
    int32_t overlapping_dots = 0; // dots that a second pass printed again
    int32_t h_res = 0;
    int32_t v_res = 0;
    bool ok() const { return errors.empty(); }
};

DecodedJob DecodeJob(std::span<const uint8_t> job, const DecodeOptions& options = {});

// A job decoded as its bytes arrive, in pieces of any size: feed() reads every command that is
// whole and keeps the command cut off by the piece's end (at most one command's bytes, and a
// piece of 64 KiB of the next bytes while it waits); finish() reads the last bytes and answers
// the job as DecodeJob answers it for all the bytes fed. Once decoding stopped (a fatal error,
// max_errors), further bytes are dropped. finish() is called once.
class JobStream {
public:
    explicit JobStream(const DecodeOptions& options = {});
    ~JobStream();
    JobStream(JobStream&&) noexcept;
    JobStream& operator=(JobStream&&) noexcept;

    void feed(std::span<const uint8_t> bytes);
    DecodedJob finish(std::span<const uint8_t> last = {});
    // What the stream holds: the bytes waiting for the rest of their command, the row being
    // unpacked and the dots in the planes.
    size_t heldBytes() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// Row `raster` of a plane from dot `first` on, packed like the halftone tool's lines: `bits`
// per dot from the most significant bit, `bytes` long (zeros where the plane has no dot).
std::vector<uint8_t> PackedRow(const DotPlane& plane, int32_t raster, int32_t bits, size_t bytes,
                               int32_t first = 0);

} // namespace hl::jobdecode
