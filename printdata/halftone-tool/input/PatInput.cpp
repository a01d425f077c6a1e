/*
 * Turns a text pattern file into a grid of byte cells, one plane per colour, and serves it as the
 * scan lines of an image of a given size. PatternGrid::LoadText reads the grid size and the scale
 * factors, then passes each further line to Reader, which fills the cells plane by plane from the
 * top row down. GetLine then stretches the cells over the requested pixels, keeping its own line
 * and cell-row position until Rewind. PatInputCL wraps the grid as a chain source, so a file that
 * fails to load shows up there as the error flag. Loading has to come first, since GetLine and
 * Limit work on the finished cells.
 */
#include "halftone-tool/input/PatInput.h"

#include "foundation/SafeFiles.h"
#include "halftone-tool/input/InkLimit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace hl::genB {

namespace {

constexpr size_t kMaxPatternFile = size_t(64) << 20;
constexpr size_t kMaxLine = 2047;

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}
bool isLower(char c) {
    return c >= 'a' && c <= 'z';
}
bool isAlpha(char c) {
    return isLower(c) || (c >= 'A' && c <= 'Z');
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
// A real value as a whole number, truncated toward zero; NaN gives 0 and huge values are held
// at +-2^40 so that no conversion overflows.
int64_t whole(double v) {
    if (std::isnan(v)) {
        return 0;
    }
    constexpr double kLimit = double(int64_t{1} << 40);
    return int64_t(std::clamp(v, -kLimit, kLimit));
}

// Folds case by setting bit 0x20, so 'A' and 'a' both give 0 and 'z' gives 25. The result is an
// index just for letters, so callers test with isAlpha or isLower first.
int32_t letter(char c) {
    return (c | 0x20) - 'a';
}

// Splits a line into white-space separated tokens.
std::vector<std::string_view> tokens(std::string_view line) {
    // The tokens are views into the caller's text, which must outlive them. An empty token is
    // never added, so callers may read t[0] without a check.
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isSpace(line[i])) {
            ++i;
        }
        const size_t start = i;
        while (i < line.size() && !isSpace(line[i])) {
            ++i;
        }
        if (i > start) {
            out.push_back(line.substr(start, i - start));
        }
    }
    return out;
}

// The leading decimal number of a token (as strtod reads it).
double leadingNumber(std::string_view token) {
    // The copy supplies the terminating zero that strtod needs and a string_view does not have.
    // Text without a number gives 0.
    const std::string text(token);
    return std::strtod(text.c_str(), nullptr);
}

// The leading integers of a text (as sscanf "%d" reads them), at most `max`.
std::vector<int64_t> leadingIntegers(std::string_view text, size_t max) {
    std::vector<int64_t> out;
    for (std::string_view t : tokens(text)) {
        if (out.size() == max) {
            break;
        }
        const std::string s(t);
        char* end = nullptr;
        const long long v = std::strtoll(s.c_str(), &end, 10);
        if (end == s.c_str()) {
            break;
        }
        out.push_back(v);
        // A number with other characters behind it still counts, but ends the list: "8 4x 3" gives
        // 8 and 4.
        if (*end != '\0') {
            break;
        }
    }
    return out;
}

} // namespace

// The reading state of one file.
struct PatternGrid::Reader {
    // The grid being filled; plane and row name the next row to be written and move on through
    // nextRow, so the file's data lines need no row numbers.
    PatternGrid& g;
    int32_t plane = 0;
    int32_t row = 0;

