// The halftone tool's argument vector as front ends B and B2 build it: the options both
// vectors begin with, the fixed keyword pairs and job-size table every generation-B model
// carries, and the end both vectors share (the calibration pair and the owned copies).
#pragma once

#include "road/JobChecks.h"
#include "road/JobRequest.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace hl::genB {

using road::CalibrationData;
using road::JobRequest;
using road::PrnFileSizeRow;

// A keyword and its value, as the tool reads them.
struct KeywordPair {
    const char* keyword;
    const char* value;
};

// The fixed keyword pairs every generation-B model carries: 19 pairs for the vector, then the
// two calibration keywords. (Their job-size table is the road's compiled one,
// road::PrnFileSizeCompiledTable.)
extern const std::span<const KeywordPair> kDefoPara;

// The options both generations' vectors begin with, in slot order (the B1 vector adds "p_path"
// and "extension_param"); both end with "out", which takes the job path.
enum ToolOption : std::size_t {
    kHRes,
    kVRes,
    kMedia,
    kExpand,
    kOType,
    kOutputBits,
    kMicroDot,
    kHConversion,
    kTopMargin,
    kLeftMargin,
    kRcDir,
    kRcFname,
    kRcExt,
    kBiD,
    kMwMode,
    kCommonOptions
};
inline constexpr const char* kCommonOptionNames[kCommonOptions] = {
    "h_res",      "v_res",       "media",  "expand",   "o_type", "output_bit_per_color",
    "micro_dot",  "h_conversion", "top_margin", "left_margin", "rc_dir", "rc_fname",
    "rc_ext",     "bi_d",        "mw_mode"};
// The values of "mw_mode" for one and for two bits a dot, and of "rc_ext".
inline constexpr const char* kDotVOFF = "213";
inline constexpr const char* kDotVON = "233";
inline constexpr const char* kResourceExt = "bin";
// A record word as the tool's signed decimal text.
std::string SignedText(uint32_t value);

// The end of an argument vector both generations build: the calibration pair of the request
// at `calibAt` of `entries` (the keyword of `calibKeywords` for its kind, the record first, then
// the file; without calibration data the two entries stay none), then every entry copied into
// `store` with its pointer in `argv` (none: null). Answers the entry count. `argv` has room
// for every entry and stays null after them; `store` is cleared first.
int32_t StoreArguments(std::vector<std::optional<std::string>>& entries, std::size_t calibAt,
                       std::span<const KeywordPair, 2> calibKeywords, const JobRequest& request,
                       std::vector<std::string>& store, std::span<char*> argv);

} // namespace hl::genB
