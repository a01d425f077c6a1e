/*
 * Builds, places and checks a line of patches that carries a chart's ID. Ink set, calibration
 * index, serial number and use type make a nine-digit number, which is split into digits of base 4
 * x levels. A digit stands for one patch of an ink colour and gradation, whose values are copied
 * from a patch of the chart itself. MakeLayout says where the line and the chart's own patches
 * lie, and the data methods rely on it for their bounds. The facade keeps one such object per
 * plug-in: chartIdInitialize must succeed before its data methods work, and chartIdTerminate drops
 * the object.
 */
#include "ChartID.h"

#include "InstrumentCodes.h"
#include "TargetParam.h"
#include "foundation/StringUtil.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace hl::instr {
namespace {

// One row per number of gradations, ended by a row of zeros: levels, decimal digits of the ID,
// ink-set digits, index digits, serial digits, use digits, ID patches.
constexpr int32_t chartIdTable[][7] = {
    {4, 9, 1, 3, 4, 1, 8},
    {8, 9, 1, 3, 4, 1, 6},
    {0, 0, 0, 0, 0, 0, 0},
};
// Column numbers of chartIdTable, so the order must follow the table's. In both rows the digit
// fields add up to the ID length, 1 + 3 + 4 + 1 = 9, and the patches are just enough to carry it:
// 16^8 and 32^6 exceed 999,999,999, while 16^7 and 32^5 do not.
enum FormatField {
    kLevels,
    kDigits,
    kInkSetDigits,
    kIndexDigits,
    kSerialDigits,
    kUseDigits,
    kPatches
};

constexpr int32_t kInks = 4; // ID patches use ink colours 0 to 3
// The ID takes its digits from the end of the first 10 or 6 characters, not from the end of the
// text, so longer texts do not shift them.
constexpr std::size_t kSerialChars = 10;
constexpr std::size_t kIndexChars = 6;

// chartIdInitialize replaces the object and chartIdTerminate empties the pointer; null means that
// no line is set up.
std::unique_ptr<CIdentifyChartID>& LineObject() {
    // One set-up line per plug-in: every plug-in links its own copy of this library.
    static std::unique_ptr<CIdentifyChartID> object;
    return object;
}

} // namespace

// The views span the whole fixed fields, and the asserts keep source and target equally wide. The
// serial number may fill its field without a terminator, so readers of the result have to bound
// its length, as GetIdentifyChartID does.
CHART_ID_INFO ChartIdInfoOf(const mrdplg_info& info) {
    static_assert(sizeof info.m_szSelCalibIndex == sizeof(CHART_ID_INFO::m_szChartCalibIndex) &&
                  sizeof info.m_szSerialNo == sizeof(CHART_ID_INFO::m_szSerialNo));
    CHART_ID_INFO id{};
    id.m_lInkSet = info.m_lInkSet;
    CopyTextField(id.m_szChartCalibIndex,
                  std::string_view(info.m_szSelCalibIndex, sizeof info.m_szSelCalibIndex));
    CopyTextField(id.m_szSerialNo, std::string_view(info.m_szSerialNo, sizeof info.m_szSerialNo),
                  FieldEnd::MayBeFull);
    id.m_lChartUseType = info.m_lChartUseType;
    return id;
}

// Maps patch numbers of the chart alone to places in the data that includes the line. Places count
// patches from 0, so callers multiply them by the values per patch: the number of inks, or 3 for
// Lab.
struct CIdentifyChartID::Layout {
    int32_t withSets = 0;   // patches with the line
    int32_t withRow = 0;    // row length with the line
    int32_t ownSets = 0;    // the chart's own patches
    int32_t ownRow = 0;     // the chart's own row length
    int32_t positions = 0;  // places of the line
    bool column = false;    // the line is a column
    bool lineFirst = false; // first row, or first patch of every row

    // Index in the data with the line of own patch i (from 0) and of line position k (in 64
    // bits: a layout is checked against the data only after its last places are computed).
    std::size_t Own(int32_t i) const {
        // With own rows of 10 and the line as first column, rows are 11 long: own patch 12, the
        // third of the second row, lands at 1 * 11 + 2 + 1 = 14.
        if (column) {
            return static_cast<std::size_t>(int64_t{i / ownRow} * withRow + i % ownRow +
                                            (lineFirst ? 1 : 0));
        }
        // A line that is a row shifts the own patches by one whole row when it comes first, and
        // not at all when it comes last.
        return static_cast<std::size_t>(lineFirst ? int64_t{withRow} + i : int64_t{i});
    }
    std::size_t Line(int32_t k) const {
        // With own rows of 10, line position 1 is at 11 when the line comes first and at 21 when
        // it comes last.
        if (column) {
            return static_cast<std::size_t>(int64_t{k} * withRow + (lineFirst ? 0 : ownRow));
        }
        return static_cast<std::size_t>(lineFirst ? int64_t{k} : int64_t{ownSets} + k);
    }
};