    // Once this is true, plane equals the colour count, which is the index of the duty-limit
    // plane; a further data row would overwrite the limits.
    bool complete() const { return plane >= g.m_colours; }
    void nextRow() {
        if (++row >= g.m_ydiv) {
            row = 0;
            ++plane;
        }
    }
    // Applies the file's scale k_a * value + k_b, then limits to 0..255 and rounds halves up. With
    // k_a 0.5 and k_b 0, the value 5 gives 2.5 and is stored as 3. The clamp comes before the
    // conversion, so the cast cannot overflow.
    uint8_t level(double value) const {
        double v = double(g.m_ka) * value + double(g.m_kb);
        v = std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 255.0);
        return uint8_t(int32_t(v + 0.5));
    }
    // A value token: none (after the message) for an undefined name.
    std::optional<double> value(std::string_view t) const {
        if (isDigit(t[0])) {
            return leadingNumber(t);
        }
        if (isAlpha(t[0])) {
            // One-letter names take slots 0 to 25 and two-letter names 26 to 701: "b" is 1, "ab"
            // is 26 + 0 * 26 + 1 = 27. Upper and lower case share a slot here, and letters after
            // the second are ignored.
            int32_t index = letter(t[0]);
            size_t length = 1;
            if (t.size() > 1 && isAlpha(t[1])) {
                index = 26 + letter(t[0]) * 26 + letter(t[1]);
                length = 2;
            }
            if (!g.m_defined[size_t(index)]) {
                std::printf("Pattern file undefined name '%.*s' !\n", int(length), t.data());
                return std::nullopt;
            }
            return double(g.m_named[size_t(index)]);
        }
        // A token that starts with neither a digit nor a letter counts as 0 and is not an error.
        return 0.0;
    }

    bool boundary(std::string_view rest, std::string_view line) {
        // Prints the whole offending line and gives false; it runs before the grid's boundary
        // fields are touched, so a refused line changes nothing.
        auto refuse = [&] {
            std::printf("Pattern file boundary parameter error !\n>%.*s\n", int(line.size()),
                        line.data());
            return false;
        };
        std::vector<int64_t> numbers;
        for (std::string_view t : tokens(rest)) {
            // Nine digits at most keep each number within int32_t, and the count is capped at one
            // level per plane plus the width, so the writes to m_boundaryLevel stay in range.
            if (!std::all_of(t.begin(), t.end(), isDigit) || t.size() > 9 ||
                numbers.size() == size_t(g.m_colours) + 1) {
                return refuse();
            }
            numbers.push_back(std::strtoll(std::string(t).c_str(), nullptr, 10));
        }
        if (numbers.empty()) {
            return refuse();
        }
        g.m_boundary = true;
        // The last number is the width and those before it are levels for planes 0, 1 and so on.
        // With three colours, "BOUNDARY 10 20 3" sets levels 10 and 20, leaves the third as it
        // was, and makes the boundary 3 pixels wide.
        g.m_boundaryWidth = int32_t(numbers.back());
        for (size_t p = 0; p + 1 < numbers.size(); ++p) {
            g.m_boundaryLevel[p] = int32_t(std::min<int64_t>(numbers[p], 255));
        }
        return true;
    }

    bool duty(std::string_view rest) {
        const std::vector<int64_t> n = leadingIntegers(rest, 3);
        if (n.size() < 3) {
            std::printf("Pattern file duty_limit parameter error !");
            return false;
        }
        // The rows are an inclusive range counted from 0. They are checked as 64-bit values before
        // any narrowing, because cell() does no range check of its own.
        if (n[0] < 0 || n[1] >= g.m_ydiv || n[0] > n[1] || n[2] < 0 || n[2] > 255) {
            std::printf("Pattern file duty_limit row error !");
            return false;
        }
        if (g.m_colours < 6) {
            std::printf("Pattern file duty_limit needs six colour planes !");
            return false;
        }
        for (int64_t r = n[0]; r <= n[1]; ++r) {
            for (int32_t c = 0; c < g.m_xdiv; ++c) {
                // The limits live in an extra plane behind the colours, at index m_colours.
                // LoadText applies them after the last line is read, so this line may stand before
                // or after the data it concerns.
                g.cell(g.m_colours, int32_t(r), c) = uint8_t(n[2]);
            }
        }
        return true;
    }

    void define(std::string_view line) {
        // "#x=number" or "#xy=number", the number beginning with a digit.
        size_t at = 1;
        int32_t index = -1;
        // The length test guarantees a character after the '=', which the digit test below reads.
        // A definition in any other form is skipped without a message.
        if (line.size() > 3 && isLower(line[1]) && line[2] == '=') {
            index = letter(line[1]);
            at = 3;
        } else if (line.size() > 4 && isLower(line[1]) && isLower(line[2]) && line[3] == '=') {
            index = 26 + letter(line[1]) * 26 + letter(line[2]);
            at = 4;
        }
        if (index >= 0 && isDigit(line[at])) {
            // Data lines are converted as they are read, so a definition affects just the lines
            // after it, and a later one for the same name replaces it.
            g.m_named[size_t(index)] = float(leadingNumber(line.substr(at)));
            g.m_defined[size_t(index)] = true;
        }
    }

    // One data line; false after the message of a failure.
    bool data(std::string_view line) {
        const std::vector<std::string_view> t = tokens(line);
        size_t k = 0;
        int32_t col = 0;
        // The latest value before scaling, kept so that STEP can continue from it. Adding to the
        // stored byte instead would pile up rounding and clamping.
        double last = 0;
        const int32_t width = g.m_xdiv;
        auto readError = [] {
            std::printf("Pattern file read error !");
            return false;
        };
        auto next = [&]() -> std::optional<double> {
            if (k >= t.size()) {
                return std::nullopt;
            }
            return value(t[k++]);
        };
        // Runs until the row is full; tokens left over after that are ignored, while running out
        // of tokens earlier is an error.
        while (col < width) {
            if (k >= t.size()) {
                return readError();
            }
            const std::string_view token = t[k];
            // STEP d n extends a run whose first value is already in place, so it writes n - 1
            // cells: "0 STEP 10 4" gives 0, 10, 20, 30. The increment is cut to a whole number,
            // and an n of 1 or less writes nothing.
            if (token == "STEP") {
                ++k;
                const auto d = next();
                const auto n = next();
                if (!d || !n) {
                    return readError();
                }
                const int64_t steps = whole(*n);
                if (steps - 1 > width - col) {
                    std::printf("Pattern file error !");
                    return false;
                }
                for (int64_t j = 1; j < steps; ++j) {
                    last += double(whole(*d));
                    g.cell(plane, row, col++) = level(last);
                }
            } else if (token == "LOOP") {
                // LOOP n m takes n values and lays the group down m times: "LOOP 2 3 10 20" gives
                // 10 20 10 20 10 20. Each value is written to all its places at once, n cells
                // apart, so the tokens are read a single time.
                ++k;
                const auto n = next();
                if (!n) {
                    std::printf("Pattern file read error in LOOP !");
                    return false;
                }
                const auto m = next();
                if (!m) {
                    return readError();
                }
                const int64_t count = whole(*n);
                const int64_t times = whole(*m);
                if (count < 1 || times < 0) {
                    std::printf("Pattern file error in LOOP %d %d %d!\n", 0, col, int(times));
                    return false;
                }
                for (int64_t v = 0; v < count; ++v) {
                    const auto x = next();
                    if (!x) {
                        return readError();
                    }
                    last = *x;
                    for (int64_t s = 0; s < times; ++s) {
                        const int64_t at = col + v + s * count;
                        if (at >= width) {
                            std::printf("Pattern file error in LOOP %d %d %d!\n", int(s),
                                        int(col + v), int(times));
                            return false;
                        }
                        g.cell(plane, row, int32_t(at)) = level(*x);
                    }
                }
                // Every cell of the group passed the width check by now, so the product is at most
                // the row width and the narrowing is harmless. With m equal to 0 the values are
                // consumed but no cell is filled.
                col += int32_t(count * times);
            } else if (token == "SAME_LINE" || token == "SAME_LINE_REPEAT") {
                ++k;
                // The first row of a plane has no row above it within that plane, so there is
                // nothing to copy.
                if (row == 0) {
                    std::printf("Pattern file SAME_LINE error !");
                    return false;
                }
                int64_t repeat = 1;
                if (token == "SAME_LINE_REPEAT") {
                    const auto r = next();
                    if (!r) {
                        return readError();
                    }
                    repeat = std::max<int64_t>(whole(*r), 1);
                }
                // Copies just the cells from col onwards, so a row may begin with its own values
                // and take the rest from the row above.
                for (int32_t c = col; c < width; ++c) {
                    g.cell(plane, row, c) = g.cell(plane, row - 1, c);
                }
                // The current row counts as the first repeat, so from row 1 a count of 3 fills
                // rows 1, 2 and 3. A count that runs past the plane prints the message but does
                // not fail the load.
                for (int64_t i = 1; i < repeat; ++i) {
                    if (row + 1 >= g.m_ydiv) {
                        std::printf("Pattern file SAME_LINE error !");
                        break;
                    }
                    ++row;
                    for (int32_t c = 0; c < width; ++c) {
                        g.cell(plane, row, c) = g.cell(plane, row - 1, c);
                    }
                }
                nextRow();
                return true;
            } else if (token == "MAX_DATA") {
                // Skips the keyword and the token after it without looking at that token.
                k += 2;
            } else {
                const auto v = next();
                if (!v) {
                    // No message is printed here because value() has already named the undefined
                    // name.
                    return false;
                }
                last = *v;
                g.cell(plane, row, col++) = level(last);
            }
        }
        nextRow();
        return true;
    }
};

