// The simple printer command stream: every halftoned line once and in order, as a set-up
// block, a vertical move and one uncompressed 2-bit raster command per plane for each line,
// blank lines that bring the page to a multiple of 47 lines, and an end block. Multi-byte
// parameters are little-endian.
#pragma once

#include "halftone-tool/tool/HtParams.h"
#include "microweave/OutputCL.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace hl::genB {

// Command tables. In the set-up block byte kDotSizeAt (18 in the table) is the dot-size byte.
inline constexpr uint8_t kSimpleIniData[] = {
    0x1B, 0x28, 0x47, 0x01, 0x00, 0x01, 0x1B, 0x28, 0x55, 0x05, 0x00, 0x04, 0x04, 0x04, 0xA0,
    0x05, 0x1B, 0x55, 0x00, 0x1B, 0x28, 0x69, 0x01, 0x00, 0x00, 0x1B, 0x28, 0x65, 0x02, 0x00,
    0x00, 0x12, 0x1B, 0x28, 0x43, 0x04, 0x00, 0x71, 0x10, 0x00, 0x00, 0x1B, 0x28, 0x4B, 0x02,
    0x00, 0x00, 0x03, 0x1B, 0x28, 0x44, 0x04, 0x00, 0x40, 0x38, 0x28, 0x28};
inline constexpr size_t kSimpleDotSizeAt = 31;
inline constexpr uint8_t kSimpleEndData[] = {0x0C, 0x1B, 0x40};
// Colour codes of planes 0 to 5 (C, M, Y, K, c, m).
inline constexpr uint8_t kSimpleColorCode[6] = {2, 1, 4, 0, 18, 17};
// A page's line count is a multiple of this.
inline constexpr int32_t kSimplePageStep = 47;

class SimplePrn {
public:
    SimplePrn() = default;
    SimplePrn(const SimplePrn&) = delete;
    SimplePrn& operator=(const SimplePrn&) = delete;
    ~SimplePrn();

    // Opens (truncating) the stream: 1 when it is open, else 0 after "SimplePrn can not open
    // file %s\n".
    int32_t OutFileOpen(const std::string& name);
    // Stores the geometry and sizes the line buffer (one plane line for one plane, else planes x
    // stride). False for a geometry without room (no plane, more than six planes, a stride
    // below a plane line).
    bool SetParam(int32_t width, int32_t planes, int32_t planeStride, int32_t left, int32_t top,
                  int32_t dotSize);
    bool InitUnit();
    bool Set1LineData();
    // Blank lines up to the page step, the end block, and the close: false when a write or
    // the close failed.
    bool DataEnd();

    uint8_t* LineBuffer() { return m_line.data(); }
    int32_t Lines() const { return m_lines; }
    // True while the stream is open and every write succeeded.
    bool Ok() const { return m_file != nullptr && !m_failed; }

private:
    bool write(const uint8_t* bytes, size_t count);
    bool writeLE32(std::initializer_list<uint8_t> head, int32_t value);

    int32_t m_width = 0;
    int32_t m_lineBytes = 0; // bytes of one plane line in the command
    std::vector<uint8_t> m_line;
    std::FILE* m_file = nullptr;
    bool m_failed = false;
    int32_t m_lines = 0;
    int32_t m_planes = 0;
    int32_t m_planeStride = 0;
    int32_t m_top = 0;
    int32_t m_left = 0;
    int32_t m_dotSize = 0;
};

// The dot-size byte of a `micro_dot` setting: 100 to 199 (the "size" form) give the value less
// 100, anything else the value.
int32_t SimpleDotSize(int32_t microDot);

// The output class over SimplePrn for an output name "s:<file>" (the file is the rest). The
// constructor throws pd::PdError: kPdOpenFailed when the stream does not open (after
// OutFileOpen's message), kPdInvalid for a geometry SetParam refuses, kPdWriteFailed when the
// set-up block is not written.
class SMwCL final : public hl::mw::OutputCL {
public:
    SMwCL(int32_t hres, int32_t vres, const HtInternalParamST& ip, const std::string& file);
    // Null after a failed write.
    uint8_t** GetBuffer() override;
    uint8_t** Out(uint8_t** slot) override;
    int32_t Flush() override;

private:
    SimplePrn m_prn;
    std::array<uint8_t*, 1> m_slot{};
    int32_t m_flushed = -1;
};

} // namespace hl::genB
