// The printer command emitter: every byte of the raster command stream goes out through the
// host's SendData callback, one call per command or per raster. Values that depend on the print
// mode (resolutions, dot size, set-up block, compression, colour remapping) come from the
// printer-command part of the microweave resource.
#pragma once

#include "rcg/RcgCode.h"
#include "rcg/RcgHost.h"
#include "rcg/Rsc.h"

#include <cstdint>

namespace hl::rcg {

struct MRC_OBJ;

// The run-length coders: PackBits records (a literal n - 1 then n bytes, at most 127; a repeat
// 257 - n then the byte, at most 128), with a minimum run of `compression` (plus form: a literal
// takes its first c bytes unexamined) or of -`compression` (minus form). A minimum run below 2 is
// taken as 2, since a repeat of one byte would read back as a literal header. `destination` must
// hold 2 x length bytes. Both answer the coded length.
int32_t MRC_RunLengthEncoding_Plus(const uint8_t* source, uint8_t* destination, int32_t length,
                                   int32_t compression);
int32_t MRC_RunLengthEncoding_Minus(const uint8_t* source, uint8_t* destination, int32_t length,
                                    int32_t compression);
// The coded length either coder would produce, without writing.
int32_t MRC_RunLengthEncodingSize(const uint8_t* source, int32_t length, int32_t compression);

// A host that codes the rasters itself, on a stage of its own: instead of coding a raster and
// sending the coded bytes, the emitter hands the raster's bytes as they are to SendRaster with the
// coder's `compression`, and the host puts in their place what MRC_RunLengthEncoding_Plus
// (compression above 0) or MRC_RunLengthEncoding_Minus (else) makes of them: 1 taken, 0 failed.
// The blank raster of a header, coded once, is still sent coded.
struct MRC_RASTER_CODER {
    int32_t (*SendRaster)(void* context, const uint8_t* raster, int32_t len, int32_t compression);
    void* context;
};
// The host's coder from now on (null: the emitter codes, as it does from the start).
void MRC_SetRasterCoder(MRC_OBJ* mrc, const MRC_RASTER_CODER* coder);

// Creates the record (NoMemoryMrc) with its two buffers of 2 x work_bytes (NoMemoryMrcBuffers).
RcgCode MRC_Constructor(MRC_OBJ** out, const IRACS_CALLBACK* callbacks, const RSC_ESC_DATA* esc,
                        int32_t work_bytes);
void MRC_Destructor(MRC_OBJ* mrc);
uint32_t MRC_SumAllocateMemorySize(const MRC_OBJ* mrc);

// The current vertical position becomes `position`; the pending correction is cleared.
void MRC_StartPage(MRC_OBJ* mrc, int32_t position);
int32_t MRC_GetCurrentPos(const MRC_OBJ* mrc);
// Adds to the correction that the next vertical move sends instead of the raster difference.
RcgCode MRC_Set_arc_vpos(MRC_OBJ* mrc, int32_t amount);
// Moves the current position without sending anything; answers 1.
int32_t MRC_ChangeCurrentHeadPos(MRC_OBJ* mrc, int32_t delta);
// A relative move to target (or the pending correction); a move of 0 sends nothing (SendVPos).
RcgCode MRC_SendVPos(MRC_OBJ* mrc, int32_t target);
// A relative move of 0 (between the sub-passes of a split pass); the current position and the
// pending correction stay (SendVPosZero).
RcgCode MRC_SendVPosZero(MRC_OBJ* mrc);
// The vertical move, then the raster-start command (SendRasterStart).
RcgCode MRC_SendTCCommand(MRC_OBJ* mrc, int32_t target);
// Raster resolution, set-up mode, set-up block, dot size, and with with_start the raster start.
RcgCode MRC_SendInitializeCommand(MRC_OBJ* mrc, int32_t position, bool with_start);
// An absolute horizontal position: negative NegativeHPos, 0 sends nothing.
RcgCode MRC_SendHPos(MRC_OBJ* mrc, int32_t position);
// A raster header for `lines` rasters of `bytes` bytes: more than 32767 of either, or a coded
// raster wider than the emitter's work bytes, is RasterHeaderTooLarge with nothing sent. With
// compression the blank raster (bytes zero bytes) is coded once for the rasters that follow.
RcgCode MRC_SendRasterImage_head(MRC_OBJ* mrc, int32_t colour, int32_t bytes, int32_t lines,
                                 bool compress, const uint8_t* blank);
// One raster of the current header's bytes (coded when the header says so).
RcgCode MRC_SendRasterImage_data(MRC_OBJ* mrc, const uint8_t* data, bool is_blank);
RcgCode MRC_SendCR(MRC_OBJ* mrc);
RcgCode MRC_SendColorMonoSelection(MRC_OBJ* mrc, uint8_t selection);
RcgCode MRC_SendDirection(MRC_OBJ* mrc, uint8_t direction);
// The coded length of one raster under the job's coder; INT32_MAX without compression.
int32_t MRC_ClacRunLengthEncodingSize(const MRC_OBJ* mrc, const uint8_t* source, int32_t length);
// The most that MRC_ClacRunLengthEncodingSize answers for any raster of `length` bytes (length
// >= 0): each literal but one at the raster's end or at the longest literal is followed by a
// repeat, so the dearest pair of records is one literal byte before a two-byte repeat in the
// minus form (4 x length / 3 + 1) and two literal bytes before it in the plus form
// (5 x length / 4 + 1); INT32_MAX without compression.
int64_t MRC_RunLengthEncodingBound(const MRC_OBJ* mrc, int32_t length);

} // namespace hl::rcg
