// The halftone-plane dump (".h2o"): its byte layout, written by the halftone tool's dump output
// and by the planes seam of the job road, and the seam itself.
//
// The seam: when the environment variable HL_HALFTONE_PLANES names a file, a job collects the
// halftone planes its raster hands to the writer (every line, all its planes, as handed over)
// and, once the job file has its name, writes them to that file in the dump's layout. The
// variable is read once per job (HalftonePlanes::ForJob); without it no object exists and the
// raster's only cost is a null-pointer check per line. A failed write of the planes leaves the
// job as it is: the planes file is replaced atomically (a temporary file in its folder, renamed
// into place) or left untouched.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

namespace hl::road {

// Byte layout of the dump file (all numbers big-endian unsigned 32-bit).
namespace h2o {
inline constexpr uint8_t kMagic[4] = {0x23, 0x21, 0x41, 0x99};
inline constexpr size_t kPlanes = 8;
inline constexpr size_t kBits = 12;
inline constexpr size_t kWidth = 16;
inline constexpr size_t kLineBytes = 20;
inline constexpr size_t kLines = 24; // 0 until the dump is complete
inline constexpr size_t kVres = 28;
inline constexpr size_t kHres = 32;
inline constexpr size_t kHeaderSize = 64;
inline constexpr uint8_t kTrailer[4] = {0xAA, 0x55, 0xCC, 0x33};
} // namespace h2o

// The geometry of a dump: `planes` planes of `width` dots at `bits` bits a dot per line; a
// handed-over line holds its planes `planeStride` bytes apart (for the seam, 0: the line's
// length shared equally by its planes).
struct PlaneGeometry {
    int32_t planes = 0;
    int32_t width = 0;
    int32_t bits = 0;
    int32_t planeStride = 0;
    int32_t hres = 0;
    int32_t vres = 0;

    // Bytes of one plane of a line in the dump: (width x bits + 7) / 8.
    int32_t LineBytes() const { return int32_t((int64_t(width) * bits + 7) / 8); }
    // Whether the geometry can be dumped: at least one plane, dot and bit, and planes that
    // do not overlap.
    bool Valid() const {
        return planes >= 1 && width >= 1 && bits >= 1 &&
               (planes == 1 || planeStride >= LineBytes());
    }
};

// The dump's header for `lines` lines.
std::vector<uint8_t> H2oHeader(const PlaneGeometry& g, uint32_t lines);
// Appends the dump's form of one handed-over line (each plane's first LineBytes bytes).
void AppendH2oLine(std::vector<uint8_t>& to, const PlaneGeometry& g, const uint8_t* line);

// The environment variable that names the planes file.
inline constexpr const char* kHalftonePlanesVariable = "HL_HALFTONE_PLANES";

class HalftonePlanes {
public:
    // The seam of one job: an object when HL_HALFTONE_PLANES names a file, else null.
    static std::unique_ptr<HalftonePlanes> ForJob();

    explicit HalftonePlanes(std::filesystem::path file) : m_file(std::move(file)) {}

    // The geometry of the lines to come; a raster that starts again (a second Begin) drops
    // what was collected. An invalid geometry collects nothing.
    void Begin(PlaneGeometry g);
    // One handed-over line of `length` bytes, in the geometry of Begin (ignored before it). A
    // line too short for its planes ends the collection: no file is written.
    void Add(const uint8_t* line, size_t length);
    // The file: header, lines, trailer, written atomically. The error of the write (never
    // thrown), or std::errc::invalid_argument when no raster began.
    std::error_code Write() const;

    const std::filesystem::path& File() const { return m_file; }
    uint32_t Lines() const { return m_lines; }

private:
    std::filesystem::path m_file;
    PlaneGeometry m_geometry;
    bool m_begun = false;
    bool m_strideOfLength = false;
    uint32_t m_lines = 0;
    // The lines in the dump's form, in blocks of whole lines that are never moved: a job's
    // planes take their size in memory, not twice it while a single buffer grows.
    std::vector<std::vector<uint8_t>> m_blocks;
};

} // namespace hl::road
