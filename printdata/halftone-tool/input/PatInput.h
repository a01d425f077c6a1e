// Test-pattern input of the halftone tool: a grid of rectangular cells, each of one colour,
// described by a text file (".pat") and stretched over an image of a given width and height,
// with optional boundary lines between cells and per-row duty (total ink) limits.
//
// The file: line 1 "cells-across cell-rows [colour-planes]" (3 planes when the third number
// is missing); line 2 the scale and offset "k_a k_b" of the values; then data lines that fill
// the cells row by row and plane by plane (values, named values, STEP, LOOP, SAME_LINE,
// SAME_LINE_REPEAT, MAX_DATA), "BOUNDARY" and "DUTY_LIMIT" lines, "#x=..." definitions of
// named values, and ";" comments. Messages go to the standard output, but "Too many pattern
// data !\n", which goes to the standard error stream.
#pragma once

#include "halftone-tool/input/InputChain.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace hl::genB {

// The most cells and pixels a pattern may have (a file never makes the reader allocate more).
inline constexpr int64_t kMaxPatternCells = int64_t{1} << 24;
inline constexpr int32_t kMaxPatternPixels = 1 << 20;
inline constexpr int32_t kMaxPatternPlanes = 16;

class PatternGrid {
public:
    // Reads the file (init_get_pat): true, or false after the message of what failed. Refused
    // besides the file's own errors: a DUTY_LIMIT row outside the grid, a DUTY_LIMIT in a
    // pattern of fewer than six colour planes (the limit sums six planes), SAME_LINE or
    // SAME_LINE_REPEAT on the first row of a plane, and a named value never defined.
    bool Load(const std::string& path, int32_t width, int32_t height, int32_t defaultColours = 3);
    bool LoadText(std::string_view text, int32_t width, int32_t height, int32_t defaultColours = 3);

    // Writes the next image line, PatColorNQ() bytes a pixel interleaved (get_pat); false
    // when every line has been delivered.
    bool GetLine(uint8_t* out);
    // Back to the first image line (the cells are kept).
    void Rewind();
    // Limits every cell's planes 0 to 3 as C, M, Y, K.
    void Limit(const CmykLimitCL& limiter);

    int32_t PatColorNQ() const { return m_colours; }
    int32_t XdviQ() const { return m_xdiv; }
    int32_t YdivQ() const { return m_ydiv; }
    const std::vector<int32_t>& RetXunit() const { return m_xunit; }
    const std::vector<int32_t>& RetYunit() const { return m_yunit; }
    int32_t XWidthQ() const { return m_xn; }
    int32_t BoundaryWidthQ() const { return m_boundaryWidth; }
    bool Boundary() const { return m_boundary; }
    // 1 when the line last delivered is a pattern line, 0 a boundary line.
    int32_t CountPatY() const { return m_countPat; }
    // 1 when the line last delivered ends its cell row.
    int32_t CountEndY() const { return m_countEnd; }
    // Planes 0, 1, 2 of the cell.
    void PatRGB(int32_t& r, int32_t& g, int32_t& b, int32_t column, int32_t row) const;
    // Plane `plane` of a cell; plane PatColorNQ() holds the cell's duty limit.
    uint8_t Cell(int32_t plane, int32_t row, int32_t column) const;
    float Named(int32_t index) const { return m_named[size_t(index)]; }

private:
    struct Reader;
    uint8_t& cell(int32_t plane, int32_t row, int32_t column);

    int32_t m_xdiv = 0;
    int32_t m_ydiv = 0;
    int32_t m_colours = 0;
    int32_t m_xn = 0;
    int32_t m_yn = 0;
    float m_ka = 1;
    float m_kb = 0;
    std::vector<uint8_t> m_pat; // [plane][row][column], colour planes and the duty plane
    std::vector<int32_t> m_xunit;
    std::vector<int32_t> m_yunit;
    std::array<float, 702> m_named{};
    std::array<bool, 702> m_defined{};
    bool m_boundary = false;
    int32_t m_boundaryWidth = 8;
    std::vector<int32_t> m_boundaryLevel;
    int32_t m_line = 0;
    int32_t m_cellRow = 0;
    int32_t m_countEnd = 0;
    int32_t m_countPat = 0;
};

// The input source of a test pattern: the grid read from the file, stretched over width x
// height pixels. It holds its cells in memory, so an ink limit is applied to them once (Limit).
// A file that cannot be read leaves the grid empty and sets the error flag; so does a number
// of colour planes that is no colour type (2, 5, more than 8).
class PatInputCL final : public InSrcCL {
public:
    PatInputCL(const std::string& path, int32_t width, int32_t height);
    bool GetData(uint8_t* buffer) override;
    bool Rewind() override;
    // Limits every cell's planes 0 to 3 as C, M, Y, K (patterns of four or more planes).
    void Limit(const CmykLimitCL& limiter) override;
    // The pattern's cell layout and line kinds (for a per-cell dot counter).
    const PatternGrid& Grid() const { return m_grid; }
    // True when the file was read (the colour type may still be unknown).
    bool Loaded() const { return m_loaded; }

private:
    PatternGrid m_grid;
    bool m_loaded = false;
};

// The source of the pattern file, or null (after the reader's message) when the file could not
// be read.
std::unique_ptr<PatInputCL> InitPatInputCL(const std::string& path, int32_t width, int32_t height);

} // namespace hl::genB
