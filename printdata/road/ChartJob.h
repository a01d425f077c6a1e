// What the chart-job drivers share: the chart's geometry against the request's resolutions,
// the chart's input chain, the option list that carries the job's third-path file to the
// engine and the HT_INFO words every such driver fills alike.
#pragma once

#include "engine-b/EngineTypes.h"
#include "road/DataInput.h"
#include "road/JobRequest.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

namespace hl::road {

// What a chart-job driver's chart and engine are: the chart's channels (and so its channel
// modifier: CDataModify8to8 or CDataModify10to10), the HT_INFO input and output types, and who
// repeats the pixels across.
struct ChartJobForm {
    ChartForm chart;
    int32_t inputType;  // HT_INFO word 2
    int32_t outputType; // HT_INFO word 3
    // True: the engine repeats each pixel across the whole horizontal expansion (word 7 = expX -
    // 1) and the input none; false: the engine takes a factor of 2 of an even expansion and the
    // input the rest.
    bool engineExpands;
};
// Front end A and generation C: eight inks (input and output type 9).
inline constexpr ChartJobForm kEightInkJob{kEightInkChart, 9, 9, false};
// Generation A: ten channels in, ten ink planes out (input type 10, output type 16).
inline constexpr ChartJobForm kTenInkJob{kTenInkChart, 10, 16, true};
// Generations D and E: eight ink channels with four extra samples (input type 9), or RGB (input
// type 1); eight ink planes out of either.
inline constexpr ChartJobForm kInkChartJob{{8, 4, 3}, 9, 9, false};
inline constexpr ChartJobForm kRgbChartJob{{3, 0, 3}, 1, 9, false};

// The ink planes of an output line of the engine's output type (HT_INFO word 3): 10 for ten
// inks, else 8.
int32_t InkPlanesOf(const pd::HT_INFO& ht);

// The option tags of CMM_INFO word 14: the calibration record and the colour-identification data.
inline constexpr int32_t kOptionCalibRecord = 560;
inline constexpr int32_t kOptionColorId = 514;
// The gamma option (tag 1) and the value generations D and E give it (gamma x 100).
inline constexpr int32_t kOptionGammaTag = 1;
inline constexpr int32_t kOptionGammaValue = 220;

// The widest line the engines take (HT_INFO word 9), in dots.
inline constexpr uint32_t kMaxChartLineDots = uint32_t{1} << 24;

// The chart's geometry (CheckTiffFile) and how many times each of the request's resolutions
// holds the chart's (taken as whole dpi): kPdOk, the chart check's codes, or kPdInvalid when one
// is not a whole multiple or the chart's line, so expanded, is wider than kMaxChartLineDots (the
// input chain's line buffers are sized from the width the file states, before any line is read).
PdCode CheckChartExpansion(const JobRequest& request, TiffCheck& chart, uint32_t& expX,
                           uint32_t& expY, const ChartForm& form = kEightInkChart);

// The chart's input chain: the TIFF as the form's channels repeated `expX` times across and
// `expY` times down, the form's channel filter (8-to-8 or 10-to-10) and, when expX is above 1,
// the expansion filter. kPdOk or the input's codes; `input` holds what was made.
PdCode OpenChartInput(const std::filesystem::path& chart, uint32_t width, uint32_t expX,
                      uint32_t expY, std::unique_ptr<CDataInputTiff>& input,
                      const ChartForm& form = kEightInkChart);

// The option list of CMM_INFO word 14: the front end's leading entries, then the entry that
// carries the file at the third path; no list when there is neither.
struct JobOptions {
    std::unique_ptr<pd::CMM_OPTION_LIST> list;
    std::vector<pd::CMM_OPTION_ENTRY> entries;
    std::vector<uint8_t> bytes; // the file, held only while the engine is set up

    // Gives the file's bytes back once the engine has taken what it needs of them.
    void DropBytes();
    void Reset();
};
// How a front end's option list is made (ReadJobOptions): the entries before the file's, the tag
// of each kind of file at the third path (0: a file of that kind is neither read nor listed),
// and whether the file must hold what its own size words say: an engine that takes only the
// data's address needs that; one that reads within the entry's length does not.
struct JobOptionForm {
    std::span<const pd::CMM_OPTION_ENTRY> leading;
    int32_t calibRecordTag = kOptionCalibRecord;
    int32_t colorIdTag = kOptionColorId;
    bool checkWhole = true;
};
// Reads the file at the third path into `out` when the request names one the form has a tag
// for, and makes the list of the form's leading entries and the file's: kPdOk, ReadWholeFile's
// codes, or (with checkWhole) kPdOptionRefused for a calibration record shorter than its size
// word (or than the word itself) and colour-identification data shorter than their count says
// (byte 1 less one values from byte 3) or without a count.
PdCode ReadJobOptions(const JobRequest& request, JobOptions& out, const JobOptionForm& form = {});

// The HT_INFO words every chart-job driver fills alike: the form's input and output types (9
// and 9 for eight inks), the record's resolutions, the engine's share of the expansion (word 7 =
// dotFactor - 1), two lines a call (word 8 = 0), the line width in dots (word 9), the format
// word 0x50000 and -1 in words 13 and 15 to 18.
void FillCommonHtInfo(pd::HT_INFO& ht, const JobRequest& request, uint32_t dotFactor,
                      uint32_t lineDots, const ChartJobForm& form = kEightInkJob);

} // namespace hl::road
