// Generation E's monochrome-photo path set-up from a print-mode row: the colour-management
// record (tone LUT adjusted to the job's tone record and duty factor, the row's dot-size tables
// with their correction), the band object over the row's dither resources, and the path object
// the library handle keeps. Everything comes from the job's memory manager; the
// colour-management record is given back once the band object holds its own copies.
#pragma once

#include "gen-e/library/QzvCalibration.h"
#include "gen-e/library/QzvColours.h"
#include "gen-e/library/QzvMemory.h"
#include "gen-e/library/QzvPrintMode.h"
#include "gen-e/omvo/OmvoBandE.h"
#include "gen-e/omvo/OmvoToneE.h"

#include "engine-b/EngineTypes.h"

#include <cstdint>

namespace hl::genE {

// The monochrome-photo record's view of the colour-management record.
using OmvoCmStruct = OMVO_ADJUST_INFO;

// The colour-management record of the row's resources: the tone LUT (resource `res->lut`), the
// dot-size tables (`res->smb`, 511 steps) for the output colours and the bits per dot of
// HT_INFO, corrected by the calibration record (option 560) or, without one, the
// identification data (option 514) through the rate resource `res->rate`. Null for a null
// error out; kQzvBadArgument for null arguments; kQzvBadParameter for a CMM_INFO word 0 or 11
// other than 0 or no tone record; the tone LUT's, dot-size and correction codes.
OMVO_ADJUST_INFO* QZVOmvoCmm(MemManageBlock* memory, ResManageInfo* resources,
                             const CmmResNo* res, const pd::CMM_INFO* cmm,
                             const pd::HT_INFO* ht, const QzvColorInfo* colours, int32_t* error);
// The record's LUT and dot-size tables; null and kQzvBadArgument for a null record, null for a
// null error out.
OmvoLutInfo* QZVOmvoGetLutStruct(OmvoCmStruct* cm, int32_t* error);
SmbTotalInfo* QZVOmvoGetSmbTotalInfo(OmvoCmStruct* cm, int32_t* error);

// The band object from HT_INFO and the row's halftone resources: the dither matrices of
// `res->matrix` (and their offsets `res->offsets` unless -1), the diffusion engine of the
// resolutions and bits per dot with method 1, the input stage of the dot-mode code (HT_INFO
// word 7). Null with the code: kQzvBadArgument for null arguments, no output colours or a
// method-1 combination of bits and resolutions without an engine; the dither resources' and
// the band object's codes.
OmvoHtStruct* QZVOmvoHtInit(MemManageBlock* memory, ResManageInfo* resources,
                               const HtResNo* res, const pd::HT_INFO* ht,
                               const OmvoLutInfo* lut, const SmbTotalInfo* smb,
                               const BrsParam* brs, const QzvColorInfo* colours, int32_t* error);

// The path object of the monochrome-photo path from the job's records and its print-mode row,
// the one entry MrhtInit calls for colour mode 7. Null with the code in *error (nothing for a
// null error out): kQzvBadArgument for a null argument; the codes of QZVOmvoCmm and
// QZVOmvoHtInit; the managers' codes.
OmvoInfo* QZVInitOmvo(const pd::CMM_INFO* cmm, const pd::HT_INFO* ht, const BrsParam* brs,
                      const PRINT_MODE_STRUCT* row, const QzvColorInfo* colours,
                      MemManageBlock* memory, ResManageInfo* resources, int32_t* error);

} // namespace hl::genE