uint8_t& PatternGrid::cell(int32_t plane, int32_t row, int32_t column) {
    // Cells are stored plane by plane, then row by row. The indices are not checked; plane may
    // equal m_colours, which addresses the duty limits. Working in size_t keeps the product from
    // overflowing int32_t.
    return m_pat[(size_t(plane) * size_t(m_ydiv) + size_t(row)) * size_t(m_xdiv) + size_t(column)];
}

uint8_t PatternGrid::Cell(int32_t plane, int32_t row, int32_t column) const {
    return const_cast<PatternGrid*>(this)->cell(plane, row, column);
}

bool PatternGrid::Load(const std::string& path, int32_t width, int32_t height,
                       int32_t defaultColours) {
    std::error_code ec;
    const auto bytes = ReadRegularFile(path, kMaxPatternFile, ec);
    if (!bytes) {
        std::printf("Pattern file '%s' open error !\n", path.c_str());
        return false;
    }
    return LoadText(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()),
                    width, height, defaultColours);
}

bool PatternGrid::LoadText(std::string_view text, int32_t width, int32_t height,
                           int32_t defaultColours) {
    *this = PatternGrid{};
    // Start of the next unread line; nextLine moves it past the newline, and beyond the end of the
    // text after a last line without one.
    size_t pos = 0;
    auto nextLine = [&](std::string_view& line) {
        if (pos >= text.size()) {
            return false;
        }
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        // A longer line is cut at kMaxLine characters and its remainder is dropped, not read as a
        // line of its own.
        line = text.substr(pos, std::min(end - pos, kMaxLine));
        pos = end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == '\0')) {
            line.remove_suffix(1);
        }
        return true;
    };
    std::string_view line;
    if (!nextLine(line)) {
        std::printf("Pattern file read error for xdiv,ydiv !");
        return false;
    }
    const std::vector<int64_t> head = leadingIntegers(line, 3);
    if (head.size() < 2) {
        std::printf("Pattern file read error for xdiv,ydiv !");
        return false;
    }
    // The third number is optional; without it the caller's default sets the number of colours.
    // The size check below counts one plane more than that, for the duty limits.
    const int64_t colours = head.size() == 3 ? head[2] : defaultColours;
    // Each factor is bounded before the product, so the product cannot overflow.
    if (head[0] < 1 || head[1] < 1 || head[0] > kMaxPatternCells || head[1] > kMaxPatternCells ||
        colours < 1 || colours > kMaxPatternPlanes ||
        head[0] * head[1] * (colours + 1) > kMaxPatternCells || width < 1 || height < 1 ||
        width > kMaxPatternPixels || height > kMaxPatternPixels) {
        std::printf("Pattern file read error for xdiv,ydiv !");
        return false;
    }
    m_xdiv = int32_t(head[0]);
    m_ydiv = int32_t(head[1]);
    m_colours = int32_t(colours);
    m_xn = width;
    m_yn = height;
    if (!nextLine(line)) {
        std::printf("Pattern file read error for k_a,k_b !");
        return false;
    }
    {
        const std::string s(line);
        float a = 0, b = 0;
        if (std::sscanf(s.c_str(), "%f %f", &a, &b) != 2 || !std::isfinite(a) ||
            !std::isfinite(b)) {
            std::printf("Pattern file read error for k_a,k_b !");
            return false;
        }
        m_ka = a;
        m_kb = b;
    }
    // Zero-filled, so rows the file does not supply stay 0 and a duty limit of 0 means no limit.
    m_pat.assign(size_t(m_xdiv) * size_t(m_ydiv) * size_t(m_colours + 1), 0);
    m_boundaryLevel.assign(size_t(m_colours), 0);
    for (int32_t c = 0; c < m_xdiv; ++c) {
        // Holds the exclusive right edge of each cell in pixels. Rounding the running total
        // instead of a cell width spreads the remainder: 100 pixels over 3 cells give edges 33, 67
        // and 100.
        m_xunit.push_back(int32_t(double(m_xn) / m_xdiv * (c + 1) + 0.5));
    }
    for (int32_t r = 0; r < m_ydiv; ++r) {
        m_yunit.push_back(int32_t(double(m_yn) / m_ydiv * (r + 1) + 0.5));
    }
    Reader reader{*this};
    while (nextLine(line)) {
        bool ok = true;
        // The keywords are tested before the check for a full grid, so they still work after the
        // last data row. A surplus data line ends the reading, yet the load succeeds and the
        // limits below are applied.
        if (line.substr(0, 8) == "BOUNDARY") {
            ok = reader.boundary(line.substr(8), line);
        } else if (line.substr(0, 10) == "DUTY_LIMIT") {
            ok = reader.duty(line.substr(10));
        } else if (!line.empty() && line[0] == '#') {
            reader.define(line);
        } else if (line.empty() || line[0] == ';') {
            continue;
        } else if (reader.complete()) {
            std::fputs("Too many pattern data !\n", stderr);
            break;
        } else {
            ok = reader.data(line);
        }
        if (!ok) {
            return false;
        }
    }
    // Duty limits: a cell whose six colour values sum above its limit is cleared.
    if (m_colours >= 6) {
        for (int32_t r = 0; r < m_ydiv; ++r) {
            for (int32_t c = 0; c < m_xdiv; ++c) {
                const int32_t limit = cell(m_colours, r, c);
                int32_t sum = 0;
                for (int32_t p = 0; p < 6; ++p) {
                    sum += cell(p, r, c);
                }
                // The limit is a percentage of one full plane: 200 allows a sum of 200 * 255 / 100
                // = 510, so six values of 100 are cleared and six of 80 are kept. Planes after the
                // sixth neither count nor change.
                if (limit > 0 && limit * 255 / 100 < sum) {
                    for (int32_t p = 0; p < 6; ++p) {
                        cell(p, r, c) = 0;
                    }
                }
            }
        }
    }
    return true;
}

