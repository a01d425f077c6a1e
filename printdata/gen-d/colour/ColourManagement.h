// Colour management of the generation-D engine (plug-ins QM15HT and QM16HT): the conversion
// object made from the job's CMM_INFO and HT_INFO and filled by a resource pull. It is imaging
// core B's colour engine (engine-b/colour/ColorConversion.h) run with this generation's rules
// (kCmRulesD) and dot-size stage (DotSizeStage), so the LUT-ID grammar, the tagged LUT blocks,
// the source profile with the dual-LUT rebuild, the tetrahedral translation, the dot-size
// resources, the ink-ID conversion and the dot-size calibration are core B's.
//
// The pull: 0 (LUT-ID text) -> the row's source profile when it names one -> the row's LUT ->
// the row's dot-size resource -> with a calibration record (option tag 560) done; otherwise the
// resources that the dot-size calibration (tag 514: 991 and the row's rate resource) or the
// ink-ID conversion (tag 512: 980, 990, ...) asks for, then done. Every resource is passed with
// its length; one that is missing (null or empty) before the calibration steps, or that would be
// read past its end, is kStatusBadResource.
#pragma once

#include "engine-b/colour/ColorConversion.h"
#include "engine-b/halftone/DotSize.h"
#include "engine-b/halftone/DotSizeCalib.h"

#include <cstddef>
#include <cstdint>

namespace hl::genD {

using namespace hl::pd;
using genB::CM_STRUCT;
using genB::CmStep;
using genB::LUT_STRUCT;
using genB::SmbTotalInfo;

// Option tags this colour management reads.
inline constexpr int32_t kTagPreviewGamma = genB::kTagPreviewGamma; // 1 (the job passes 220)
inline constexpr int32_t kTagPrinterInkIds = 512;                   // ink-ID conversion
inline constexpr int32_t kTagRankWeights = 513;                     // its weights
inline constexpr int32_t kTagDotSizeIndex = genB::kTagDotSizeIndex; // 514
inline constexpr int32_t kTagCalibRecord = genB::kTagCalibRecord;   // 560
inline constexpr int32_t kTagDutyControl = genB::kTagDutyControl;   // 768
inline constexpr int32_t kTagClearInkOff = genB::kTagClearInkOff;   // 1024

// The calibration configuration resource every dot-size calibration asks for first.
inline constexpr int32_t kCalibConfigResource = genB::kCalibConfigRes; // 991

// This generation's rules: LUT-ID texts of version 500 and above only, their columns tied to the
// version that brought them (the SMB-ID columns with the four area columns from 510,
// "srcProf-ID" from 520, the ubec columns from 521), the three resource columns after the LUT
// number unused (-1), the tagged LUT only (its "encd" block optional: the "clut" encode type
// stands in), no tone-curve step, option data read within the length their entry carries, the
// ink-amount step refused for a LUT of encode type 0 whether or not an amount is given, and the
// rebuild grid's spline anchored within its own first points, its tail allowed to fall back,
// and colour-identification data of 1 to 254 values.
inline constexpr genB::CmRules kCmRulesD{.oldest_lut_id_version = 500,
                                         .versioned_columns = true,
                                         .extra_columns_unused = true,
                                         .tagged_lut_only = true,
                                         .tone_curve = false,
                                         .option_lengths = true,
                                         .encd_required = false,
                                         .mono_lut_from_mlut = false,
                                         .duty_refuses_kind_0 = true,
                                         .rebuild_anchors_within_new_points = true,
                                         .rebuild_allows_falling_tail = true,
                                         .colour_id_values_max = 254};

// The dot-size stage: core B's readers, calibration and ink-ID conversion, with the
// colour-identification data (tag 514) used only when the entry holds the count it states
// (else kStatusBadArgument) and the calibration record (tag 560) read within its entry's length;
// a record it refuses leaves the job uncalibrated (code 3 of the reader: kStatusCalibRefused).
const genB::CmDotSizeStage& DotSizeStage();

// Makes the object: 0 with *next = 0 (the LUT-ID text); kStatusAllocFailed / kStatusLockFailed
// (nothing is left then); kStatusBadArgument for a null argument.
int OrgCmNew(const CMM_INFO* cmm, const HT_INFO* ht, const void* reserved, int32_t* next,
             CM_STRUCT** handle);
// Consumes one resource of `len` bytes and names the next (-1: complete); 0 or the step's code.
int OrgCmSetResource(CM_STRUCT* cm, const uint8_t* res, size_t len, int32_t* next);
// Releases every block, a calibration object still held included; 0, kStatusUnlockFailed or
// kStatusFreeFailed; 0 for null.
int OrgCmDelete(CM_STRUCT* cm);
int OrgCmLock(CM_STRUCT* cm);
int OrgCmUnlock(CM_STRUCT* cm);
int32_t OrgCmWorkSize(CM_STRUCT* cm);
LUT_STRUCT* OrgCmGetLut(CM_STRUCT* cm);

} // namespace hl::genD
