#pragma once

// Chart identification: ties a printed chart to one printer (ink set, serial number), one
// calibration index and one use (calibration or confirmation chart).
//
// The identification is a nine-digit decimal number: the ink set, the last three digits of the
// calibration index, the last four of the first ten serial-number characters (letters turned
// into digits) and the chart use. It is printed either as a ten-digit octal number in the strip
// reader's target-ID strip, or as a chart-ID line: an added row or column of patches, each
// showing one of four inks at one of 4 or 8 gradation levels, taken from patches the chart has
// anyway. Charts measured whole carry the line in their gradation and target data; it is taken
// out of the measured data again and checked against the colours of the same chart.
//
// CIdentifyChartID does the encoding, the layout and the check (codes ChartIdCode, its own);
// ChartIdFacade is the plug-ins' interface to it and answers InstrumentCode. Every buffer
// is a span: an operation whose sizes do not fit its buffers is refused, never overrun.

#include "foundation/Value.h"
#include "instruments/common/InstrumentError.h"
#include "interfaces/MRDEntryProtocol.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace hl::instr {

// What is identified; filled from the host's record.
struct CHART_ID_INFO {
    int32_t m_lInkSet;           // 0 or 1
    char m_szChartCalibIndex[8]; // six decimal digits and a terminator
    char m_szSerialNo[12];       // printer serial number
    int32_t m_lChartUseType;     // 0 calibration chart, 1 confirmation chart
};
static_assert(sizeof(CHART_ID_INFO) == 28);
static_assert(offsetof(CHART_ID_INFO, m_lChartUseType) == 24);

// What the host's record identifies: its ink set and chart use, its chosen calibration index (up
// to the field's first zero, cut to leave the copy its terminator) and its printer's serial
// number (up to the first zero, or the whole field: it need not hold one).
CHART_ID_INFO ChartIdInfoOf(const mrdplg_info& info);

// How the chart-ID line is laid out (from ChartID.txt).
struct CHART_ID_DEF {
    int32_t m_lNumOfGrad = 0;       // gradation levels per ink used for ID patches: 4 or 8
    int32_t m_lAddRowLength = 0;    // patches added to every row (1 for an ID column)
    int32_t m_lAddRowNum = 0;       // rows added (1 for an ID row)
    int32_t m_lIdRowPos = 0;        // 0 first row, 1 last row, negative: the line is a column
    int32_t m_lIdColPos = 0;        // ID column: 1 last column, any other value the first
    int32_t m_lIdThreshold = 0;     // largest colour difference at which an ID patch matches
    int32_t m_lIdInterpolation = 0; // 0, 1 or 2: how the line's positions are filled
    // Per level 1 .. m_lNumOfGrad, per ink colour 0 .. 3: the 1-based number of the chart patch
    // showing that colour at that level.
    std::vector<uint16_t> m_pusGradTable;
};

// One ID patch: colour 0 .. 3 and gradation 1 .. levels (0: no patch).
struct GRAD_COLOR_INFO {
    uint16_t m_usColor = 0;
    uint16_t m_usGrad = 0;
};

enum class ChartIdCode : int32_t { OK = 0, Invalid = 1, Mismatch = 2, NoMemory = 3 };

class CIdentifyChartID {
public:
    // The format of the definition's number of gradations, or without a definition of `type`;
    // no info or no such format makes an invalid object, which refuses everything.
    CIdentifyChartID(const CHART_ID_INFO* info, const CHART_ID_DEF* def, int32_t type);
    virtual ~CIdentifyChartID();
    CIdentifyChartID(const CIdentifyChartID&) = delete;
    CIdentifyChartID& operator=(const CIdentifyChartID&) = delete;

    bool IsValid() const { return m_valid; }

    // The nine-digit decimal ID.
    ChartIdCode GetIdentifyChartID(std::string& out);
    // The ID as an octal number of `size` digits (zero-padded; the first `size` characters).
    ChartIdCode GetIdentifyChartID8Numerical(std::string& out, int32_t size);
    // The decimal ID as ID patches.
    ChartIdCode GetIDPatchValue(const std::string& decimalId, std::vector<uint32_t>& digits) const;
    ChartIdCode GetIDPatchGrad(uint32_t digit, GRAD_COLOR_INFO& patch) const;
    ChartIdCode GetIDGradValue(std::vector<GRAD_COLOR_INFO>& patches);

    // Patches (at least 1) and row length with the line from the chart's own; nothing (and the
    // row length unchanged) when invalid.
    std::optional<int32_t> GetNumOfSets(int32_t numOfSets, int32_t& rowLength) const;
    // The chart's own patches and row length from the sizes with the line; -1 when invalid.
    int32_t GetOrgNumOfSets(int32_t numOfSets, int32_t rowLength) const;
    int32_t GetOrgRowLength(int32_t rowLength) const;
    // Whether row `row` (from 1) of `rows` is the ID row.
    bool IsChartIDLine(int32_t row, int32_t rows) const;

    // buffer: the own values (inks per patch, patch after patch) at its start; rewritten in
    // the layout with the line.
    ChartIdCode SetChartIDGradData(int32_t numOfSets, int32_t rowLength, int32_t inks,
                                   std::span<int32_t> buffer);
    // Target L*a*b* with the line; interpolation 0 needs the white-patch list (1-based patch
    // numbers ended by 0), whose average the blank positions get.
    ChartIdCode SetChartIDTargetData(int32_t numOfSets, int32_t rowLength,
                                     std::span<const double> ownLab, std::span<double> out,
                                     std::span<const int32_t> whitePatches);
    // The own patches' L*a*b* out of the measured data with the line.
    ChartIdCode GetChartIDSampleData(int32_t numOfSets, int32_t rowLength,
                                     std::span<const double> measured, std::span<double> out);
    // Compares the measured ID patches with the measured patches they were taken from.
    ChartIdCode CheckChartIDLine(int32_t numOfSets, int32_t rowLength,
                                 std::span<const double> measured);