// Writes m_xn * m_colours interleaved bytes to out, which the caller must provide, and gives false
// once all lines are delivered or when there is no grid.
bool PatternGrid::GetLine(uint8_t* out) {
    if (m_line >= m_yn || m_xdiv == 0) {
        return false;
    }
    const int32_t y = m_line;
    // The cell row only moves forward, which suits lines taken in order. The loop steps over cell
    // rows that rounding left with no height, and its first test holds it at the last row.
    while (m_cellRow + 1 < m_ydiv && y >= m_yunit[size_t(m_cellRow)]) {
        ++m_cellRow;
    }
    const int32_t r = m_cellRow;
    const int32_t bottom = m_yunit[size_t(r)];
    // Set to 1 on the last line of a cell row; m_countPat below is 0 on lines that are wholly
    // boundary.
    m_countEnd = y + 1 == bottom ? 1 : 0;
    const bool boundaryLine = m_boundary && y >= bottom - m_boundaryWidth;
    m_countPat = boundaryLine ? 0 : 1;
    int32_t c = 0;
    for (int32_t x = 0; x < m_xn; ++x) {
        while (c + 1 < m_xdiv && x >= m_xunit[size_t(c)]) {
            ++c;
        }
        const bool edge = boundaryLine || (m_boundary && x >= m_xunit[size_t(c)] - m_boundaryWidth);
        uint8_t* px = out + size_t(x) * size_t(m_colours);
        for (int32_t p = 0; p < m_colours; ++p) {
            px[p] = edge ? uint8_t(m_boundaryLevel[size_t(p)]) : cell(p, r, c);
        }
    }
    ++m_line;
    return true;
}