CIdentifyChartID::CIdentifyChartID(const CHART_ID_INFO* info, const CHART_ID_DEF* def,
                                   int32_t type) {
    if (info == nullptr) {
        return;
    }
    // A definition brings its own number of gradations, and `type` is then ignored. m_valid is set
    // at the very end, so after a null info or an unsupported number the ID and layout methods
    // answer failure.
    const int32_t row = GetChartIdIndex(def != nullptr ? def->m_lNumOfGrad : type);
    if (row < 0) {
        return;
    }
    std::memcpy(m_format, chartIdTable[row], sizeof m_format);
    m_info = *info;
    if (def != nullptr) {
        m_def = *def;
        m_hasDef = true;
    }
    m_valid = true;
}

CIdentifyChartID::~CIdentifyChartID() {
    Terminate();
}

void CIdentifyChartID::Terminate() {
    // Both are results derived from m_info; once they are dropped, the next call computes them
    // again.
    m_decimalId.reset();
    m_idPatches.reset();
}

int32_t CIdentifyChartID::GetChartIdIndex(int32_t numOfGrad) {
    // The loop stops at the row of zeros before comparing it, so 0 gradations finds nothing
    // instead of the terminator.
    for (int32_t i = 0; chartIdTable[i][kLevels] != 0; ++i) {
        if (chartIdTable[i][kLevels] == numOfGrad) {
            return i;
        }
    }
    return -1;
}

std::optional<char> CIdentifyChartID::ChengeAlphabetToNum(char c) {
    if (c >= '0' && c <= '9') {
        return c;
    }
    if (c >= 'a' && c <= 'z') {
        // Letters count from a = 1 and keep their last decimal digit: c gives 3, j (10) gives 0, k
        // (11) gives 1, z (26) gives 6. Letters can share a digit, so the serial number cannot be
        // recovered from the ID.
        return static_cast<char>('0' + (c - 'a' + 1) % 10);
    }
    if (c >= 'A' && c <= 'Z') {
        return static_cast<char>('0' + (c - 'A' + 1) % 10);
    }
    return std::nullopt;
}

ChartIdCode CIdentifyChartID::GetIdentifyChartID(std::string& out) {
    if (!m_valid) {
        return ChartIdCode::Invalid;
    }
    // The first success is kept, and later calls return it without looking at m_info again.
    if (m_decimalId) {
        out = *m_decimalId;
        return ChartIdCode::OK;
    }
    // Both values are written as one digit; holding them to 0 and 1 keeps the fields after them in
    // place.
    if ((m_info.m_lInkSet != 0 && m_info.m_lInkSet != 1) ||
        (m_info.m_lChartUseType != 0 && m_info.m_lChartUseType != 1)) {
        return ChartIdCode::Invalid;
    }
    // The fixed fields need not hold a terminator: their length is bounded by their size.
    const std::string_view index(
        m_info.m_szChartCalibIndex,
        strnlen(m_info.m_szChartCalibIndex, sizeof m_info.m_szChartCalibIndex));
    const std::string_view serial(m_info.m_szSerialNo,
                                  strnlen(m_info.m_szSerialNo, sizeof m_info.m_szSerialNo));
    // Shorter texts cannot supply the digits taken below; substr would throw or return too few.
    if (index.size() < kIndexChars || serial.size() < kSerialChars) {
        return ChartIdCode::Invalid;
    }
    // Ink set 1, index "000123", serial "AB0000123C" and use type 0 give "1", then "123" from
    // characters 4 to 6 of the index, then "1233" from characters 7 to 10 of the serial ("123C"),
    // then "0": 112312330. Index characters are copied as they are; GetIDPatchValue refuses an ID
    // with a letter in it.
    std::string id = std::to_string(m_info.m_lInkSet);
    const auto indexDigits = static_cast<std::size_t>(m_format[kIndexDigits]);
    id += index.substr(kIndexChars - indexDigits, indexDigits);
    const auto serialDigits = static_cast<std::size_t>(m_format[kSerialDigits]);
    for (const char c : serial.substr(kSerialChars - serialDigits, serialDigits)) {
        const auto digit = ChengeAlphabetToNum(c);
        if (!digit) {
            return ChartIdCode::Invalid;
        }
        id += *digit;
    }
    id += std::to_string(m_info.m_lChartUseType);
    m_decimalId = id;
    out = id;
    return ChartIdCode::OK;
}

ChartIdCode CIdentifyChartID::GetIdentifyChartID8Numerical(std::string& out, int32_t size) {
    if (size < 1) {
        return ChartIdCode::Invalid;
    }
    std::string decimal;
    if (const ChartIdCode code = GetIdentifyChartID(decimal); code != ChartIdCode::OK) {
        return code;
    }
    // The text begins with 0 or 1 and has nine characters, so stoull neither throws nor overflows.
    uint64_t value = std::stoull(decimal);
    if (value == 0) {
        return ChartIdCode::Invalid;
    }
    std::string octal;
    while (value != 0) {
        octal.insert(octal.begin(), static_cast<char>('0' + value % 8));
        value /= 8;
    }
    // Decimal 100 is 144 in octal and with size 8 gives "00000144". A number with more octal
    // digits than `size` is cut to its leading ones.
    if (octal.size() < static_cast<std::size_t>(size)) {
        octal.insert(0, static_cast<std::size_t>(size) - octal.size(), '0');
    }
    out = octal.substr(0, static_cast<std::size_t>(size));
    return ChartIdCode::OK;
}

