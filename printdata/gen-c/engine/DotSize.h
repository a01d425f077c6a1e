// The dot-size tables as this generation reads them: the reader, completion and lookups of
// imaging core B (engine-b/halftone/DotSize.h) with this generation's ink codes (0..13), output
// types (0..11) and version-5 index modes (0..4), and lookups in which a record of the other
// colours stops the scan. The reduction to one bit per dot, the rate-body reader, the
// thresholds, the input steps and the dither-mask header test are core B's unchanged.
#pragma once

#include "engine-b/colour/ColorConversion.h"
#include "engine-b/halftone/DotSize.h"
#include "engine-b/halftone/DotSizeCalib.h"

#include <cstddef>
#include <cstdint>

namespace hl::genC {

using namespace hl::pd;
using genB::CC2SmbData;
using genB::SmbDotRateData;
using genB::SmbTotalInfo;

inline constexpr genB::SmbGeneration kSmbGenerationC = {13, 12, 4, false};

int32_t rc_ink_code_to_enum_color(int32_t ink_code);
// 0; kStatusBadResource for a resource refused or read past its end; kStatusSmbForm for a form
// or version it does not read.
int get_smb_from_resource(SmbTotalInfo* info, const uint8_t* res, size_t len);
// 1, or 0 for an output type outside 0..11, more than one record of the other colours, or more
// than 17 records needed.
int trans_other_color(SmbTotalInfo* info, int32_t output_type);
SmbDotRateData* GetSmbInfo(SmbTotalInfo* info, int32_t code);
CC2SmbData* GetCC2SmbInfo(SmbTotalInfo* info, int32_t code);

// The calibration record as this generation checks it: only the words it reads (the fixed words
// and the ink entries) need be present, the size word is a signed number and may not exceed the
// bytes handed in.
inline constexpr genB::CalibRecordRules kCalibRecordC{genB::calibrec::kInks, 1, true, true};
// Core B's reader with the rules above; the same codes.
int read_calib_data_400(SmbTotalInfo* info, const uint8_t* record, size_t len);

// The dot-size stage of this generation's colour conversion: core B's with the reader and the
// completion above, the record reader above, and a refused calibration record failing the set-up
// (kStatusCalibRefused).
const genB::CmDotSizeStage& DotSizeStage();

} // namespace hl::genC
