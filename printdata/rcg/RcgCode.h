// Result codes of the raster command generator, one name per code, grouped by the module that
// answers them (interface and drawing, resource parser, microweave logic and scheduler, command
// emitter, raster ring). The generator's functions answer an RcgCode; the job writer maps them to
// its own job results.
// The Reserved codes are answered by no module; the job writer's table (ChangeIRACError,
// road/CCreatePrnIrac.h) still gives each of them the result of its group.
#pragma once

#include <cstdint>

namespace hl::rcg {

enum class RcgCode : int32_t {
    Ok = 0,
    // ---- Interface (IRAC_) ----
    NullJobStartPage = 1,
    NullJobEndPage = 2,
    NullJobDrawData = 3,
    NullCallbacks = 4,
    Reserved5 = 5,
    MissingCallback = 6,
    NullStartRecord = 7,
    BadArgument = 9,      // mode index, image size, colour count or tilt out of range
    BadColourId = 10,     // a colour identifier outside -16 to 16
    BadPageArgument = 11, // null page colours or a negative left position
    PageColourUnmapped = 12,
    NullDrawRecord = 13,
    BadDrawRecord = 14, // bad record, band below the next raster, or past the page
    FourColourMismatch = 15,
    MultiCodeMissing = 16,
    Reserved20 = 20,
    NullMemSize = 21,
    BadValueQuery = 22,
    NoMemoryJob = 31,
    NoMemoryWork = 32,
    NoMemoryJumpTable = 33,
    NoMemoryMaskComplements = 34,
    NoMemoryBlank = 35,
    NoMemoryPattern = 36,
    NoMemoryPatternTable = 37,
    NoMemoryHalfPassPattern = 38,
    NoMemoryFrequencySort = 40, // the frequency record's row positions cannot be sorted
    NoMemorySpecialIndex = 41,  // the row-colour record's colour index
    NoMemorySpecialState = 42,  // the special row's state and its per-phase tables
    NoMemoryColourRows = 45,    // the colour-row table
    WrongStateStartPage = 51,
    WrongStateEndPage = 52,
    WrongStateDrawData = 53,
    WrongStateValue = 54,
    ValueNotInMode = 61,
    ValueNotInModeKind1 = 62,
    // After a page extension the microweave logic reports a head position before the current one.
    PageLengthDisagrees = 80,
    // ---- Resource parser (RSC_) ----
    BadHeadA = 70, // resource A, B or C: not tag 2 with version 1 or 2, nor tag 4 with version 0
                   // or 1; B and C of another format than A
    BadHeadB = 71,
    BadHeadC = 72,
    // A resource shorter than its counts and offsets say, a negative count, a set-up block longer
    // than its 255-byte field, or a value the generator would divide by or index with that is out
    // of range: the resource is refused before anything is allocated for it.
    MalformedA = 73,
    MalformedB = 74,
    MalformedC = 75,
    NoMemoryRscObject = 101,
    NoMemoryRscPart = 102,
    NoResourceA = 111,
    NoMemoryRowPositions = 112,
    Reserved113 = 113,
    NoModeEntry = 114,
    NoMemoryArrayA = 115,
    NoResourceB = 121,
    NoMemoryColourMap = 122,
    NoResourceC = 131,
    Reserved132 = 132,
    NoMemoryJtTable = 133,
    NoMemoryJtExtTable = 134,
    NoMemoryHshift = 135,
    NoMemoryRowCodes = 136,
    NoMemoryRowOffsets = 137,
    NoMemorySizeList = 138,
    NoMemoryTables = 139,
    NoMemoryLayers = 141,
    NoMemoryTableArrays = 142,
    NoMemoryLayerArrays = 151,
    NoMemoryGrad1 = 161,
    NoMemoryMaskEntries = 161, // the second format's mask entries take the first pattern's place
    NoMemoryGrad2 = 162,
    Reserved163 = 163,
    Reserved164 = 164,
    Reserved165 = 165,
    NoMemoryRemap = 171,
    NoMemoryMultiCodes = 172,
    NoMemoryMonoCodes = 173,
    NoMemoryArcTable = 174,
    NoMemoryFrequency = 175,
    NoMemoryRowColour = 176,
    FrequencyWithoutRows = 180, // a frequency record without rows per colour or a row-colour record
    // ---- Microweave logic and scheduler (MLE_) ----
    NoMemoryMle = 201,
    NoMemoryLayerCopy = 202,
    NoMemorySchedule = 203,
    NoPassScheduleInfo = 221,
    NoPassNext = 222,
    NoPassChange = 223,
    NoPassHeadTop = 224,
    AutoBottomBeyondRegion = 240,
    AutoBottomNoLayer = 241,
    LogicWithoutTable = 242,
    RowCodeUnknown = 243,
    FooterWithoutTail = 244,
    AutoBottomBeforeStart = 245,
    // A scheduling table the builder cannot use: no normal layer, layers out of order, a feed,
    // mask or overlap cycle of length 0, a feed cycle or footer or switch cycle summing to 0, a
    // nozzle pitch below 1, or a tilt correction whose largest row position is 0.
    BadScheduleTable = 246,
    BrsLowerLookup = 252,
    BrsNegativeGap = 253,
    BrsGapLookup = 254,
    NoPolLayer = 260,
    // ---- Command emitter (MRC_) ----
    NoMemoryMrc = 301,
    NoMemoryMrcBuffers = 302,
    NegativeHPos = 317,
    RasterHeaderTooLarge = 318,
    SendResolution = 331,
    SendSetupMode = 332,
    SendSetupBlockHeader = 333,
    SendSetupBlock = 334,
    SendVPos = 335,
    SendHPos = 336,
    SendRasterHeader = 337,
    SendRasterData = 338,
    SendCr = 339,
    SendDirection = 340,
    SendDotSize = 341,
    SendRasterStart = 342,
    SendColourMono = 343,
    SendVPosZero = 344,
    // ---- Raster ring (RBM_) ----
    NoMemoryRing = 401,
    NoMemoryRingData = 402,
    NoMemoryLineMasks = 403,
    NoMemoryWidths = 404,
};

constexpr int32_t ToInt(RcgCode code) { return static_cast<int32_t>(code); }

} // namespace hl::rcg
