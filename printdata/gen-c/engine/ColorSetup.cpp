/*
 * Prepares the colour engine's object in two pulls. color_halftone_set_resouce lets the object's
 * own call counter pick the step: the first builds the working state and answers with the number
 * of the mask to fetch, the second hands that mask to core B. INIT_RAND and RAND put the shared
 * generator behind this generation's names.
 */
#include "gen-c/engine/ColorSetup.h"

namespace hl::genC {

using genB::HtStep;

void hht_set_color_ht_type(int32_t* types, int32_t method, int32_t row) {
    if (types == nullptr) {
        return;
    }
    for (int32_t i = 0; i < 8; ++i) {
        types[i] = method == 1 ? ht_type_color8[row == 1 ? 1 : 0][i] : 0;
    }
}

MPS_RAND_STRUCT_tag* INIT_RAND(MPS_RAND_STRUCT_tag* state) {
    return init_mps_rand(state);
}

uint32_t RAND(MPS_RAND_STRUCT_tag* state) {
    return get_mps_rand_int32(state);
}

namespace {

int32_t setUpWorkingState(HT_STRUCT_tag* ht, int32_t* next) {
    const int32_t rc = genB::color_build_working_state(ht);
    if (rc != kStatusOk) {
        return rc;
    }
    COLOR_HT_STRUCT_tag* state = ht->color_ht;
    // The types live in the working state, so they can be set only once the build above has
    // succeeded.
    hht_set_color_ht_type(state->ink_ht_type, ht->ht_info.word[pd::kHtMethod],
                          ht->ht_info.word[pd::kHtSubMethod]);
    const int32_t named = ht->lut[0].ubec_ids[0];
    // A number in the record wins: 12 asks for mask 12, -1 leaves the choice to the dot mode, and
    // -2 falls through to the refusal below.
    const int32_t mask = named == -1 ? genB::color_dot_mode_dither_mask(state->dot_mode) : named;
    // Without a mask to name, the front would hand this step's resource over again as the mask.
    if (mask < 0) {
        return kStatusBadResource;
    }
    *next = mask;
    return kStatusOk;
}

} // namespace

int32_t color_halftone_set_resouce(HT_STRUCT_tag* ht, const uint8_t* res, size_t len,
                                   int32_t* next) {
    if (ht == nullptr || next == nullptr) {
        return kStatusBadArgument;
    }
    const int32_t method = ht->ht_info.word[pd::kHtMethod];
    const int32_t bits = ht->ht_info.word[pd::kHtBitsPerDot];
    if ((method != 1 && method != 3) || (bits != 1 && bits != 2)) {
        return kStatusBadArgument;
    }
    switch (ht->pull.advance()) {
    case HtStep::HalftoneResource:
        return setUpWorkingState(ht, next);
    case HtStep::DitherMask:
        return genB::color_set_dither_and_tables(ht, res, len, next);
    default:
        return kStatusBadResource;
    }
}

} // namespace hl::genC
