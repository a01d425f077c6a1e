// The monochrome-photo halftone set-up of generation C. Its object is the engine-B halftone
// record (the readers of engine-b/omvo fill it) followed by the object's own random source, the
// four-word MPS generator of common/MpsRandom.h, which generation C's kernels draw from.
//
// Two named differences from generation B's chain: the generator (seeded when the dither
// matrix is read, at every page set-up from outside values and at every page end, so every page
// draws the same sequence), and the ink record of the dot-size id configuration, whose entries
// may carry more than two row numbers (the first two are kept, every one is checked).
//
// Every entry answers an engine status of common/Status.h: kStatusOk, kStatusBadArgument for a
// null or unusable argument, kStatusBadResource for resource data the set-up cannot use,
// kStatusAllocFailed or kStatusLockFailed from the memory manager, kStatusSmbForm from the
// dot-size readers.
#pragma once

#include "common/MpsRandom.h"
#include "engine-b/halftone/ColorHalftone.h"
#include "engine-b/omvo/OmvoBandParts.h"
#include "engine-b/omvo/OmvoEngine.h"
#include "gen-c/omvo/OmvoIdBlock.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

namespace hl::genC {

using namespace hl::pd; // the engine statuses, as in generation B
using OMVO_MPS_RAND_STRUCT_tag = pd::MPS_RAND_STRUCT_tag;
using genB::OMVO_MODE_ENUM_tag;
using genB::OMVO_SMB_STRUCT_tag;
// The resource state: 0 dot size, 1 dither matrix, 2 dot-size id configuration, 3 ink
// identification. Each call moves it on before it checks its resource.
using OmvoRcState = genB::OmvoHtStep;

struct OMVO_HT_STRUCT_tag {
    genB::OMVO_HT_STRUCT_tag b; // first: the engine-B entries take its address
    OMVO_MPS_RAND_STRUCT_tag rand;
};
static_assert(std::is_standard_layout_v<OMVO_HT_STRUCT_tag> &&
              offsetof(OMVO_HT_STRUCT_tag, b) == 0);

// --- Handle operations ------------------------------------------------------------------------

// `luts` holds the monochrome-photo LUT record (genB::OmvoCmGetLut) and a null; a second
// record gives kStatusBadResource. *next is the dot-size resource to feed first.
int32_t OmvoHalftoneNew(const HT_INFO* ht, void* const* luts, const void* reserved, int32_t* next,
                        OMVO_HT_STRUCT_tag** record);
int32_t OmvoHalftoneSetResource(OMVO_HT_STRUCT_tag* o, const uint8_t* res, size_t len,
                                int32_t* next);
// The band buffers for `width`, then omvo_set_data_from_other_param.
int32_t OmvoSetRRhHtData(OMVO_HT_STRUCT_tag* o, int32_t h_res, int32_t v_res, int32_t expand_mask,
                         int32_t out_flag, int32_t width, int32_t ht_type, int32_t unused,
                         int32_t input_kind);
// Clears the error buffer and re-seeds the generator.
int32_t OmvoHalftonePageEnd(OMVO_HT_STRUCT_tag* o);
int32_t OmvoHalftoneDelete(OMVO_HT_STRUCT_tag* o);
int32_t OmvoHalftoneLock(OMVO_HT_STRUCT_tag* o);
int32_t OmvoHalftoneUnlock(OMVO_HT_STRUCT_tag* o);
int32_t OmvoHalftoneWorkSize(const OMVO_HT_STRUCT_tag* o);

// --- Set-up -------------------------------------------------------------------------------------

// One resource of the pull; *next is the resource wanted next (-1: all read, the tables are
// finished). A failed call leaves the state moved on; the caller deletes the object.
int32_t omvo_halftone_set_reource(OMVO_HT_STRUCT_tag* o, const uint8_t* res, size_t len,
                                  int32_t* next);
// Page set-up from outside values (after the band buffers exist); re-seeds the generator.
int32_t omvo_set_data_from_other_param(OMVO_HT_STRUCT_tag* o, int32_t h_res, int32_t v_res,
                                       int32_t expand_mask, int32_t out_flag, uint32_t width,
                                       int32_t ht_type, int32_t input_kind);
// The dot-size tables from stored level tables, `count` colours into slots 0 on. The first
// record's type sets the bits per dot (1 gives 1 bit, 3 gives 2, 0, 2 and 4 give -1 and
// kStatusBadArgument); a type above 4, a record of another type or row count, or more than
// nine colours give kStatusBadArgument.
int32_t omvo_set_smb_from_e3data(OMVO_HT_STRUCT_tag* o, const genB::SlutSml* records,
                                 int32_t count);
using genB::omvo_set_color_adapted_thresh;

// --- Random source -------------------------------------------------------------------------------

inline OMVO_MPS_RAND_STRUCT_tag* omvo_init_mps_rand(OMVO_MPS_RAND_STRUCT_tag* s) {
    return pd::init_mps_rand(s);
}
inline uint32_t omvo_get_mps_rand_int32(OMVO_MPS_RAND_STRUCT_tag* s) {
    return pd::get_mps_rand_int32(s);
}
inline void omvo_init_rand(OMVO_MPS_RAND_STRUCT_tag* s) {
    omvo_init_mps_rand(s);
}
inline uint32_t omvo_get_rand(OMVO_MPS_RAND_STRUCT_tag* s) {
    return omvo_get_mps_rand_int32(s);
}

// --- Small readers -------------------------------------------------------------------------------

// One integer tag of a text record: `line` must begin with "<" name "=", the value runs to the
// first ">" (at most 127 characters) and is made of ASCII digits (empty reads as 0). *value is
// -999 until a value is read; kStatusBadResource for anything else, and for a value above
// 2^31 - 1.
int32_t get_sigle_digit(std::string_view line, std::string_view name, int32_t* value);
// Row `expand_mask` of the input-step table (nine values, -1 after the row's steps; all -1 for
// a mask that has no row): the engine-B table.
using genB::omvo_get_input_step;
// kStatusOk when a dither-matrix resource's header suits `ink_num` inks, else
// kStatusBadResource.
int32_t check_dither_mask_resource(const uint8_t* res, size_t len, int32_t ink_num);

} // namespace hl::genC
