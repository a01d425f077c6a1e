#pragma once

// The chart description files every instrument plug-in carries: the gradation file (Grad.txt),
// the target files (Target.txt, Target_UV.txt), the drawing-object file (TiffGrad.txt), the
// chart-identification definition (ChartID.txt) and the target-ID text a strip reader reports.
//
// Files are CGATS-like text with CR LF line ends: keyword lines ("NUMBER_OF_SETS 120") and
// sections between "BEGIN_<name>" and "END_<name>" lines whose rows are split at runs of spaces
// and tabs. Section markers count only when directly followed by CR LF (so a file with bare LF
// line ends has no sections) and are found whatever their letter case.
//
// Every reader answers a keyed description (a dictionary value): integers, texts and tables
// (arrays of rows, each an array of token texts) under the keys named below, and "ERR": 0 when
// the file is complete, a positive set of detail flags (kErr* of InstrumentCodes.h) or a negative
// result code (DescriptionError reads it). A reader never stops on a fault, except where noted;
// callers use a description only when its "ERR" is 0.

#include "foundation/IniText.h"
#include "foundation/Value.h"
#include "instruments/common/InstrumentError.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace hl::instr {

// Display names of the plug-ins whose target files carry strip-reader extras.
inline constexpr std::string_view kDisplayNameDTP20 = "DTP20(Pulse)";
inline constexpr std::string_view kDisplayNameDTP70 = "DTP70";

// Decodes resource text: UTF-8 when the bytes are valid UTF-8, else Shift-JIS, else Mac Roman
// (which decodes any bytes). Nothing only when no decoding succeeds. Nothing is trimmed.
std::optional<std::string> DecodeResourceText(std::span<const uint8_t> bytes);

// The whole file decoded by DecodeResourceText; nothing when it cannot be read (missing, not a
// regular file) or decoded.
std::optional<std::string> StringWithoutEncodingFromFile(const std::filesystem::path& path);

// A description's "ERR" read as a result: kInstrOk for 0, kInstrChartFault with the detail flags
// of a positive value, the code of a negative one, kInstrParameter when it has none.
struct DescriptionResult {
    InstrumentCode code = kInstrOk;
    int32_t detail = 0; // kErr* flags, with kInstrChartFault only

    bool ok() const { return code == kInstrOk; }
};
DescriptionResult DescriptionError(const Value& description);
// The result as one integer, the way "ERR" holds it: the detail flags of a chart fault, else the
// protocol's integer of the code.
int32_t ErrValue(const DescriptionResult& result);

// Grad.txt: "NUMBER_OF_SETS", "NUMBER_OF_GRAD", "INK_TYPE", "DATA_FORMAT", "NUMBER_OF_INK",
// "DATA". When NUMBER_OF_GRAD is missing or 0 the reader stops there. No text: every keyword
// counts as missing.
Value MakeGradationDic(std::optional<std::string_view> text);

// Target.txt / Target_UV.txt: "NUMBER_OF_SETS", "LGOROWLENGTH", "INSTRUMENTATION",
// "Illumination", "ObserverAngle", "WhiteBase", "Filter" ("UV" or "NoFilter"), "DATA_FORMAT",
// "DATA"; for the display name kDisplayNameDTP20 also "COLOR_ID", the eight target-ID items
// ("Start" ... "Stop") and "Top", "Left"; for kDisplayNameDTP70 "Top" and "Left".
// INSTRUMENTATION must contain one of the instrument names.
Value MakeTargetDic(std::optional<std::string_view> text, const StringList& instruments,
                    std::string_view displayName);

// Reads and parses a target file. result: kInstrNoInstrument when the file does not exist,
// kInstrParameter when it cannot be read or decoded or an argument is missing, else the
// description's "ERR" (DescriptionError). The description only when that is kInstrOk.
std::optional<Value> MakeTargetDicFromFile(const std::filesystem::path& path,
                                           const StringList* instruments,
                                           std::string_view displayName, DescriptionResult& result);

// TiffGrad.txt: "NUMBER_OF_OBJECTS", "DATA_FORMAT", "NUMBER_OF_INK" and per object block (from
// an "OBJECT_INFO" line to the next "END_DATA" line) "OBJSET_DIC<n>" = { "OBJECT_INFO",
// "COLOR_NUM", "DATA" }. No text: "ERR" kInstrParameter.
Value MakeTiffGradationDicFromData(std::optional<std::string_view> text);
// The file read as MakeTargetDicFromFile reads a target file.
std::optional<Value> MakeTiffGradationDicFromFile(const std::filesystem::path& path,
                                                  DescriptionResult& result);

// ChartID.txt: "NUMBER_OF_GRAD", "ADD_LGOROWLENGTH", "ADD_ROW_NUM", "ID_ROW_POS", "ID_COL_POS",
// "ID_THRESHOLD", "ID_INTERPOLATION", "DATA_FORMAT", "DATA". No text: "ERR" kInstrParameter.
Value MakeChartIdDefDic(std::optional<std::string_view> text);

// The target-ID text of a strip reader ("Name: value" lines; spaces are removed first):
// "LineNo" (StripLength, two octal digits), "NoOfPatch" (TotalPatches, four octal digits),
// "PatchSize" (PatchWidth as its code), "Gap" (GapWidth), "UserDefine" (User1 ... User10
// joined). A missing line leaves its key out. No "ERR".
Value MakeTIDDic(std::string_view reported);

// True when "LineNo", "NoOfPatch", "PatchSize", "Gap" and "UserDefine" of the target description
// equal those MakeTIDDic builds from the reported text; false at the first difference or absence.
bool CheckTIDFormat(const Value& target, std::string_view reported);

// Shared by the readers: keyword lookup (first word equal to the key, separated by spaces or
// tabs, with a value), and a table of token rows.
std::optional<std::string> KeywordValue(std::optional<std::string_view> text, std::string_view key);
Value TableValue(const std::vector<StringList>& rows);
// The integer of a description or sheet value: a text read as an integer field (LeadingInt), a
// number as it converts (Value::toInt); 0 when there is none.
std::int64_t IntOfField(const Value* v);

} // namespace hl::instr