    // The contents of the line's positions (gradation 0: blank).
    ChartIdCode GetLinePatches(int32_t numOfSets, int32_t rowLength,
                               std::vector<GRAD_COLOR_INFO>& line);

    static double GetDeltaE(const double* a, const double* b);
    static double GetDeltaE(const float* a, const float* b);
    // A digit stays; a letter becomes its place in the alphabet modulo 10; nothing otherwise.
    static std::optional<char> ChengeAlphabetToNum(char c);
    // The format row of a number of gradations; -1 when there is none.
    static int32_t GetChartIdIndex(int32_t numOfGrad);

private:
    struct Layout; // the sizes and places of a chart with its line
    std::optional<Layout> MakeLayout(int32_t numOfSets, int32_t rowLength) const;
    ChartIdCode FillLine(const Layout& layout, std::vector<GRAD_COLOR_INFO>& line);
    GRAD_COLOR_INFO GetNextGradColor(GRAD_COLOR_INFO c, const GRAD_COLOR_INFO* avoid) const;
    GRAD_COLOR_INFO GetMaxGradColor(GRAD_COLOR_INFO c) const;
    uint16_t GetNextColor(uint16_t color, int32_t avoid) const;
    uint16_t GetNextGrad(uint16_t grad, int32_t avoid) const;
    uint16_t GetMaxGrad(uint16_t grad) const;
    // The 1-based chart patch an ID patch is taken from; nothing when the table has none.
    std::optional<int32_t> PatchOf(GRAD_COLOR_INFO patch) const;
    std::optional<std::array<double, 3>> GetWhitePatchAverage(std::span<const double> ownLab,
                                                              std::span<const int32_t> whites,
                                                              int32_t ownPatches) const;
    void Terminate();

    bool m_valid = false;
    // The selected format: levels, decimal digits, ink-set, index, serial and use digits, patches.
    int32_t m_format[7] = {};
    CHART_ID_INFO m_info{};
    CHART_ID_DEF m_def;
    bool m_hasDef = false;
    std::optional<std::string> m_decimalId;
    std::optional<std::vector<GRAD_COLOR_INFO>> m_idPatches;
};

// The plug-ins' interface (each plug-in names it as its own, e.g. ChartID_DTP20). One set-up
// line per plug-in: the object made by chartIdInitialize is process-wide within the plug-in
// (every plug-in links its own copy of this library) and lives until the next set-up or
// chartIdTerminate. Results are the family's codes (InstrumentError.h).
class ChartIdFacade {
public:
    ChartIdFacade() = default;
    virtual ~ChartIdFacade();

    // The family's code of a chart-ID result: OK -> kInstrOk, Invalid -> kInstrParameter, Mismatch
    // -> kInstrChartIdMismatch, NoMemory -> kInstrNoMemory, else kInstrInternal.
    static InstrumentCode chartIdConvertErrorCode(ChartIdCode code);

    // The ID as an octal number of exactly `size` digits; result kInstrParameter without info or
    // with a size below 1. Nothing is done without a result slot.
    std::optional<std::string> chartIdGet8NumericalId(const CHART_ID_INFO* info, int32_t size,
                                                      InstrumentCode* result);
    // Sets up the line from ChartID.txt's description for a chart of numOfSets patches in rows
    // of rowLength.
    InstrumentCode chartIdInitialize(const CHART_ID_INFO* info, const Value* chartIdDefDic,
                                     int32_t numOfSets, int32_t rowLength);
    void chartIdTerminate();
    // Patches with the line (rowLength widened); nothing without a line or for sizes it refuses.
    std::optional<int32_t> chartIdGetNumOfSets(int32_t numOfSets, int32_t& rowLength) const;
    // The buffer holds the own gradation values with room for the line; answers it as rows of
    // decimal texts, one row per patch.
    std::optional<Value> chartIdSetGradData(int32_t inks, std::span<int32_t> buffer,
                                            InstrumentCode* result);
    InstrumentCode chartIdSetTargetData(std::span<const double> ownLab, std::span<double> outLab);
    InstrumentCode chartIdGetSampleData(std::span<const double> measured, std::span<double> outLab);
    // 1 when row (from 1) is the ID row, else 0.
    int32_t chartIdIsIdLine(int32_t row) const;
    InstrumentCode chartIdCheckIdLineFromChart(std::span<const double> measured);

    int32_t numOfSetsOrg() const { return m_lNumOfSetsOrg; }
    int32_t rowLengthOrg() const { return m_lRowLengthOrg; }
    int32_t numOfSets() const { return m_lNumOfSets; }
    int32_t rowLength() const { return m_lRowLength; }

private:
    int32_t m_lNumOfSetsOrg = -1;
    int32_t m_lRowLengthOrg = -1;
    int32_t m_lNumOfSets = -1;
    int32_t m_lRowLength = -1;
};

// Builds the line definition from ChartID.txt's description; nothing when its gradation rows
// cannot be read (four values per level, each a patch number of 1 .. 65535).
std::optional<CHART_ID_DEF> MakeChartIdDef(const Value& chartIdDefDic);

} // namespace hl::instr
