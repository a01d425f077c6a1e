// Ink buffers of one band (one 32-bit word per ink and pixel pair of the band's two lines, with
// one edge bit per pair) and the library's random generator, the four-word generator of
// common/MpsRandom.h.
#pragma once

#include "gen-e/library/QzvMemory.h"

#include "common/MpsRandom.h"

#include <cstdint>

namespace hl::genE {

inline constexpr int32_t kMaxInks = 10;

// Word n of an ink line: bits 31-24 pixel 2n of line 0, 23-16 pixel 2n + 1 of line 0, 15-8
// pixel 2n of line 1, 7-0 pixel 2n + 1 of line 1. A set edge bit: four separate values; a clear
// one: the four pixels share the value in bits 7-0.
struct INK_INFO {
    uint32_t* ink;   // ink_count x c1_size words
    int32_t c1_size; // ((band width + 12) rounded down to a multiple of 4) / 2
    uint32_t* edge;  // (c1_size + 31) / 32 words
    int32_t ink_count;
};

using MPS_RAND_STRUCT = pd::MPS_RAND_STRUCT_tag;

// Null for a null error pointer; kQzvBadArgument for a null manager, kQzvUnsupported for an ink
// count outside 1..10; allocation codes.
INK_INFO* QZVInitInkInfo(uint32_t band_width, int32_t ink_count, MemManageBlock* manager,
                         int32_t* error);
uint32_t* QZVGetInkBuffer(INK_INFO* info, int32_t ink);
int32_t QZVGetInkBufferC1Size(const INK_INFO* info);
uint32_t* QZVGetEdgeBuffer(INK_INFO* info);
int32_t QZVGetInkNum(const INK_INFO* info);
// 0 when the record and both buffers exist, else 1.
int32_t QZVCheckInkInfo(const INK_INFO* info);
int32_t QZVEdgeWordCount(const INK_INFO* info);
// Marks the pairs left / 2 up to (not including) right / 2 and clears the pairs below left / 2
// in the first word; nothing for a null record, a negative bound or left >= right. Words past
// the edge buffer are not touched.
void QZVSetInkInfoEdge(INK_INFO* info, int32_t left, int32_t right);
void set_edge_1pix(uint32_t* edge, int32_t pixel);
// Puts the pixel's two bytes of every ink's word (one word per ink) into the buffers and marks
// its pair. kQzvBadArgument for missing buffers or a pixel outside the line, kQzvUnsupported for
// a bad ink count.
int32_t QZVSetInk1Pix(INK_INFO* info, const uint32_t* words, int32_t pixel);
// The same with no ink.
int32_t QZVSetDummy(INK_INFO* info, int32_t pixel);
// The edge bits of the word of pair (pixel + 1) / 2 below that pair; 0 for a null record.
uint32_t QZVGetEdgeUnitLeftVal(const INK_INFO* info, int32_t pixel);

MPS_RAND_STRUCT* QZVInitRand(MemManageBlock* manager, int32_t* error);
MPS_RAND_STRUCT* QZVSetRandSeed(MPS_RAND_STRUCT* state);
uint32_t QZVGetRandUint32(MPS_RAND_STRUCT* state);
// One step, then x -> 17x - 1 until the value lies in 0x01000000..0xFF000000; 0 for null.
uint32_t QZVGetHtStartRand(MPS_RAND_STRUCT* state);
// 0, or 1 when either is null.
int32_t QZVCopyMpsRandStruct(MPS_RAND_STRUCT* destination, const MPS_RAND_STRUCT* source);

} // namespace hl::genE
