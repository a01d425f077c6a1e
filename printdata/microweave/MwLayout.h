// Layouts of the microweave resources, named once for the engine's readers and the resource
// writer. Every resource is a sequence of signed 16-bit little-endian values; positions below
// are counted in values. Tables whose first value is the row length n hold row r at values
// 1 + n * r to n * r + n.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace hl::mw::layout {

// Resources numbered up to 999 lie in folder 1001, the others in the context's mode folder.
inline constexpr int32_t kLowFolder = 1001;
inline constexpr int32_t kModeFolder = 3000;
inline constexpr int32_t kFirstModeFolderResource = 1000;

enum Resource : int32_t {
    kModeTable = 1,          // single-phase print-mode table (row length, rows)
    kFeedPatterns = 101,     // blocks: count, then (id, n, n values)...
    kMaskPatterns = 102,     // as 101
    kMaskTables1Bit = 103,   // dot-mask tables, 1 bit per dot
    kMaskTables2Bit = 104,   // dot-mask tables, 2 bits per dot
    kExtendedSets = 105,     // row length, rows
    kSixPhaseTable = 106,    // blocks (id, rows, row length, rows), ended by a negative id
    kHeadOffsets = 107,      // row length, rows
    kSlantFactors = 108,     // row length, rows
    kFirmMasks = 109,        // as 101, each value one byte
    kDriverDependent = 1001, // entry count, entries
    kCommands = 1014,        // entry count, entries (at most 12)
    kFoldFirst = 1015,       // row count, rows (family, kind, m, m indices)
    kFoldSecond = 1016,
    kKeys1Colour = 1101, // key tables 00 / XX: row count, rows
    kKeysFewColours = 1102,
    kKeysManyColours = 1103,
    kKeys01Colours = 1104, // key table 01: row count, rows
    kKeys01Mono = 1105,
    kRequiredModeLines = 1106, // row length, rows
    kCommandSets = 1107,       // row length, rows (count, bytes)
};

// Driver-dependent values (1001): entry k at value 1 + k.
enum DriverEntry : int32_t {
    kDrvCompMode = 0,
    kDrvTopOffset = 1,
    kDrvExtraOffset = 2,
    kDrvExtraOffsetPartial = 3,
    kDrvIndexScheme = 4,
    kDrvTopOffsetSixPhase = 5,
    kDrvHeaderShift = 6,
    kDrvKeyLayout = 7,
    kDrvHeadRow = 8,
    kDrvRollPaper = 9,
    kDrvHdataBase = 10,
    kDrvHshiftRes = 11,
    kDrvHshiftMax = 12,
    kDrvBottomTrim = 13,
    kDrvRasterCutSixPhase = 14,
    kDrvRasterCutSixPhaseB = 15,
    kDrvExtraTop = 16,
    kDriverEntryCount = 17,
};

// Command settings (1014): entry k at value 1 + k.
enum CommandEntry : int32_t {
    kCmdKind = 0,
    kCmdSw1 = 1,
    kCmdSw2 = 2,
    kCmdSw3 = 3,
    kCmdSw4 = 4,
    kCmdSw5 = 5,
    kCmdSw6 = 6,
    kCmdVal7 = 7,
    kCmdVal8 = 8,
    kCmdSw9 = 9,
    kCmdSw10 = 10,
    kCmdVal11 = 11,
    kCommandEntryMax = 12,
};
inline constexpr int16_t kCmdKindTwelve = 12;

// Key tables 00 and XX: the common 13 values of a row, then the layout's extra values.
enum KeyColumn : int32_t {
    kKeyPaper = 0,
    kKeyHRes = 1,
    kKeyVRes = 2,
    kKeyMicroweave = 3,
    kKeyVariant = 4,
    kKeyFirstMode = 5,
    kKeyCommandCode = 6,
    kKeyBitsPerDot = 7,
    kKeyDivisor = 8,
    kKeySecondMode = 9,
    kKeyCommandByte = 10,
    kKeyPaperFeed = 11,
    kKeyCommandCodeB = 12,
    kKeyCommonLength = 13,
};
// Extra values per key layout 0 to 15.
inline constexpr std::array<int32_t, 16> kKeyExtraValues{0, 0, 1, 1, 3, 3, 2, 4,
                                                         4, 6, 2, 3, 4, 6, 2, 6};
