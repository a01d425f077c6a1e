// The halftone tool's set-up between its parameters and its output: the input source and the
// modifiers its colour type needs for the output type, the enlargement, the line geometry and
// A4 margins (set_inputcl, SetOtherPara), and the page-size records ahead of the raster
// (SetPaperSize). Every refusal prints its message to the standard error stream.
//
// Products of record values (widths times factors, bits and channels, line counts) are computed
// in 64 bits and refused when they leave the range a line buffer or a record word can hold.
#pragma once

#include "common/PdError.h"
#include "halftone-tool/input/InputChain.h"
#include "halftone-tool/tool/HtParams.h"

#include <array>
#include <cstdint>

namespace hl::genB {

// The largest enlargement factor `expand` may give in either direction.
inline constexpr int32_t kMaxExpand = 64;
// The largest output line in pixels and page in lines the set-up accepts.
inline constexpr int64_t kMaxOutWidth = int64_t{1} << 24;
inline constexpr int64_t kMaxPageLines = int64_t{1} << 24;

// Planes of an output type (the table: microweave/OutputType.h), or 0 for an unknown type.
int32_t OutputTypePlanes(int32_t type);

// The page-size records: each template's bytes followed by its little-endian values.
inline constexpr std::array<uint8_t, 5> kPageLength = {0x1B, 0x28, 0x43, 0x04, 0x00};
inline constexpr std::array<uint8_t, 5> kPageFormat = {0x1B, 0x28, 0x63, 0x08, 0x00};
inline constexpr std::array<uint8_t, 5> kPaperSize = {0x1B, 0x28, 0x53, 0x08, 0x00};

// Vertical resolution -> upper value of the page format; 0 when the resolution has no row.
int32_t OutOfUpper(int32_t vRes);

// Builds the input source of the input form and sets it into the chain: kPdOk, or kPdInvalid
// after the message.
pd::PdCode set_inputcl(InputCL& input, HtInternalParamST& ip);

// Source, checks, modifiers, enlargement and geometry: kPdOk, or kPdInvalid after the message
// (a modifier that refuses its table refuses silently).
pd::PdCode SetOtherPara(HtCmmInfo& cmm, HtHtInfo& ht, HtInternalParamST& ip, InputCL& input);

// Appends PAGELENGTH, PAGEFORMAT and PAPERSIZE to the job (`out_file`, else the file named by
// `out`): kPdOk; kPdInvalid when the vertical resolution has no upper value (paper paths other
// than 3); kPdWriteFailed when the job does not open or a record is not written whole.
pd::PdCode SetPaperSize(const HtHtInfo& ht, HtInternalParamST& ip);

// The three records' bytes as SetPaperSize writes them (for a caller that checks them).
std::array<uint8_t, 35> PageSizeRecords(int32_t length, int32_t top, int32_t width);

} // namespace hl::genB
