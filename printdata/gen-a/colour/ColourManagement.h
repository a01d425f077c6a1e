// Colour management of the generation-A engine: the colour path's conversion object (the
// "Org" CM), made from the job's CMM_INFO and HT_INFO and filled by a resource pull. It is
// imaging core B's colour engine (engine-b/colour/ColorConversion.h) run with this generation's
// rules (kCmRulesA) and dot-size stage (DotSizeStage), so the LUT-ID grammar, the tagged LUT
// blocks, the source profile with the dual-LUT rebuild, the tetrahedral translation, the
// dot-size resources, the ink-ID conversion and the dot-size calibration are core B's.
//
// The pull: 0 (LUT-ID text) -> the row's source profile when it names one -> the row's LUT ->
// the row's dot-size resource -> with a calibration record (option tag 560) done; otherwise the
// calibration resources that the dot-size calibration or the ink-ID conversion asks for (991
// and the rate resource, or 980, 990 ...), then done. Every resource is passed with its length;
// a resource that is missing (null or empty) or read past its end is kStatusBadResource.
#pragma once

#include "engine-b/colour/ColorConversion.h"
#include "engine-b/halftone/DotSize.h"
#include "engine-b/halftone/DotSizeCalib.h"

#include <cstddef>
#include <cstdint>

namespace hl::genA {

using namespace hl::pd;
using genB::CM_STRUCT;
using genB::LUT_STRUCT;
using genB::SmbTotalInfo;

// The resource steps of the colour management, by the value its record keeps (steps 2 to 4,
// core B's additional LUTs and matrix, are never entered here: a row naming one is refused).
enum class CmStep : int32_t {
    LutIdTable = 1,
    SourceProfile = 5,
    Lut = 6,
    DotSize = 7,
    Calibration = 8, // and above: one step per calibration resource
};
static_assert(int32_t(CmStep::LutIdTable) == int32_t(genB::CmStep::LutId));
static_assert(int32_t(CmStep::SourceProfile) == int32_t(genB::CmStep::SourceProfile));
static_assert(int32_t(CmStep::Lut) == int32_t(genB::CmStep::MainLut));
static_assert(int32_t(CmStep::DotSize) == int32_t(genB::CmStep::DotSize));
static_assert(int32_t(CmStep::Calibration) == int32_t(genB::CmStep::Calibration));

// Option tags this colour management reads.
inline constexpr int32_t kTagPrinterInkIds = 512;
inline constexpr int32_t kTagRankParams = 513;
inline constexpr int32_t kTagColourId = genB::kTagDotSizeIndex; // 514
inline constexpr int32_t kTagCalibRecord = genB::kTagCalibRecord; // 560
inline constexpr int32_t kTagDutyControl = genB::kTagDutyControl; // 768
inline constexpr int32_t kTagClearInkOff = genB::kTagClearInkOff; // 1024

// This generation's rules: LUT-ID texts of version 500 and above only, their columns not tied
// to the version, colour-identification data of 1 to 254 values, the three resource columns
// after the LUT number unused (-1), the tagged LUT
// only, no tone-curve step, option data read within the length their entry carries, the LUT's
// "encd" block required, "mlut" the monochrome LUT of output type 0, and the ink-amount step
// open to every LUT kind (its mode is the "encd" block's).
inline constexpr genB::CmRules kCmRulesA{.oldest_lut_id_version = 500,
                                         .versioned_columns = false,
                                         .extra_columns_unused = true,
                                         .tagged_lut_only = true,
                                         .tone_curve = false,
                                         .option_lengths = true,
                                         .encd_required = true,
                                         .mono_lut_from_mlut = true,
                                         .duty_refuses_kind_0 = false,
                                         .colour_id_values_max = 254};

// The calibration record (option tag 560) as this generation checks it: the fixed words and the
// ink entries must lie within the entry's length (else 1), the size word may not exceed it, and
// every table (offset + 512) must lie within both.
inline constexpr genB::CalibRecordRules kCalibRecordA{genB::calibrec::kInks, 1, false, true};
// Core B's reader with the rules above; the same codes.
int read_calib_data_400(SmbTotalInfo* info, const uint8_t* record, size_t len);

// The dot-size stage: core B's readers and calibration, the record read with the rules above,
// colour-identification data (tag 514) used only when the entry holds the count it states
// (byte 1 + 2 bytes; else kStatusBadArgument), and a calibration record that is given but
// unusable failing the set-up with kStatusBadResource (a record that cannot be read for lack
// of memory: kStatusCalibRefused).
const genB::CmDotSizeStage& DotSizeStage();

// Makes the object: 0 with *next = 0 (the LUT-ID text); kStatusAllocFailed / kStatusLockFailed
// (nothing is left then); kStatusBadArgument for a null argument. With `export_flag` 1 the object
// is set up for an export of the halftone data: without a calibration record, the
// colour-identification calibration's configuration and dot-rate resources are read whether or
// not the job carries values, and each colour's patch selections and rates are kept in the LUT
// (LUT_STRUCT::calib_export) for the export instead of being applied.
int OrgCmNew(const CMM_INFO* cmm, const HT_INFO* ht, const void* reserved, int32_t* next,
             CM_STRUCT** handle, int32_t export_flag);
// Consumes one resource of `len` bytes and names the next (-1: complete); 0 or the step's code.
int OrgCmSetResource(CM_STRUCT* cm, const uint8_t* res, size_t len, int32_t* next);
// Releases every block, a calibration object still held included; 0, kStatusUnlockFailed or
// kStatusFreeFailed; 0 for null.
int OrgCmDelete(CM_STRUCT* cm);
int32_t OrgCmWorkSize(CM_STRUCT* cm);
LUT_STRUCT* OrgCmGetLut(CM_STRUCT* cm);

// The step the object expects next.
CmStep OrgCmStep(const CM_STRUCT* cm);

} // namespace hl::genA