ChartIdCode CIdentifyChartID::GetIDPatchValue(const std::string& decimalId,
                                              std::vector<uint32_t>& digits) const {
    // Up to 18 decimal digits fit in 64 bits, and with the digit test stoull cannot throw.
    if (!m_valid || decimalId.empty() || decimalId.size() > 18 ||
        decimalId.find_first_not_of("0123456789") != std::string::npos) {
        return ChartIdCode::Invalid;
    }
    uint64_t value = std::stoull(decimalId);
    if (value == 0) {
        return ChartIdCode::Invalid;
    }
    // One digit names a colour and a level together: 4 colours with 8 levels give base 32, with 4
    // levels base 16.
    const uint64_t base = static_cast<uint64_t>(kInks * m_format[kLevels]);
    const auto n = static_cast<std::size_t>(m_format[kPatches]);
    std::vector<uint64_t> powers(n, 1);
    // The powers fall from left to right and the last stays 1, so the most significant digit comes
    // first. With 8 levels 112312330 becomes 3, 11, 3, 16, 0, 10.
    for (std::size_t i = n - 1; i-- > 0;) {
        powers[i] = powers[i + 1] * base;
    }
    // A number beyond n base-b digits cannot be carried by the patches.
    if (value / powers[0] >= base) {
        return ChartIdCode::Invalid;
    }
    digits.assign(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        digits[i] = static_cast<uint32_t>(value / powers[i]);
        value %= powers[i];
    }
    return ChartIdCode::OK;
}

ChartIdCode CIdentifyChartID::GetIDPatchGrad(uint32_t digit, GRAD_COLOR_INFO& patch) const {
    if (!m_valid) {
        return ChartIdCode::Invalid;
    }
    const auto levels = static_cast<uint32_t>(m_format[kLevels]);
    // Digit 11 with 8 levels is colour 1, gradation 4. Gradations start at 1, which leaves 0 free
    // to mark a blank place in FillLine.
    patch.m_usColor = static_cast<uint16_t>(digit / levels);
    patch.m_usGrad = static_cast<uint16_t>(digit % levels + 1);
    return ChartIdCode::OK;
}

ChartIdCode CIdentifyChartID::GetIDGradValue(std::vector<GRAD_COLOR_INFO>& patches) {
    if (m_idPatches) {
        patches = *m_idPatches;
        return ChartIdCode::OK;
    }
    try {
        std::string decimal;
        if (const ChartIdCode code = GetIdentifyChartID(decimal); code != ChartIdCode::OK) {
            return code;
        }
        std::vector<uint32_t> digits;
        if (const ChartIdCode code = GetIDPatchValue(decimal, digits); code != ChartIdCode::OK) {
            return code;
        }
        std::vector<GRAD_COLOR_INFO> made(digits.size());
        for (std::size_t i = 0; i < digits.size(); ++i) {
            // The returned code needs no test: it can fail only on an invalid object, which
            // GetIDPatchValue has just ruled out.
            GetIDPatchGrad(digits[i], made[i]);
        }
        // The list is kept once it is complete, so a failure on the way leaves no partial result
        // for the next call.
        m_idPatches = made;
        patches = std::move(made);
    } catch (const std::bad_alloc&) {
        return ChartIdCode::NoMemory;
    }
    return ChartIdCode::OK;
}

std::optional<int32_t> CIdentifyChartID::GetNumOfSets(int32_t numOfSets,
                                                      int32_t& rowLength) const {
    // On entry rowLength is the chart's own, on success the one with the line, and on failure it
    // is unchanged. 200 patches in rows of 20 become 220 with one added row, or 210 in rows of 21
    // with one added patch per row.
    if (!m_valid || numOfSets < 1 || rowLength < 1) {
        return std::nullopt;
    }
    // The division drops an incomplete last row. Negative additions count as none, and the sums
    // are made in 64 bits so that the limit test below sees their true size.
    const int64_t rows = numOfSets / rowLength;
    const int64_t withRow = int64_t{rowLength} + std::max(m_def.m_lAddRowLength, 0);
    const int64_t withSets = (rows + std::max(m_def.m_lAddRowNum, 0)) * withRow;
    if (withRow > std::numeric_limits<int32_t>::max() ||
        withSets > std::numeric_limits<int32_t>::max() || withSets < 1) {
        return std::nullopt;
    }
    rowLength = static_cast<int32_t>(withRow);
    return static_cast<int32_t>(withSets);
}

int32_t CIdentifyChartID::GetOrgRowLength(int32_t rowLength) const {
    if (!m_valid) {
        return -1;
    }
    // Takes the added patches off a row: 21 with one added gives 20. If nothing is left the answer
    // is -1, which callers catch with a test for less than 1.
    const int64_t own = int64_t{rowLength} - std::max(m_def.m_lAddRowLength, 0);
    return own < 1 ? -1 : static_cast<int32_t>(own);
}

