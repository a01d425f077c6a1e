#pragma once

// Turns the chart descriptions of ChartFiles.h into flat numeric arrays and back: gradation
// values (one int32 per patch and ink, patch after patch), target L*a*b* (three doubles per
// patch), the expected colours of the strip reader's line-ID and target-ID patches, and the
// target-ID fields.
//
// Columns are mapped by their names: L*, a* and b* are the "DATA_FORMAT" columns named "lab_l",
// "lab_a" and "lab_b" (letter case ignored; the later of two equal names counts), whatever their
// order in the row, and every L*a*b* array is in L*, a*, b* order. Outputs are spans: nothing is
// written past them.

#include "foundation/Value.h"
#include "instruments/common/InstrumentError.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace hl::instr {

// The columns of the L*a*b* fields in a format row; nothing when one is missing.
struct LabColumns {
    std::size_t l = 0;
    std::size_t a = 0;
    std::size_t b = 0;
};
std::optional<LabColumns> FindLabColumns(const Value& formatRow);

// Every value of every "DATA" row (gradation or chart-ID definition), in order. kInstrOk;
// kInstrParameter when the description or its rows are missing or the values do not fit into out.
InstrumentCode GetGradationParam(const Value* description, std::span<int32_t> out);

// rows x perRow values as rows of "%d" texts; nothing when a count is below 1 or values holds
// fewer.
std::optional<Value> SetGradationParam(int32_t rows, int32_t perRow,
                                       std::span<const int32_t> values);

// L*, a*, b* of every "DATA" row of the target. kInstrOk; kInstrParameter when the target, its
// format or rows are missing, a row lacks an L*a*b* column, or the values do not fit into out.
InstrumentCode GetTargetParam(const Value* target, std::span<double> out);

// Target rows from L*a*b* triples (rows x 3 values): each row has the target's columns, "%.2f"
// of L*, a* and b* in theirs and 0.00 in every other. Nothing when an argument is missing, rows is
// below 1, lab holds fewer values or the format lacks an L*a*b* column.
std::optional<Value> SetTargetParam(const Value* target, int32_t rows, std::span<const double> lab);

// The L*a*b* texts of the "COLOR_ID" rows named by the digits of the text, in order (a
// non-digit counts as 0; a digit without a row adds nothing).
Value Get_Lab_Param(const Value* target, std::string_view digits);

// The ID text of strip line n: the digits n mod 8, n / 8 and 0 ("100" for line 1, "410" for 12).
std::string Get_LID_String(int32_t line);

// Expected line-ID colours: three patches per line for lines 1 to 12 (as many as out holds),
// values truncated to integers. kInstrOk; kInstrParameter when either is missing.
InstrumentCode GetLIDLabParam(const Value* target, std::span<double> out);

// Expected target-ID colours: white, the colours of "Start", "LineNo", "NoOfPatch", "PatchSize",
// "Gap", "UserDefine", "Quality", "Stop", white; truncated to integers; at most 23 patches (as
// many as out holds). kInstrOk; kInstrParameter when either is missing.
InstrumentCode GetTIDLabParam(const Value* target, std::span<double> out);

// The texts "100", "0", "0".
Value Get_White_Lab_Param();

// Fields of the target; null without target or field.
const Value* Get_TID_Start(const Value* target);
const Value* Get_TID_LineNo(const Value* target);
const Value* Get_TID_NoOfPatch(const Value* target);
const Value* Get_TID_PatchSize(const Value* target);
const Value* Get_TID_Gap(const Value* target);
const Value* Get_TID_UserDefine(const Value* target);
const Value* Get_TID_Quality(const Value* target);
const Value* Get_TID_Stop(const Value* target);
const Value* Get_SkipPatches_Top(const Value* target);
const Value* Get_SkipPatches_Left(const Value* target);
const Value* Get_LGOROWLENGTH(const Value* target);

} // namespace hl::instr