inline constexpr int32_t keyRowLength(int32_t keyLayout) {
    return kKeyCommonLength +
           (keyLayout >= 2 && keyLayout <= 15 ? kKeyExtraValues[size_t(keyLayout)] : 0);
}

// Key table 01.
enum Key01Column : int32_t {
    kKey01Paper = 0,
    kKey01HRes = 1,
    kKey01VRes = 2,
    kKey01Microweave = 3,
    kKey01Variant = 4,
    kKey01BitsPerDot = 5,
    kKey01Line = 9,
    kKey01RowLength = 10,
};

// Required-mode lines (1106).
enum RequiredColumn : int32_t {
    kReqCutSheet = 0,
    kReqRoll = 1,
    kReqSecondMode = 2,
    kReqSixPhase = 3,
    kReqDivisor = 4,
    kReqCommandSetRow = 8,
    kReqCommandCodeRow = 9,
    kReqCommandCodeB = 10,
    kReqMinRowLength = 11,
};

// Mode-index folding rows (1015, 1016): family, kind, m, m indices.
enum FoldColumn : int32_t { kFoldFamily = 0, kFoldKind = 1, kFoldCount = 2, kFoldIndices = 3 };

// Single-phase print-mode table (1).
enum ModeColumn : int32_t {
    kModeMain = 0,
    kModePol = 1,
    kModeSkip = 2,
    kModeSpare = 3,
    kModeHeaderFeed = 4,
    kModeHeaderMask = 5,
    kModeMicroweaveFeed = 6,
    kModeMicroweaveMask = 7,
    kModeFooterFeed = 8,
    kModeFooterMask = 9,
    kModeFooterEndRule = 10,
    kModeOverlap = 11,
    kModePol2 = 12,
    kModeMaskCount = 13,
    kModeMicroweaveEndRule = 14,
    kModeHeaderPasses = 15,
    kModeRollOverride = 16,
    kModeSkipBlank = 17,
    kModeAppendedA = 18,
    kModeAppendedB = 19,
    kModeMinRowLength = 16,
    kModeFullRowLength = 20,
};

// Six-phase print-mode table (106): a block's row per status.
enum SixPhaseColumn : int32_t {
    kSixMain = 0,
    kSixPol = 1,
    kSixSkip = 2,
    kSixSpare = 3,
    kSixPol2 = 4,
    kSixOverlap = 5,
    kSixFeed = 6,
    kSixMask = 7,
    kSixMaskCount = 8,
    kSixPasses = 9,
    kSixEndRule = 10,
    kSixAppendedA = 11,
    kSixAppendedB = 12,
    kSixRowLength = 15,
};
inline constexpr int16_t kSixPassesToDerive = -1;
inline constexpr int16_t kSixPassesToPageEnd = -2;

// Extended microweave sets (105).
enum ExtendedColumn : int32_t {
    kExtMain = 0,
    kExtPol = 1,
    kExtSkip = 2,
    kExtSpare = 3,
    kExtFeedPattern = 4,
    kExtMaskPattern = 5,
    kExtEndRule = 6,
    kExtMaskCount = 7,
    kExtRowLength = 8,
};

// Head-colour offsets (107) and slant factors (108).
enum HeadColumn : int32_t { kHeadResolution = 0, kHeadOffsetColumns = 2, kHeadRowLength = 14 };
enum SlantColumn : int32_t { kSlantDivisor = 1, kSlantFactorColumns = 2, kSlantRowLength = 14 };

// Dot-mask tables (103, 104): value positions from the start of the file (value 0 unused).
inline constexpr size_t kMaskDivision2 = 1;    // 2 x 2 x 256
inline constexpr size_t kMaskDivision4 = 1025; // 4 x 4 x 256
inline constexpr size_t kMaskIndex2 = 5121;    // 2 x 256; also division 1 for overlap 1, 2
inline constexpr size_t kMaskIndex4 = 5633;    // 4 x 256; also division 1 for overlap 4
inline constexpr size_t kMaskDivision8 = 6657; // 8 x 8 x 256, 1 bit per dot only
inline constexpr size_t kMaskEnd2Bit = kMaskDivision8;
inline constexpr size_t kMaskEnd1Bit = kMaskDivision8 + 8 * 8 * 256;

} // namespace hl::mw::layout
