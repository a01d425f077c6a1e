// Printer commands of the microweave engine's raster output: one builder that turns a command
// tag and a small parameter record into the bytes of one escape sequence, and the senders that
// decide from the engine state whether and in which form a command is due. Every multi-byte
// parameter is little-endian. A sender answers kPdOk, kPdMwCommand when the command cannot be
// built or sent, or kPdInvalid for a value it does not send (a feed backwards, a position or row
// count beyond the command's range) and that has no word of its own.
#pragma once

#include "common/PdError.h"
#include "microweave/MwRecords.h"

#include <array>
#include <cstdint>

namespace hl::mw {

// Command tags. "Plain" tags are built only without the extended raster form (`cmd_sw3`),
// "extended" ones only with it; the others always.
enum TAG_RCMD_COMMAND : int32_t {
    kCmdColor = 0,           // plain: 1B 72 b0
    kCmdColorWord = 1,       // plain: 1B 28 72 02 00 w0
    kCmdNone = 2,            // nothing; the builder fails
    kCmdRaw = 3,             // the record's bytes as they are
    kCmdRasterPlain = 4,     // plain: 1B 2E b0 b1 b2 b3 w4
    kCmdPrintMode = 5,       // 1B 28 69 01 00 b0
    kCmdVAbs16 = 6,          // 1B 28 56 02 00 w0
    kCmdVRel16 = 7,          // 1B 28 76 02 00 w0
    kCmdHAbs16 = 8,          // 1B 24 w0
    kCmdHRel = 9,            // 1B 5C w0
    kCmdHRel1440 = 10,       // 1B 28 5C 04 00 A0 05 w0
    kCmdFormFeed = 11,       // 0C
    kCmdCarriageReturn = 12, // 0D
    kCmdAck = 13,            // 1B 06
    kCmdVRel1440 = 14,       // 1B 28 64 04 00 A0 05 w0
    kCmdDotControl = 15,     // 1B 28 65 02 00 b0 b1
    kCmdRasterRes = 16,      // extended: 1B 28 44 04 00 w0 b2 b3
    kCmdRasterExt = 17,      // extended: 1B 69 b0 b1 b2 w4 w6
    kCmdVAbs32 = 18,         // 1B 28 56 04 00 d0
    kCmdVRel32 = 19,         // 1B 28 76 04 00 d0
    kCmdHAbs32 = 20,         // 1B 28 24 04 00 d0
    kCmdExtMono = 21,        // 1B 28 4B 03 00 00 b0 b1
    kCmdDirection = 22,      // 1B 55 b0
    kCmdPrintModeList = 23,  // 1B 28 69 n16 and n bytes
    kCmdUnitNumber = 24,     // 1B 28 6D 01 00 b0
    kCmdFirmMask = 25,       // 1B 28 66 w0 01
    kCmdTagCount = 26,
};

// Parameter record: bytes, 16-bit and 32-bit words at fixed positions; tag 3 reads `raw`
// and `raw_count`; tag 23 a signed 16-bit count at 0 and up to 16 bytes from 2.
struct TAG_RCMD_REC {
    std::array<uint8_t, 18> p{};
    const uint8_t* raw = nullptr;
    uint16_t raw_count = 0;

    void b(size_t at, uint8_t v) { p[at] = v; }
    void w(size_t at, uint16_t v) {
        p[at] = uint8_t(v);
        p[at + 1] = uint8_t(v >> 8);
    }
    void d(size_t at, uint32_t v) {
        w(at, uint16_t(v));
        w(at + 2, uint16_t(v >> 16));
    }
};

// Largest piece of a relative move or a 16-bit feed, and of an absolute 32-bit position or feed.
inline constexpr int32_t kMaxMove16 = 0x3FFF;
inline constexpr int32_t kMaxMove32 = (1 << 27) - 1;

// Builds the command of `tag` and hands it to MW_UniRCMD; the low byte of its answer, or 0
// without output (tag 2, a tag of 26 or more, a form that `cmd_sw3` excludes).
uint8_t UniversalRCMD(UNI_MW_GLOBAL* g, TAG_RCMD_COMMAND tag, int16_t hint, TAG_RCMD_REC* rec);

// The senders.
pd::PdCode SendColorCommand(UNI_MW_GLOBAL* g, int32_t color);
pd::PdCode SendHPosCommand(UNI_MW_GLOBAL* g, uint32_t x, uint8_t force);
pd::PdCode SendHPos1Command(UNI_MW_GLOBAL* g, uint32_t x);
pd::PdCode SendHPos2Command(UNI_MW_GLOBAL* g, uint32_t x, uint8_t force);
pd::PdCode SendDotControlCommand(UNI_MW_GLOBAL* g, uint16_t value);
pd::PdCode SendDirectionCommand(UNI_MW_GLOBAL* g, uint8_t forward);
pd::PdCode SendVPosCommand(UNI_MW_GLOBAL* g, int32_t feed);
pd::PdCode SendVPos1Command(UNI_MW_GLOBAL* g, int32_t feed);
pd::PdCode SendVPos2Command(UNI_MW_GLOBAL* g, int32_t feed);
pd::PdCode SendRasterCommandHead(UNI_MW_GLOBAL* g, int32_t bytes, int32_t density, int32_t rows,
                                 int32_t color, uint8_t compress);
pd::PdCode SendRasterCommand1Head(UNI_MW_GLOBAL* g, int32_t bytes, int32_t density, int32_t rows,
                                  uint8_t compress);
pd::PdCode SendRasterCommand2Head(UNI_MW_GLOBAL* g, int32_t bytes, int32_t color, uint8_t compress,
                                  int32_t rows);
pd::PdCode SendRasterCommandData(UNI_MW_GLOBAL* g, const HEAD_REC* head, int32_t count,
                                 const uint8_t* bytes, int32_t row);
pd::PdCode SendCRCommand(UNI_MW_GLOBAL* g);
pd::PdCode SendACKCommand(UNI_MW_GLOBAL* g);
pd::PdCode SendRaster2HeadCommand(UNI_MW_GLOBAL* g);
pd::PdCode SendUnitNumber(UNI_MW_GLOBAL* g);
pd::PdCode SendFirmMask(UNI_MW_GLOBAL* g);
pd::PdCode SendMWPrintModeCommand(UNI_MW_GLOBAL* g);
pd::PdCode SendMWPrintModeCommand2(UNI_MW_GLOBAL* g);
pd::PdCode SendExtMonoModeCommand(UNI_MW_GLOBAL* g, uint8_t mono, uint8_t value);
pd::PdCode SendPageEndCommand(UNI_MW_GLOBAL* g);

// Band parameters of the current status: the nozzle spacing in 1/3600 inch (1/14400 with the
// extended form) and the rows of a band (the five nozzle counts). kPdOk, or kPdInvalid when
// `v_res` is below the nozzle pitch.
pd::PdCode CalcRasterCmmanParam(const UNI_MW_GLOBAL& g, int32_t& density, int32_t& rows);

} // namespace hl::mw
