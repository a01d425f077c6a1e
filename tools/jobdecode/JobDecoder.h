// Decoder of our printer jobs, for tests and diagnostics: parses a job file into its header,
// page, pass and raster commands, undoes the PackBits coding of the raster rows and places
// their dots where the printer would (pass position, feed, nozzle spacing, the column step of a
// pass that prints every n-th dot), rebuilding the dot planes of the page.
//
// The job is outside input: every read is bounded, and a malformed or unknown command is
// reported with its offset (decoding stops there, since the stream cannot be resynchronised).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace hl::jobdecode {

struct DecodeOptions {
    // Resolutions; 0 takes them from the job's unit command (ESC ( U), else 720.
    int32_t h_res = 0;
    int32_t v_res = 0;
    // Bits per dot of ESC . rasters (ESC i carries its own).
    int32_t bits_per_dot = 2;
    // Vertical position of raster 0 (the engine's top offset), in rasters.
    int32_t top_offset = 0;
    // Limits: rasters 0 .. max_rasters - 1 and dots 0 .. max_dots - 1 are kept; dots outside
    // them are errors. Decoding stops after max_errors errors.
    int32_t max_rasters = 1 << 16;
    int32_t max_dots = 1 << 17;
    size_t max_errors = 64;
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

// One colour's dots: row r holds the dot values (0 to 3) of raster r, dot by dot.
struct DotPlane {
    std::map<int32_t, std::vector<uint8_t>> rows;
};

struct DecodedJob {
    std::vector<JobCommand> commands;
    std::vector<JobError> errors;
    // Planes by the printer's colour code (ESC r n: n; ESC ( r: first byte x 256 + second;
    // ESC i: its colour byte).
    std::map<int32_t, DotPlane> planes;
    int32_t raster_bands = 0;
    int32_t pages = 0;            // form feeds
    int32_t overlapping_dots = 0; // dots that a second pass printed again
    int32_t h_res = 0;
    int32_t v_res = 0;
    bool ok() const { return errors.empty(); }
};

DecodedJob DecodeJob(std::span<const uint8_t> job, const DecodeOptions& options = {});

// Row `raster` of a plane packed like the halftone tool's lines: `bits` per dot from the most
// significant bit, `bytes` long (zeros where the plane has no dot).
std::vector<uint8_t> PackedRow(const DotPlane& plane, int32_t raster, int32_t bits, size_t bytes);

} // namespace hl::jobdecode
