// The resource readers of the monochrome-photo (OMVO) engine that the generation-D plug-in
// carries. The engine is core B's (engine-b/omvo/OmvoEngine.h), and so are the formats: each
// reader here is core B's under this generation's name, with this generation's differences as
// named rules:
// - the LUT-ID table holds up to 13 halftone names, 257 media names and 13 document names, and
//   the first row that suits the job is taken (kOmvoLutIdRulesD);
// - the dot-size tables from halftone export data take type 5 (bits-per-dot word 34) as well as
//   1 and 3, and refuse any type above 5 (kOmvoExportTypesD);
// - the input-step table refuses an input type outside 0 to 15.
//
// Every reader answers an engine status of common/Status.h: kStatusOk, kStatusBadArgument (512)
// for a refused argument or value, kStatusBadResource (768) for malformed resource data.
#pragma once

#include "engine-b/omvo/OmvoBandParts.h"
#include "engine-b/omvo/OmvoEngine.h"

#include <cstddef>
#include <cstdint>

namespace hl::genD {

using namespace hl::pd;
using genB::OMVO_CMM_STRUCT_tag;
using genB::OMVO_HT_STRUCT_tag;
using genB::OMVO_ID_DATA_STRUCT_tag;
using genB::OMVO_SMB_ID_RC_INFO_STRCT_tag;

// Resource numbers and option tags of the OMVO engine.
using genB::OMVO_CCT_SMBIDX_ID;      // 514
using genB::OMVO_DSDID_CONFIG_RCNUM; // 991
using genB::OMVO_DUTY_FACTOR;        // 768
using genB::OMVO_INK_ID;             // 512
using genB::OMVO_LUT_ID;             // 990

inline constexpr genB::OmvoLutIdRules kOmvoLutIdRulesD{.halftone_names = 13,
                                                       .media_names = 257,
                                                       .doctype_names = 13,
                                                       .row = genB::OmvoLutIdRow::kFirstMatch};
inline constexpr genB::OmvoExportTypes kOmvoExportTypesD = genB::OmvoExportTypes::kUpToFive;

// The OMVO LUT-ID table (`len` bytes of text) into the record's name lists and the row's
// resource numbers: 0, or 768 for a malformed table or no row that suits the job.
int32_t omvo_cm_get_lut_id(const uint8_t* text, size_t len, OMVO_CMM_STRUCT_tag* cm);

// The ink identification from the job's options: 0, 512 (duty factor out of range, malformed
// "CW:" list) or 768; *next is the resource wanted next.
using genB::omvo_ic_new;

// The ink-ID standard text (resource 990): 0 or 768.
using genB::omvo_read_ic_std_id_rc;

// The dither-mask header (tag CF F9 2E 47 at byte 4, 3 at byte 8, the mask kind at byte 9)
// against the handle's ink count: 0 or 768 (a null or short resource too).
int32_t check_dither_mask_resource(const uint8_t* res, size_t len, int32_t ink_num);

// The dot-size tables from halftone export data, `count` colours (1 to 9).
int32_t omvo_set_smb_from_e3data(OMVO_HT_STRUCT_tag* ht, const genB::SlutSml* records,
                                 int32_t count);

// Row `input_type` of the input-step table into out[0..8] (-1 after the row's steps): 0, or
// 512 with every word -1 for an input type outside 0 to 15.
int32_t omvo_get_input_step(int32_t input_type, int32_t* out);

} // namespace hl::genD
