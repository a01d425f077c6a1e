// Output classes of the halftone tool that serve its stand-alone use: the null output, the
// halftone dump (".h2o") and the conversions of the palette TIFF output. A class that cannot
// make its output throws pd::PdError from its constructor (HtOutCL below); a failed write later
// makes Out answer null and Flush 0.
#pragma once

#include "microweave/OutputCL.h"
#include "road/HalftonePlanes.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace hl::genB {

using hl::mw::OutputCL;

// Takes every line and writes nothing.
class NullOutCL final : public OutputCL {
public:
    NullOutCL(int32_t bits, int32_t planes, int32_t width, int32_t linesPerCall);
    uint8_t** GetBuffer() override { return m_slot.data(); }
    uint8_t** Out(uint8_t**) override { return m_slot.data(); }
    int32_t Flush() override { return 1; }

private:
    std::vector<uint8_t> m_block;
    std::array<uint8_t*, 1> m_slot{};
};

// The dump's byte layout, shared with the planes seam of the job road.
namespace h2o = road::h2o;

// The halftone dump: a 64-byte header, every line's planes one after another, a trailer. The
// constructor throws PdError after its message: kPdInvalid for a geometry without room ("HtOut
// parameter error"), kPdOpenFailed when the file does not open, kPdWriteFailed when the header
// is not written.
class HtOutCL final : public OutputCL {
public:
    HtOutCL(const std::string& path, int32_t planes, int32_t width, int32_t planeStride,
            int32_t linesPerCall, int32_t bits, int32_t hres, int32_t vres);
    // True while the file is open and every write so far succeeded.
    bool Ok() const { return m_file != nullptr && !m_failed; }
    // The line buffers, or null after a failed write or the flush.
    uint8_t** GetBuffer() override;
    uint8_t** Out(uint8_t** slot) override;
    // Trailer and line count; 1, or 0 when a write failed (a second call answers the same).
    int32_t Flush() override;

private:
    bool write(const void* bytes, size_t count);

    struct CloseFile {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    std::unique_ptr<std::FILE, CloseFile> m_file;
    bool m_failed = false;
    int32_t m_flushed = -1;
    road::PlaneGeometry m_geometry;
    std::vector<uint8_t> m_line; // one line in the dump's form
    uint32_t m_lines = 0;
    std::vector<std::vector<uint8_t>> m_buffers;
    std::vector<uint8_t*> m_slot;
};

// The planes seam on the tool's output: every line handed over goes to the job's planes seam
// (road/HalftonePlanes.h) and then, unchanged, to the output it wraps, which answers for it.
class PlanesTapCL final : public OutputCL {
public:
    // `lineSize`: the bytes of a line in a slot's buffer.
    PlanesTapCL(std::unique_ptr<OutputCL> inner, road::HalftonePlanes& planes, size_t lineSize)
        : m_inner(std::move(inner)), m_planes(planes), m_lineSize(lineSize) {}
    uint8_t** GetBuffer() override { return m_inner->GetBuffer(); }
    uint8_t** Out(uint8_t** slot) override {
        if (slot != nullptr) {
            m_planes.Add(slot[0], m_lineSize);
        }
        return m_inner->Out(slot);
    }
    uint8_t** OutLine(uint8_t** slot, const uint8_t* line, size_t bytes) override {
        m_planes.Add(line, bytes);
        return m_inner->OutLine(slot, line, bytes);
    }
    int32_t Flush() override { return m_inner->Flush(); }

private:
    std::unique_ptr<OutputCL> m_inner;
    road::HalftonePlanes& m_planes;
    size_t m_lineSize;
};

// The row of the palette TIFF output of one line: 1 or 4 planes give a 4-bit index per pixel
// (weights 1, 2, 4, 8 of planes 0 to 3; two pixels a byte, the first in the high half); 6
// planes give a byte per pixel (weights 1, 4, 16, 32, 2, 8 of C, M, Y, K, c, m). The dots of
// each plane start at bit `bitOffset` of the plane's first byte. `row` holds (width + 1) / 2
// bytes for 1 or 4 planes, width bytes for 6.
void TiffPaletteRow(const uint8_t* line, int32_t planes, int32_t width, int32_t bitOffset,
                    int32_t planeStride, uint8_t* row);

// The colour map of the palette TIFF output for 1, 4 or 6 planes (red, green, blue; entries
// the rules leave open are 0).
struct TiffPalette {
    std::array<uint16_t, 256> red{}, green{}, blue{};
};
TiffPalette TiffPaletteOf(int32_t planes);

} // namespace hl::genB