int32_t CIdentifyChartID::GetOrgNumOfSets(int32_t numOfSets, int32_t rowLength) const {
    if (!m_valid || numOfSets < 1 || rowLength < 1) {
        return -1;
    }
    const int32_t ownRow = GetOrgRowLength(rowLength);
    // Undoes GetNumOfSets: 220 patches in rows of 20 with one added row give 220 / 20 - 1 = 10
    // rows, so 200 own patches.
    const int64_t rows = numOfSets / rowLength - std::max(m_def.m_lAddRowNum, 0);
    if (ownRow < 1 || rows < 1) {
        return -1;
    }
    return static_cast<int32_t>(rows * ownRow);
}

bool CIdentifyChartID::IsChartIDLine(int32_t row, int32_t rows) const {
    if (!m_valid) {
        return false;
    }
    // Rows count from 1. A negative m_lIdRowPos, the line as a column, matches neither test, as no
    // single row is the line then.
    return (row == 1 && m_def.m_lIdRowPos == 0) || (row == rows && m_def.m_lIdRowPos == 1);
}

// The gate of the data methods. Both arguments include the line. Once a layout is returned, Own
// and Line stay below numOfSets, so callers only have to check that their spans are long enough.
std::optional<CIdentifyChartID::Layout> CIdentifyChartID::MakeLayout(int32_t numOfSets,
                                                                     int32_t rowLength) const {
    if (!m_valid || rowLength < m_format[kPatches]) {
        return std::nullopt;
    }
    Layout l;
    l.withSets = numOfSets;
    l.withRow = rowLength;
    l.ownRow = GetOrgRowLength(rowLength);
    l.ownSets = GetOrgNumOfSets(numOfSets, rowLength);
    if (l.ownRow < 1 || l.ownSets < 1) {
        return std::nullopt;
    }
    l.column = m_def.m_lIdRowPos < 0;
    if (l.column) {
        // Every row is one ID patch and the row's own patches.
        if (l.withRow != int64_t{l.ownRow} + 1) {
            return std::nullopt;
        }
        l.positions = numOfSets / rowLength;
        // Column position 1 puts the line after the own patches of a row, other values put it
        // before them. For a line that is a row, position 0 puts it before the own rows and other
        // values after them.
        l.lineFirst = m_def.m_lIdColPos != 1;
    } else {
        l.positions = rowLength;
        l.lineFirst = m_def.m_lIdRowPos == 0;
    }
    // Every place of the layout must lie inside the data with the line.
    const auto limit = static_cast<std::size_t>(numOfSets);
    // Own and Line grow with their argument, so testing the last place of each covers the ones
    // before. The third test keeps the own patches and a row line together within numOfSets.
    if (l.Own(l.ownSets - 1) >= limit || l.Line(l.positions - 1) >= limit ||
        (!l.column && static_cast<int64_t>(l.ownSets) + l.positions > numOfSets)) {
        return std::nullopt;
    }
    return l;
}

uint16_t CIdentifyChartID::GetNextColor(uint16_t color, int32_t avoid) const {
    // Colours run in a circle: 0, 1, 2, 3, 0. An `avoid` of -1 matches nothing. One extra step is
    // enough, because with four colours two steps on is neither the avoided colour nor the
    // starting one.
    uint16_t next = static_cast<uint16_t>((color + 1) % kInks);
    if (next == avoid) {
        next = static_cast<uint16_t>((next + 1) % kInks);
    }
    return next;
}

uint16_t CIdentifyChartID::GetNextGrad(uint16_t grad, int32_t avoid) const {
    const auto levels = static_cast<uint16_t>(m_format[kLevels]);
    // The same circle from 1 to levels: with 8 levels, 8 is followed by 1. The blank mark 0 cannot
    // come out.
    uint16_t next = grad >= levels ? 1 : static_cast<uint16_t>(grad + 1);
    if (next == avoid) {
        next = next >= levels ? 1 : static_cast<uint16_t>(next + 1);
    }
    return next;
}

uint16_t CIdentifyChartID::GetMaxGrad(uint16_t grad) const {
    const auto levels = static_cast<uint16_t>(m_format[kLevels]);
    // The highest level, or the one below it when the neighbour already has the highest, so that
    // the two differ.
    return grad == levels ? static_cast<uint16_t>(levels - 1) : levels;
}

GRAD_COLOR_INFO CIdentifyChartID::GetNextGradColor(GRAD_COLOR_INFO c,
                                                   const GRAD_COLOR_INFO* avoid) const {
    // The result differs from both neighbours in colour and in gradation. After {0, 3} with {1, 4}
    // to come and 8 levels, colour 1 and gradation 4 are skipped, which gives {2, 5}.
    return {GetNextColor(c.m_usColor, avoid != nullptr ? avoid->m_usColor : -1),
            GetNextGrad(c.m_usGrad, avoid != nullptr ? avoid->m_usGrad : -1)};
}

GRAD_COLOR_INFO CIdentifyChartID::GetMaxGradColor(GRAD_COLOR_INFO c) const {
    return {GetNextColor(c.m_usColor, -1), GetMaxGrad(c.m_usGrad)};
}

