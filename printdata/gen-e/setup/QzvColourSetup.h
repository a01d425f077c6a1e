// The colour path set-up of one job: the colour LUT resource the print-mode row names (read by
// its tag directory), its adjustment, the dot-size tables and their correction, and the halftone
// object that processes the bands. Everything lives in the job's memory manager.
#pragma once

#include "gen-e/library/QzvCalibration.h"
#include "gen-e/library/QzvColours.h"
#include "gen-e/library/QzvDotSize.h"
#include "gen-e/library/QzvMemory.h"
#include "gen-e/library/QzvPrintMode.h"
#include "gen-e/library/QzvRecords.h"

#include "engine-b/EngineTypes.h"

#include <cstddef>
#include <cstdint>

namespace hl::genE {

struct HT_STRUCT; // the halftone object of the band engine

// The colour-management object of one CMM_INFO.
struct CmStruct {
    ADJUST_INFO adjust;
    LutInfo* lut;
    SmbTotalInfo* smb;
};

// What read_all_tag finds, for its caller to store.
struct TagInfo {
    int32_t* ext_gray_encoding; // "encd" byte 6, -1 when absent
    int32_t* encd_spare;        // "encd" byte 7
    int32_t* code0_channel;     // index of the last channel of colour code 0, -1 when none
    const uint8_t** colour_lut; // "clut" data
    const uint8_t** mono_lut;   // "mlut" curve
    const uint8_t** gray_table; // "cgry"
    const uint8_t** gamma_table; // "gmcn", 256 bytes
    ExtGrayTable** ext_gray;    // "egry"
};

struct Color3dInfo {
    HT_STRUCT* halftone;
};

// Null with the code in *error (nothing for a null error pointer): the managers' codes,
// kQzvBadParameter, kQzvBadLut, kQzvNoPrintMode, kQzvBadArgument and the codes of the dot-size
// tables, their correction and the halftone set-up.
Color3dInfo* QZVInitColor3d(const pd::CMM_INFO* first, const pd::CMM_INFO* second,
                            const pd::HT_INFO* ht, int32_t clear_ink_a, int32_t clear_ink_b,
                            const BrsParam* brs, const PRINT_MODE_STRUCT* row,
                            const QzvColorInfo* colours, MemManageBlock* memory,
                            ResManageInfo* resources, int32_t* error);
// The band call with the held object; kQzvNoBandObject for a null holder or object.
int32_t QZVHtColor3d(Color3dInfo* info, const uint8_t** input, uint8_t** output,
                     uint32_t plane_bytes, int32_t phase, uint32_t count, uint32_t start,
                     uint32_t lines, uint32_t line_number, int32_t unused, const void* unused2);
// kQzvNoPageObject for a null holder or object.
int32_t QZVHtPageEndColor3d(Color3dInfo* info);

// The LUT, adjustment and dot-size tables of one CMM_INFO.
CmStruct* QZVCmm(MemManageBlock* memory, ResManageInfo* resources, const CmmResNo* numbers,
                 const pd::CMM_INFO* cmm, const pd::HT_INFO* ht, int32_t clear_ink,
                 const QzvColorInfo* colours, int32_t* error);
LutInfo* QZVGetLutStruct(const CmStruct* cm, int32_t* error);
SmbTotalInfo* QZVGetSmbTotalInfo(const CmStruct* cm, int32_t* error);
// Reads LUT resource `number`; output type 0 means black-only output.
LutInfo* QZVLUTCreate(ADJUST_INFO* adjust, int32_t number, int32_t output_type,
                      MemManageBlock* memory, ResManageInfo* resources, int32_t* error);
// Walks the tag directory of a LUT resource of `length` bytes. 0, kQzvBadLut, kQzvBadArgument,
// memory codes.
int32_t read_all_tag(LutInfo* lut, GRAPH_STRUCT* graph, TagInfo* tags, int32_t colour,
                     const uint8_t* bytes, size_t length, MemManageBlock* memory);

} // namespace hl::genE
