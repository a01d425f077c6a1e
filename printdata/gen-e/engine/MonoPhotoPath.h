// The monochrome-photo path object of a job, built from the print-mode row's resources on the
// parts of gen-e/omvo: the tone LUT adjusted to the job's tone record and duty factor
// (QZVOmvoCmmTone), the dot-size tables of the row with their correction (the calibration record
// or identification data of the options), the dither matrices and their offsets, and the band
// object (QZVOmvoHtInit). Everything lives in the job's memory manager.
#pragma once

#include "gen-e/library/QzvCalibration.h"
#include "gen-e/library/QzvColours.h"
#include "gen-e/library/QzvMemory.h"
#include "gen-e/library/QzvPrintMode.h"

#include "engine-b/EngineTypes.h"

#include <cstdint>

namespace hl::genE {

struct OmvoInfo;

// Null with the code in *error (nothing for a null error pointer): kQzvBadArgument for a null
// argument or no output colours; kQzvBadParameter for a CMM_INFO word 0 or 11 other than 0 or
// no tone record; the codes of the tone LUT, the dot-size tables and their correction, the
// dither resources and the band object; the managers' codes.
OmvoInfo* QzvInitMonoPhoto(const pd::CMM_INFO* cmm, const pd::HT_INFO* ht, const BrsParam* brs,
                           const PRINT_MODE_STRUCT* row, const QzvColorInfo* colours,
                           MemManageBlock* memory, ResManageInfo* resources, int32_t* error);

} // namespace hl::genE