ChartIdCode CIdentifyChartID::FillLine(const Layout& layout, std::vector<GRAD_COLOR_INFO>& line) {
    // m_lIdInterpolation picks the pattern. With 0 the ID patches start at place 0 and blanks
    // follow. With 2 they stand at places 1, 3, 5 and so on, with separators between them and at
    // both ends. With other values they start at place 0 and changing patches fill the rest.
    // CheckChartIDLine expects the ID at the same places, so the two must be changed together.
    std::vector<GRAD_COLOR_INFO> id;
    if (const ChartIdCode code = GetIDGradValue(id); code != ChartIdCode::OK) {
        return code;
    }
    const auto n = id.size();
    const int32_t interpolation = m_def.m_lIdInterpolation;
    const int32_t last = layout.positions - 1;
    line.assign(static_cast<std::size_t>(layout.positions), GRAD_COLOR_INFO{});
    GRAD_COLOR_INFO c{};
    std::size_t j = 0;
    for (int32_t k = 0; k <= last; ++k) {
        GRAD_COLOR_INFO& place = line[static_cast<std::size_t>(k)];
        if (j < n) {
            c = id[j];
            if (interpolation != 2) {
                place = c;
                ++j;
            } else if (k % 2 == 1) {
                place = c;
            } else if (k == 0 || k == last) {
                place = GetMaxGradColor(c);
            } else {
                // Places 0 to 3 take an end patch, id[0], a separator and id[1]. The separator
                // advances j, not the ID patch before it, because it has to differ from the patch
                // before and from the one to come. After the last ID patch there is none to come,
                // hence the null.
                ++j;
                c = GetNextGradColor(id[j - 1], j < n ? &id[j] : nullptr);
                place = c;
            }
        } else if (interpolation == 0) {
            place = GRAD_COLOR_INFO{}; // blank
        } else if (interpolation == 2 && k == last) {
            place = GetMaxGradColor(c);
        } else {
            // c still holds the patch placed last, so the filling goes on from there and does not
            // repeat its neighbour's colour or gradation.
            c = GetNextGradColor(c, nullptr);
            place = c;
        }
    }
    return ChartIdCode::OK;
}

ChartIdCode CIdentifyChartID::GetLinePatches(int32_t numOfSets, int32_t rowLength,
                                             std::vector<GRAD_COLOR_INFO>& line) {
    const auto layout = MakeLayout(numOfSets, rowLength);
    if (!layout) {
        return ChartIdCode::Invalid;
    }
    return FillLine(*layout, line);
}

std::optional<int32_t> CIdentifyChartID::PatchOf(GRAD_COLOR_INFO patch) const {
    // This test has to come before the index is made: gradation 0 would turn into a huge unsigned
    // index.
    if (patch.m_usGrad < 1 || patch.m_usGrad > m_format[kLevels] || patch.m_usColor >= kInks) {
        return std::nullopt;
    }
    // The table holds four colours per gradation: gradation 4, colour 1 is entry 3 * 4 + 1 = 13.
    // Entries are patch numbers that count from 1, so callers subtract 1 before indexing.
    const std::size_t at = static_cast<std::size_t>(patch.m_usGrad - 1) * kInks + patch.m_usColor;
    if (at >= m_def.m_pusGradTable.size() || m_def.m_pusGradTable[at] == 0) {
        return std::nullopt;
    }
    return m_def.m_pusGradTable[at];
}

ChartIdCode CIdentifyChartID::SetChartIDGradData(int32_t numOfSets, int32_t rowLength, int32_t inks,
                                                 std::span<int32_t> buffer) {
    // numOfSets and rowLength include the line. On entry the front of the buffer holds the chart's
    // own patches, on success all numOfSets patches, so it has to be sized for the larger number.
    // At least four inks are needed for colours 0 to 3.
    if (buffer.empty() || !m_hasDef || m_def.m_pusGradTable.empty() || numOfSets < 1 || inks < 4) {
        return ChartIdCode::Invalid;
    }
    const auto layout = MakeLayout(numOfSets, rowLength);
    const auto perPatch = static_cast<std::size_t>(inks);
    // Dividing the size, instead of multiplying the counts, keeps the test free of overflow.
    if (!layout || buffer.size() / perPatch < static_cast<std::size_t>(numOfSets)) {
        return ChartIdCode::Invalid;
    }
    try {
        std::vector<GRAD_COLOR_INFO> line;
        if (const ChartIdCode code = FillLine(*layout, line); code != ChartIdCode::OK) {
            return code;
        }
        // The buffer is both source and target, so the own patches are copied out and the result
        // is built apart. It is written back at the very end, which leaves the buffer unchanged on
        // failure.
        const std::vector<int32_t> own(buffer.begin(),
                                       buffer.begin() +
                                           static_cast<std::ptrdiff_t>(layout->ownSets * perPatch));
        std::vector<int32_t> out(static_cast<std::size_t>(numOfSets) * perPatch, 0);
        for (int32_t i = 0; i < layout->ownSets; ++i) {
            std::copy_n(own.begin() + static_cast<std::ptrdiff_t>(i * perPatch), perPatch,
                        out.begin() + static_cast<std::ptrdiff_t>(layout->Own(i) * perPatch));
        }
        for (int32_t k = 0; k < layout->positions; ++k) {
            const GRAD_COLOR_INFO place = line[static_cast<std::size_t>(k)];
            // A blank place keeps the zeros that `out` was filled with.
            if (place.m_usGrad == 0) {
                continue;
            }
            const auto p = PatchOf(place);
            // The table may name a patch that the chart does not have; copying it would read past
            // the end of `own`.
            if (!p || *p > layout->ownSets) {
                return ChartIdCode::Invalid;
            }
            std::copy_n(own.begin() + static_cast<std::ptrdiff_t>((*p - 1) * perPatch), perPatch,
                        out.begin() + static_cast<std::ptrdiff_t>(layout->Line(k) * perPatch));
        }
        std::copy(out.begin(), out.end(), buffer.begin());
    } catch (const std::bad_alloc&) {
        return ChartIdCode::NoMemory;
    }
    return ChartIdCode::OK;
}