void PatternGrid::Rewind() {
    m_line = 0;
    // Must go back together with m_line, since GetLine never moves the cell row upwards.
    m_cellRow = 0;
    m_countEnd = 0;
    m_countPat = 0;
}

void PatternGrid::Limit(const CmykLimitCL& limiter) {
    if (m_colours < 4) {
        return;
    }
    for (int32_t r = 0; r < m_ydiv; ++r) {
        for (int32_t c = 0; c < m_xdiv; ++c) {
            // The limiter works on int32_t values through pointers, so the cells are copied out,
            // limited as C, M, Y, K and clamped back to a byte. The change is made in the grid
            // itself, so a second call would work on values already limited.
            int32_t v[4] = {cell(0, r, c), cell(1, r, c), cell(2, r, c), cell(3, r, c)};
            limiter.LimitFunc(&v[0], &v[1], &v[2], &v[3]);
            for (int32_t p = 0; p < 4; ++p) {
                cell(p, r, c) = uint8_t(std::clamp(v[p], 0, 255));
            }
        }
    }
}

void PatternGrid::PatRGB(int32_t& r, int32_t& g, int32_t& b, int32_t column, int32_t row) const {
    r = m_colours > 0 ? Cell(0, row, column) : 0;
    g = m_colours > 1 ? Cell(1, row, column) : 0;
    b = m_colours > 2 ? Cell(2, row, column) : 0;
}

