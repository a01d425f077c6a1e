// The TIFF outputs of the halftone tool, written through the tool's libtiff writer: one palette
// TIFF of all planes (TiffOutCL), one 8-bit grey TIFF per plane (McTiffOutCL), one file per
// plane of 4-bit dots (Dot6TiffOutCL) and 1-bit TIFFs of chosen planes and bits (Tiff2bOut).
// A constructor that cannot make its output throws pd::PdError with kPdOpenFailed (a file could
// not be created or opened), kPdOutPlanes (a plane count it does not write), kPdNoMemory (memory
// exhausted; Dot6TiffOutCL also for dot bits other than 4, which the tool has always reported
// under the memory message) or kPdOutBits (a bit offset, dot bits or width it does not write).
// Out answers null and Flush 0 when a row could not be written.
//
// File names are made by putting the number in place of the pattern's first "%d"; the pattern
// is never used as a format.
#pragma once

#include "common/PdError.h"
#include "halftone-tool/input/TiffAccess.h"
#include "halftone-tool/output/HtOutputs.h"
#include "microweave/OutputCL.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace hl::genB {

// The pattern with `number` in place of its first "%d" (the pattern as it stands without one).
std::string TiffPlaneName(const std::string& pattern, int32_t number);

// Shared by the TIFF outputs: the line buffers of a slot, the files, the flush.
class TiffOutBase : public hl::mw::OutputCL {
public:
    uint8_t** GetBuffer() override { return m_slot.data(); }
    int32_t Flush() override;

protected:
    bool allocate(size_t lines, size_t bytes);
    bool openTiff(const std::string& name, TiffRW::TiffType type, int32_t width, int32_t height,
                  const TiffPalette* palette = nullptr);
    bool writeRow(size_t file, const uint8_t* row);

    std::vector<std::unique_ptr<LibTiff>> m_files;
    std::vector<std::vector<uint8_t>> m_lines;
    std::vector<uint8_t*> m_slot;
    bool m_failed = false;
    int32_t m_flushed = -1;
};

class TiffOutCL final : public TiffOutBase {
public:
    TiffOutCL(const std::string& path, int32_t planes, int32_t width, int32_t bitOffset,
              int32_t height, int32_t planeStride, int32_t linesPerCall);
    uint8_t** Out(uint8_t** slot) override;

private:
    int32_t m_planes, m_width, m_bitOffset, m_planeStride;
    std::vector<uint8_t> m_row;
};

class McTiffOutCL final : public TiffOutBase {
public:
    McTiffOutCL(const std::string& pattern, int32_t planes, int32_t width, int32_t bitOffset,
                int32_t height, int32_t planeStride, int32_t bits, int32_t linesPerCall);
    uint8_t** Out(uint8_t** slot) override;

private:
    int32_t m_planes, m_width, m_planeStride, m_bits;
    std::vector<uint8_t> m_levels;
    std::vector<uint8_t> m_row;
};

// Creates one empty file per plane; its lines are taken and not written.
class Dot6TiffOutCL final : public TiffOutBase {
public:
    Dot6TiffOutCL(const std::string& pattern, int32_t planes, int32_t width, int32_t bitOffset,
                  int32_t height, int32_t planeStride, int32_t bits, int32_t linesPerCall);
    uint8_t** Out(uint8_t** slot) override { return slot; }
    // The level of each 4-bit dot code.
    static uint8_t Level(uint8_t code);
};

// For each bit j (0 the high bit of a 2-bit dot, 1 the low; only 0 with 1 bit) and each listed
// plane k, the file numbered j x count + k (a count of 0 lists every plane). A plane of -1 is
// blank. A negative count throws PdError(kPdInvalid); a listed plane beyond the planes, bits
// other than 1 and 2, a width or stride without room, a file that cannot be opened and memory
// exhausted all throw kPdOpenFailed, under the one message the tool has for them.
class Tiff2bOut final : public TiffOutBase {
public:
    Tiff2bOut(const std::string& pattern, int32_t planes, int32_t width, int32_t height,
              int32_t planeStride, int32_t bits, int32_t count, const int32_t* list);
    uint8_t** Out(uint8_t** slot) override;

private:
    int32_t m_width, m_planeStride, m_bits;
    std::vector<int32_t> m_list;
    std::vector<uint8_t> m_row;
};

} // namespace hl::genB