std::optional<std::array<double, 3>>
CIdentifyChartID::GetWhitePatchAverage(std::span<const double> ownLab,
                                       std::span<const int32_t> whites, int32_t ownPatches) const {
    // `whites` lists patch numbers from 1, ended by a 0 or by the end of the span. One number out
    // of range fails the whole list. An empty list gives nothing, which also keeps the division
    // below from dividing by 0. That ownLab holds ownPatches triples is for the caller to check.
    std::array<double, 3> sum{};
    int32_t count = 0;
    for (const int32_t p : whites) {
        if (p == 0) {
            break;
        }
        if (p < 1 || p > ownPatches) {
            return std::nullopt;
        }
        for (std::size_t c = 0; c < 3; ++c) {
            sum[c] += ownLab[static_cast<std::size_t>(p - 1) * 3 + c];
        }
        ++count;
    }
    if (count == 0) {
        return std::nullopt;
    }
    for (double& v : sum) {
        v /= count;
    }
    return sum;
}

ChartIdCode CIdentifyChartID::SetChartIDTargetData(int32_t numOfSets, int32_t rowLength,
                                                   std::span<const double> ownLab,
                                                   std::span<double> out,
                                                   std::span<const int32_t> whitePatches) {
    // Places Lab triples as SetChartIDGradData places ink values, but from one span to another.
    // The two must not overlap, since own patches are read while shifted places are written. A
    // patch missing from the table is noticed after `out` has been partly written, so `out` is
    // valid only with OK.
    if (ownLab.empty() || out.empty() || !m_hasDef || m_def.m_pusGradTable.empty() ||
        numOfSets < 1) {
        return ChartIdCode::Invalid;
    }
    const auto layout = MakeLayout(numOfSets, rowLength);
    if (!layout || ownLab.size() / 3 < static_cast<std::size_t>(layout->ownSets) ||
        out.size() / 3 < static_cast<std::size_t>(numOfSets)) {
        return ChartIdCode::Invalid;
    }
    std::optional<std::array<double, 3>> white;
    // Only interpolation 0 makes FillLine leave blanks, so only then is a white needed. The other
    // patterns yield gradations from 1 up, and the white->data() below is not reached without a
    // value.
    if (m_def.m_lIdInterpolation == 0) {
        white = GetWhitePatchAverage(ownLab, whitePatches, layout->ownSets);
        if (!white) {
            return ChartIdCode::Invalid;
        }
    }
    std::vector<GRAD_COLOR_INFO> line;
    if (const ChartIdCode code = FillLine(*layout, line); code != ChartIdCode::OK) {
        return code;
    }
    const auto put = [&](std::size_t at, const double* lab) { std::copy_n(lab, 3, &out[at * 3]); };
    for (int32_t i = 0; i < layout->ownSets; ++i) {
        put(layout->Own(i), &ownLab[static_cast<std::size_t>(i) * 3]);
    }
    for (int32_t k = 0; k < layout->positions; ++k) {
        const GRAD_COLOR_INFO place = line[static_cast<std::size_t>(k)];
        if (place.m_usGrad == 0) {
            put(layout->Line(k), white->data());
            continue;
        }
        const auto p = PatchOf(place);
        if (!p || *p > layout->ownSets) {
            return ChartIdCode::Invalid;
        }
        put(layout->Line(k), &ownLab[static_cast<std::size_t>(*p - 1) * 3]);
    }
    return ChartIdCode::OK;
}

ChartIdCode CIdentifyChartID::GetChartIDSampleData(int32_t numOfSets, int32_t rowLength,
                                                   std::span<const double> measured,
                                                   std::span<double> out) {
    // Takes the line out again: own patch i is fetched from its place in the measurement and
    // written without gaps, so `out` needs room for the own patches alone.
    const auto layout = MakeLayout(numOfSets, rowLength);
    if (!layout || measured.size() / 3 < static_cast<std::size_t>(numOfSets) ||
        out.size() / 3 < static_cast<std::size_t>(layout->ownSets)) {
        return ChartIdCode::Invalid;
    }
    for (int32_t i = 0; i < layout->ownSets; ++i) {
        std::copy_n(&measured[layout->Own(i) * 3], 3, &out[static_cast<std::size_t>(i) * 3]);
    }
    return ChartIdCode::OK;
}

