// Dot counters of the halftone tool: they count the dots of every halftoned line, per plane
// and, where dots have several sizes, per size, and print the totals as ink-use statistics
// (dots per pixel scaled to 255 and as a percentage). A line holds the planes at the plane
// stride, each plane's dots starting at bit `bitOffset` of its first byte.
#pragma once

#include "halftone-tool/tool/HtParams.h"
#include "microweave/OutputType.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace hl::genB {

class PatternGrid;

// One bit per dot.
class CountDotCL {
public:
    // An unknown output type counts no plane. A bit offset above 7 prints "CountDotCL paramater
    // aOutBitOffset error %d\n" and the counter is still made. Throws 3 when memory runs out.
    CountDotCL(int32_t outputType, int32_t planeStride, int32_t width, int32_t bitOffset,
               std::FILE* stream);
    virtual ~CountDotCL() = default;
    CountDotCL& operator=(const CountDotCL&) = delete;

    virtual void PrintFunc(std::FILE* stream) const;
    virtual void Count(const uint8_t* line);
    // Per-plane counts and the total back to 0.
    virtual void Clear();

    // Counting apart: a part is a counter of the same kind, with no count, that counts some of
    // the page's lines on another thread; AddPart adds its counts to this counter's and empties
    // it. The counts are sums, so parts may count and be added in any order. NewPart is null
    // for a kind that counts only in page order (a kind without its own NewPart among them).
    virtual std::unique_ptr<CountDotCL> NewPart() const;
    // Makes a part of this counter count from line `line` on: lines after the ones this counter
    // had counted when the part was made (the phase counter reads the line's parity).
    virtual void StartPart(int64_t line) { (void)line; }
    // `part` must come from this counter's NewPart.
    void AddPart(CountDotCL& part);
    // The sum of the per-plane counts over the total.
    double OnRateTotal() const;
    void PrintCountDot() const {}

    int64_t Total() const { return m_total; }
    int64_t PlaneCount(int32_t plane) const { return m_counts[size_t(plane)]; }
    int32_t Planes() const { return m_planes; }
    uint8_t FirstMask() const { return m_firstMask; }
    uint8_t LastMask() const { return m_lastMask; }
    int32_t LineBytes() const { return m_lineBytes; }

    // Set bits of each byte value.
    static const std::array<uint8_t, 256>& BYTE2Count();

protected:
    // For NewPart: a copy of the settings and counts, which clearPart then empties.
    CountDotCL(const CountDotCL&) = default;
    // A part of `counter`'s kind T, with no count; null when `counter` is of a kind derived from
    // T, which may count differently.
    template <typename T>
    static std::unique_ptr<CountDotCL> partOf(const T& counter);
    // Adds a part's counts; each kind adds its own and those of the kind it derives from.
    virtual void addCounts(const CountDotCL& part);
    // Every count of a part back to 0.
    virtual void clearPart();
    // Counts the set bits of one plane line under the masks.
    int64_t countBits(const uint8_t* plane) const;
    const char* name(int32_t plane) const;

    int32_t m_planes = 0;
    hl::mw::HtOutputType m_type;
    int32_t m_planeStride = 0;
    int64_t m_total = 0;
    std::vector<int64_t> m_counts;
    int32_t m_width = 0;
    int32_t m_lineBytes = 0;
    uint8_t m_firstMask = 0xFF;
    uint8_t m_lastMask = 0xFF;
    std::FILE* m_stream = nullptr;
};

// Two or three bits per dot: small (code 1), medium (2) and big (3) dots per plane.
class VarCountDotCL : public CountDotCL {
public:
    VarCountDotCL(int32_t outputType, int32_t planeStride, int32_t width, int32_t bitOffset,
                  std::FILE* stream);
    void PrintFunc(std::FILE* stream) const override;
    void Count(const uint8_t* line) override;
    // Small, medium and big dots of a plane.
    std::array<int64_t, 3> Sizes(int32_t plane) const { return m_sizes[size_t(plane)]; }
    // The table entry of a byte of four 2-bit dots: small in bits 0-7, medium 8-15, big 16-23.
    static uint32_t TableEntry(uint8_t byte);
    std::unique_ptr<CountDotCL> NewPart() const override;

protected:
    void addCounts(const CountDotCL& part) override;
    void clearPart() override;
    // Adds the sizes of one plane line (starting at the plane's first byte) to the plane.
    void countPlane(int32_t plane, const uint8_t* line);
    void printSizes(std::FILE* stream, int32_t planes) const;

    std::vector<std::array<int64_t, 3>> m_sizes;
    int32_t m_varSkip = 0;  // bytes before the one that holds the first dot
    int32_t m_varBytes = 0; // from that byte on
    uint8_t m_varFirst = 0xFF;
    uint8_t m_varLast = 0xFF;
};

// VarCountDotCL with an ink volume weighted by the small and medium ratios.
class VarCCountDotCL : public VarCountDotCL {
public:
    VarCCountDotCL(int32_t outputType, int32_t planeStride, int32_t width, int32_t bitOffset,
                   std::FILE* stream, double small, double medium);
    void PrintFunc(std::FILE* stream) const override;
    // big + medium x medium ratio + small x small ratio of a plane.
    double Volume(int32_t plane) const;
    std::unique_ptr<CountDotCL> NewPart() const override;

protected:
    double m_small;
    double m_medium;
};