PatInputCL::PatInputCL(const std::string& path, int32_t width, int32_t height) {
    // Marks the source as held in memory, so that ink limiting goes through Limit once instead of
    // line by line.
    m_inMemory = 1;
    m_xDots = width;
    m_yDots = height;
    m_linesLeft = height;
    m_loaded = m_grid.Load(path, width, height, 3);
    // A grid can load and still have no colour type, for example with 2 or 5 planes; that sets the
    // error flag just as a failed load does, and GetData then refuses every line.
    if (!m_loaded || !BytePerPix2SrcType(m_grid.PatColorNQ(), m_colorType)) {
        m_error = 1;
        return;
    }
    m_bytesPerPixel = m_grid.PatColorNQ();
}

bool PatInputCL::GetData(uint8_t* buffer) {
    // The tests run left to right, so the grid's position moves only when a line is really due,
    // and the count below drops just for delivered lines.
    if (m_error != 0 || m_linesLeft <= 0 || !m_grid.GetLine(buffer)) {
        return false;
    }
    --m_linesLeft;
    return true;
}

bool PatInputCL::Rewind() {
    if (m_error != 0) {
        return false;
    }
    m_grid.Rewind();
    return true;
}

void PatInputCL::Limit(const CmykLimitCL& limiter) {
    m_grid.Limit(limiter);
}

std::unique_ptr<PatInputCL> InitPatInputCL(const std::string& path, int32_t width, int32_t height) {
    auto source = std::make_unique<PatInputCL>(path, width, height);
    if (!source->Loaded()) {
        return nullptr;
    }
    return source;
}

} // namespace hl::genB