ChartIdCode CIdentifyChartID::CheckChartIDLine(int32_t numOfSets, int32_t rowLength,
                                               std::span<const double> measured) {
    const auto layout = MakeLayout(numOfSets, rowLength);
    if (!layout || measured.size() / 3 < static_cast<std::size_t>(numOfSets)) {
        return ChartIdCode::Invalid;
    }
    std::vector<GRAD_COLOR_INFO> id;
    if (const ChartIdCode code = GetIDGradValue(id); code != ChartIdCode::OK) {
        return code;
    }
    // Follows the places of FillLine: 1, 3, 5 for interpolation 2, otherwise 0, 1, 2. Separators,
    // blanks and filling are not compared.
    const bool oddOnly = m_def.m_lIdInterpolation == 2;
    std::size_t j = 0;
    for (int32_t k = oddOnly ? 1 : 0; k < layout->positions && j < id.size();
         k += oddOnly ? 2 : 1, ++j) {
        const auto p = PatchOf(id[j]);
        if (!p || *p > layout->ownSets) {
            return ChartIdCode::Invalid;
        }
        // Both colours come from the same measurement: the own patch that the line patch was
        // copied from, and the line patch itself. No stored reference values are needed.
        const double* expected = &measured[layout->Own(*p - 1) * 3];
        const double* seen = &measured[layout->Line(k) * 3];
        // A difference equal to the threshold still passes; the first one above it ends the check.
        if (GetDeltaE(expected, seen) > m_def.m_lIdThreshold) {
            return ChartIdCode::Mismatch;
        }
    }
    return ChartIdCode::OK;
}

double CIdentifyChartID::GetDeltaE(const double* a, const double* b) {
    // Euclidean distance in Lab: differences of 3, 4 and 0 give 5.
    const double dl = a[0] - b[0];
    const double da = a[1] - b[1];
    const double db = a[2] - b[2];
    return std::sqrt(dl * dl + da * da + db * db);
}

double CIdentifyChartID::GetDeltaE(const float* a, const float* b) {
    // Values are widened before they are subtracted, so both overloads calculate in double.
    const double da[3] = {a[0], a[1], a[2]};
    const double db[3] = {b[0], b[1], b[2]};
    return GetDeltaE(da, db);
}

std::optional<CHART_ID_DEF> MakeChartIdDef(const Value& dic) {
    const auto intOf = [&](const char* key) -> std::optional<int32_t> {
        const Value* v = dic.find(key);
        // A value that is not an integer counts as missing. That refuses the definition for
        // NUMBER_OF_GRAD and means 0 for the other fields.
        if (v == nullptr || !v->isInteger()) {
            return std::nullopt;
        }
        return static_cast<int32_t>(v->toInt());
    };
    CHART_ID_DEF def;
    const auto levels = intOf("NUMBER_OF_GRAD");
    // Bounds the table to 64 * 4 = 256 entries before memory is taken. Whether the number has an
    // ID format is decided later, by the constructor of CIdentifyChartID.
    if (!levels || *levels < 1 || *levels > 64) {
        return std::nullopt;
    }
    def.m_lNumOfGrad = *levels;
    def.m_lAddRowLength = intOf("ADD_LGOROWLENGTH").value_or(0);
    def.m_lAddRowNum = intOf("ADD_ROW_NUM").value_or(0);
    def.m_lIdRowPos = intOf("ID_ROW_POS").value_or(0);
    def.m_lIdColPos = intOf("ID_COL_POS").value_or(0);
    def.m_lIdThreshold = intOf("ID_THRESHOLD").value_or(0);
    def.m_lIdInterpolation = intOf("ID_INTERPOLATION").value_or(0);
    std::vector<int32_t> values(static_cast<std::size_t>(*levels) * kInks, 0);
    if (GetGradationParam(&dic, values) != kInstrOk) {
        return std::nullopt;
    }
    def.m_pusGradTable.reserve(values.size());
    for (const int32_t v : values) {
        // Entries are kept in 16 bits and PatchOf reads 0 as no patch, so one value outside 1 to
        // 65535 refuses the whole definition.
        if (v < 1 || v > 0xFFFF) {
            return std::nullopt;
        }
        def.m_pusGradTable.push_back(static_cast<uint16_t>(v));
    }
    return def;
}

// --- The plug-ins' interface -------------------------------------------------------------------

ChartIdFacade::~ChartIdFacade() = default;

InstrumentCode ChartIdFacade::chartIdConvertErrorCode(ChartIdCode code) {
    // There is no default label, so a compiler can warn when a new ChartIdCode has no case. A
    // value outside the list ends as kInstrInternal.
    switch (code) {
    case ChartIdCode::OK:
        return kInstrOk;
    case ChartIdCode::Invalid:
        return kInstrParameter;
    case ChartIdCode::Mismatch:
        return kInstrChartIdMismatch;
    case ChartIdCode::NoMemory:
        return kInstrNoMemory;
    }
    return kInstrInternal;
}

std::optional<std::string> ChartIdFacade::chartIdGet8NumericalId(const CHART_ID_INFO* info,
                                                                 int32_t size,
                                                                 InstrumentCode* result) {
    if (result == nullptr) {
        return std::nullopt;
    }
    if (info == nullptr || size < 1) {
        *result = kInstrParameter;
        return std::nullopt;
    }
    try {
        // Uses an object of its own, so no line has to be set up. The number does not depend on
        // the 4: the digit fields of both table rows are equal, and no definition is involved.
        CIdentifyChartID id(info, nullptr, 4);
        std::string text;
        *result = chartIdConvertErrorCode(id.GetIdentifyChartID8Numerical(text, size));
        if (*result != kInstrOk) {
            return std::nullopt;
        }
        return text;
    } catch (const std::bad_alloc&) {
        *result = kInstrNoMemory;
        return std::nullopt;
    }
}