// 2-bit counts for every plane but the last, 1-bit counts for the last (black).
class K2CmyVarCountDotCL final : public VarCCountDotCL {
public:
    using VarCCountDotCL::VarCCountDotCL;
    void PrintFunc(std::FILE* stream) const override;
    void Count(const uint8_t* line) override;
    std::unique_ptr<CountDotCL> NewPart() const override;
};

// Four bits per dot: six dot kinds per plane (codes 4, 1, 8, 2, 10, 15: S01, S02, M01, M02, B01,
// B02) and a seventh for any other code. Throws PdError(kPdInvalid) for a bit offset other than
// 0.
class B4K7CountDotCL final : public CountDotCL {
public:
    B4K7CountDotCL(int32_t outputType, int32_t planeStride, int32_t width, int32_t bitOffset,
                   std::FILE* stream);
    void PrintFunc(std::FILE* stream) const override;
    void Count(const uint8_t* line) override;
    int64_t Kind(int32_t plane, int32_t kind) const { return m_kinds[size_t(plane)][size_t(kind)]; }
    static int32_t KindOf(uint8_t code);
    std::unique_ptr<CountDotCL> NewPart() const override;

private:
    void addCounts(const CountDotCL& part) override;
    void clearPart() override;
    std::vector<std::array<int64_t, 7>> m_kinds;
};

// Dots per plane and per phase: even or odd line times even or odd pixel. A microweave option
// of 16 or more sets the flag and keeps its low four bits as the phases the report sums.
class CountDot4pCL final : public CountDotCL {
public:
    CountDot4pCL(int32_t outputType, int32_t planeStride, int32_t width, int32_t bitOffset,
                 std::FILE* stream, int32_t mwOpt);
    void PrintFunc(std::FILE* stream) const override;
    void Count(const uint8_t* line) override;
    void Clear() override;
    // Phases: 0 even line even pixels, 1 even line odd pixels, 2 odd line even, 3 odd line odd.
    int64_t Phase(int32_t plane, int32_t phase) const {
        return m_phases[size_t(plane)][size_t(phase)];
    }
    bool Flag() const { return m_flag; }
    int32_t Selection() const { return m_selection; }
    std::unique_ptr<CountDotCL> NewPart() const override;
    void StartPart(int64_t line) override;

private:
    void addCounts(const CountDotCL& part) override;
    void clearPart() override;

    std::vector<std::array<int64_t, 4>> m_phases;
    bool m_flag = false;
    int32_t m_selection = 0;
    int64_t m_line = 0;
    int64_t m_partBase = 0;  // of a part: the lines its counter had counted when it was made
    int64_t m_partStart = 0; // of a part: its first line
};

// One-bit counts per cell of a test pattern, written as a table: a row of the table for every
// cell when a cell row of the pattern ends. Each cell counts its width less the pattern's
// boundary width (never past the plane stride), on the pattern lines only (not the boundary
// lines); the pattern's line kinds are those of the line it delivered last, so the line loop
// counts a line after reading it. The report file is created at `reportPath` with its heading;
// a file that does not open prints "Error!! file %scan not open!!\n" and throws
// PdError(kPdOpenFailed).
class PatCountDotCL final : public CountDotCL {
public:
    PatCountDotCL(int32_t outputType, int32_t planeStride, int32_t bitOffset,
                  const std::string& reportPath, const PatternGrid& pattern);
    ~PatCountDotCL() override;
    void Count(const uint8_t* line) override;
    // Writes the table row of every cell of the current cell row.
    void FileOut();
    // Closes the report: false when a row was not written whole or the file did not close.
    bool Close();
    int32_t Row() const { return m_row; }
    const CountDotCL& Cell(int32_t column) const { return *m_cells[size_t(column)]; }

private:
    const PatternGrid& m_pattern;
    std::FILE* m_file = nullptr;
    bool m_writeFailed = false;
    std::vector<int32_t> m_starts; // first pixel of each cell
    std::vector<std::unique_ptr<CountDotCL>> m_cells;
    int32_t m_bitOffset = 0;
    int32_t m_row = 0;
};

// The counter of the settings: CountDot4pCL for count_dot_mode 2; else by the bits per dot:
// CountDotCL (1), VarCCountDotCL (2 or more with vdotFlag 1), B4K7CountDotCL (4), else
// VarCountDotCL. Null when the counter throws (memory, a bit offset B4K7 refuses).
std::unique_ptr<CountDotCL> InitCountDot(int32_t countDotMode, int32_t bits, int32_t vdotFlag,
                                         int32_t outputType, int32_t planeStride, int32_t width,
                                         int32_t bitOffset, std::FILE* stream, double small,
                                         double medium, int32_t mwOpt);

// The same from the tool's settings (output type, plane_stride, out_width, out_bit_ofs,
// count_dot_mode, vdot_flag and ratios, mw_opt) and the output bits; the report goes to `log`.
std::unique_ptr<CountDotCL> InitCountDot(const HtInternalParamST& ip, int32_t outputBits,
                                         std::FILE* log);

} // namespace hl::genB
