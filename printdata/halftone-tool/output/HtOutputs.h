// Output classes of the halftone tool that serve its stand-alone use: the null output, the
// halftone dump (".h2o") and the conversions of the palette TIFF output. A class that cannot
// make its output throws pd::PdError from its constructor (HtOutCL below); a failed write later
// makes Out answer null and Flush 0.
#pragma once

#include "microweave/OutputCL.h"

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

// Byte layout of the dump file (all numbers big-endian unsigned 32-bit).
namespace h2o {
inline constexpr uint8_t kMagic[4] = {0x23, 0x21, 0x41, 0x99};
inline constexpr size_t kPlanes = 8;
inline constexpr size_t kBits = 12;
inline constexpr size_t kWidth = 16;
inline constexpr size_t kLineBytes = 20;
inline constexpr size_t kLines = 24; // 0 until the dump is flushed
inline constexpr size_t kVres = 28;
inline constexpr size_t kHres = 32;
inline constexpr size_t kHeaderSize = 64;
inline constexpr uint8_t kTrailer[4] = {0xAA, 0x55, 0xCC, 0x33};
} // namespace h2o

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
    int32_t m_planes;
    int32_t m_planeStride;
    int32_t m_lineBytes;
    uint32_t m_lines = 0;
    std::vector<std::vector<uint8_t>> m_buffers;
    std::vector<uint8_t*> m_slot;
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