InstrumentCode ChartIdFacade::chartIdInitialize(const CHART_ID_INFO* info,
                                                const Value* chartIdDefDic, int32_t numOfSets,
                                                int32_t rowLength) {
    if (info == nullptr || chartIdDefDic == nullptr) {
        return kInstrParameter;
    }
    // The old set-up goes before the new one is tried, so a failure from here on leaves none. A
    // null argument returns earlier and keeps the old one.
    chartIdTerminate();
    try {
        const auto def = MakeChartIdDef(*chartIdDefDic);
        if (!def) {
            return kInstrParameter;
        }
        auto object = std::make_unique<CIdentifyChartID>(info, &*def, 0);
        int32_t withRow = rowLength;
        const auto withSets = object->GetNumOfSets(numOfSets, withRow);
        if (!object->IsValid() || !withSets) {
            return kInstrParameter;
        }
        // Object and counts are stored once the checks have passed. The data methods below pass on
        // the counts with the line, m_lNumOfSets and m_lRowLength, not the chart's own.
        LineObject() = std::move(object);
        m_lNumOfSetsOrg = numOfSets;
        m_lRowLengthOrg = rowLength;
        m_lNumOfSets = *withSets;
        m_lRowLength = withRow;
    } catch (const std::bad_alloc&) {
        return kInstrNoMemory;
    }
    return kInstrOk;
}

void ChartIdFacade::chartIdTerminate() {
    LineObject().reset();
    m_lNumOfSetsOrg = m_lRowLengthOrg = m_lNumOfSets = m_lRowLength = -1;
}

std::optional<int32_t> ChartIdFacade::chartIdGetNumOfSets(int32_t numOfSets,
                                                          int32_t& rowLength) const {
    const auto& object = LineObject();
    // Works on the counts given here, not on those stored by chartIdInitialize; the object
    // supplies just the added rows and patches.
    return object ? object->GetNumOfSets(numOfSets, rowLength) : std::nullopt;
}

std::optional<Value> ChartIdFacade::chartIdSetGradData(int32_t inks, std::span<int32_t> buffer,
                                                       InstrumentCode* result) {
    InstrumentCode ignored = kInstrOk;
    // A null `result` is redirected to a local, so the code below can store its outcome without
    // testing again.
    InstrumentCode& code = result != nullptr ? *result : ignored;
    auto& object = LineObject();
    if (!object || buffer.empty() || inks < 1) {
        code = kInstrParameter;
        return std::nullopt;
    }
    // The buffer is changed in place, so it needs room for m_lNumOfSets patches although the
    // caller fills in just the chart's own. The returned rows are made from the changed buffer.
    code = chartIdConvertErrorCode(
        object->SetChartIDGradData(m_lNumOfSets, m_lRowLength, inks, buffer));
    if (code != kInstrOk) {
        return std::nullopt;
    }
    auto rows = SetGradationParam(m_lNumOfSets, inks, buffer);
    if (!rows) {
        code = kInstrParameter;
    }
    return rows;
}

InstrumentCode ChartIdFacade::chartIdSetTargetData(std::span<const double> ownLab,
                                                   std::span<double> outLab) {
    auto& object = LineObject();
    if (!object || ownLab.empty() || outLab.empty()) {
        return kInstrParameter;
    }
    return chartIdConvertErrorCode(
        object->SetChartIDTargetData(m_lNumOfSets, m_lRowLength, ownLab, outLab, {}));
}

InstrumentCode ChartIdFacade::chartIdGetSampleData(std::span<const double> measured,
                                                   std::span<double> outLab) {
    auto& object = LineObject();
    if (!object || measured.empty() || outLab.empty()) {
        return kInstrParameter;
    }
    return chartIdConvertErrorCode(
        object->GetChartIDSampleData(m_lNumOfSets, m_lRowLength, measured, outLab));
}

int32_t ChartIdFacade::chartIdIsIdLine(int32_t row) const {
    const auto& object = LineObject();
    // chartIdTerminate leaves m_lRowLength at -1; this test also guards the division below. The
    // rows counted there include the line.
    if (!object || m_lRowLength < 1) {
        return 0;
    }
    return object->IsChartIDLine(row, m_lNumOfSets / m_lRowLength) ? 1 : 0;
}

InstrumentCode ChartIdFacade::chartIdCheckIdLineFromChart(std::span<const double> measured) {
    auto& object = LineObject();
    if (!object || measured.empty()) {
        return kInstrParameter;
    }
    // kInstrChartIdMismatch means that an ID patch differs by more than the threshold,
    // kInstrParameter that the comparison could not be made.
    return chartIdConvertErrorCode(object->CheckChartIDLine(m_lNumOfSets, m_lRowLength, measured));
}

} // namespace hl::instr
